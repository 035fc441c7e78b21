// What the catalogue's queries read beside each song row: the folder below
// its library's own folder, when its file arrived, and its folded title,
// artist, album and composer in a trigram full-text table (song_text), so
// that listing, grouping and searching are indexed queries.
#ifndef TUNORA_SIM_CATALOG_INDEX_H
#define TUNORA_SIM_CATALOG_INDEX_H

#include <stdint.h>

#include <string>

#include "database.h"
#include "folded_text.h"

namespace tunora_sim::detail {

// Brings a database made before these columns existed up to date, filling
// them for the songs it holds; a no-op once done. Runs in its own transaction.
void UpgradeCatalogIndex(Database& db);

// Fills the derived columns and the text row of the song (library, id),
// which must exist. Call inside the transaction that inserted it.
void IndexSong(const Database& db, const TextFolder& folder, const std::string& library, int64_t id);

// Drops the text rows of a library whose songs are being removed.
void UnindexLibrary(const Database& db, const std::string& library);

}  // namespace tunora_sim::detail

#endif
