// The columns of a listed song and their reading, shared by the catalogue's
// queries.
#ifndef TUNORA_SIM_CATALOG_ROWS_H
#define TUNORA_SIM_CATALOG_ROWS_H

#include "database.h"
#include "tunora_sim/admin.h"

namespace tunora_sim::detail {

// The columns of songs a CatalogSong is read from, in its order.
extern const char kListedColumns[];

// The song whose columns start at first.
CatalogSong Listed(const Statement& row, int first = 0);

}  // namespace tunora_sim::detail

#endif
