// The columns of a song and their reading and writing, shared by the
// catalogue's queries and the admin side's inserts.
#ifndef TUNORA_SIM_CATALOG_ROWS_H
#define TUNORA_SIM_CATALOG_ROWS_H

#include <string>

#include "database.h"
#include "tunora_sim/admin.h"

namespace tunora_sim::detail {

// The columns of songs a SongDetails is read from and written to, in its
// order, each name after prefix ("songs." in a join, "" in an insert).
std::string DetailColumns(const char* prefix);
// How many they are.
extern const int kDetailColumnCount;

// Binds song's details from parameter first on, in DetailColumns' order.
void BindDetails(Statement& statement, int first, const tunora_host::SongDetails& song);
// Reads details whose columns start at first.
void ReadDetails(const Statement& row, int first, tunora_host::SongDetails& song);

// The columns of songs a CatalogSong is read from, in its order.
const std::string& ListedColumns();

// The song whose columns start at first.
CatalogSong Listed(const Statement& row, int first = 0);

// The stored form of a list of genres, and back.
std::string JoinGenres(const std::vector<std::string>& genres);
std::vector<std::string> SplitGenres(const std::string& stored);

}  // namespace tunora_sim::detail

#endif
