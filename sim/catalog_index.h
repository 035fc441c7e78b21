// What the catalogue's queries read beside each song row: the folder below
// its library's own folder, when its file arrived, the groups it counts in
// (song_groups), and its folded title, artist, album, composer and album
// artist in a trigram full-text table (song_text), so that listing,
// grouping and searching are indexed queries.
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

// The version of everything the catalogue answers show: the database
// file's identity (path) and its count of changes. Equal versions, equal
// answers.
std::string CatalogChanges(const Database& db, const std::string& path);

// Fills the derived columns, the text row and the group counts of the song
// with rowid, which must exist. Call inside the transaction that wrote it.
void IndexSong(const Database& db, const TextFolder& folder, int64_t rowid);

// Takes the song with rowid out of its groups and the text table, before
// it is changed or removed.
void UnindexSong(const Database& db, int64_t rowid);

// Drops the text rows of a library whose songs are being removed.
void UnindexLibrary(const Database& db, const std::string& library);

}  // namespace tunora_sim::detail

#endif
