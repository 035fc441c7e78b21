// The catalogue's pages, each a few indexed queries: the web front end never
// loads a whole library to show twenty rows of it.
#include <algorithm>
#include <random>
#include <set>

#include "catalog_rows.h"
#include "database.h"
#include "folded_text.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {

using detail::Database;
using detail::Listed;
using detail::ListedColumns;
using detail::Statement;

namespace {

// ?1 is always the personal library's owner ("" adds nothing to the shared one).
const char kInScope[] = "songs.library IN ('', ?1)";
// The same for a list in the order of another index (title, album, ...): the
// unary + keeps SQLite from picking the library key and sorting the whole
// library, which it otherwise does without table statistics.
const char kInScopeByOrder[] = "+songs.library IN ('', ?1)";
const char kSongOrder[] = "songs.title, songs.artist, songs.library, songs.id";
const char kGroupSongOrder[] = "songs.album, songs.disc, songs.track, songs.title, songs.library, songs.id";

std::string Sql(std::initializer_list<std::string> pieces) {
  std::string sql;
  for (const std::string& piece : pieces) sql += piece;
  return sql;
}

const char* ColumnOf(SongField field) {
  switch (field) {
    case SongField::kAlbum:
      return "songs.album";
    case SongField::kArtist:  // the artists of albums: see AlbumArtistOf
      return "songs.album_by";
    case SongField::kComposer:
      return "songs.composer";
    case SongField::kGenre:
      return "songs.genre";
    case SongField::kFolder:
      return "songs.folder";
  }
  return "songs.album";
}

// The field's name in song_groups, the table of groups and their counts.
std::string GroupField(SongField field) {
  return field == SongField::kArtist ? "artist" : std::string(ColumnOf(field)).substr(6);
}

const char kGroupsInScope[] = "song_groups.library IN ('', ?1)";

uint64_t CountOf(Statement& count) { return count.Step() ? static_cast<uint64_t>(count.Int(0)) : 0; }

// The songs of the scope, from their libraries' counts.
uint64_t SongCount(const Database& db, const CatalogScope& scope) {
  Statement total(
      db, Sql({"SELECT COALESCE(SUM(songs), 0) FROM song_groups WHERE field = 'library' AND value = '' "
               "AND ",
               kGroupsInScope})
              .c_str());
  return CountOf(total.Bind(1, scope.personalOwner));
}

// The song whose cover stands for a group: shared songs first, then by id.
// One prepared statement for all the groups of a page.
class CoverFinder {
 public:
  CoverFinder(const Database& db, const CatalogScope& scope, SongField field)
      : folders_(field == SongField::kFolder), scope_(scope), cover_(db, Query(field).c_str()) {}

  void Fill(SongGroup& group) {
    cover_.Bind(1, folders_ ? group.owner : scope_.personalOwner).Bind(2, group.value);
    if (cover_.Step()) {
      group.coverOwner = cover_.Text(0);
      group.coverId = static_cast<uint32_t>(cover_.Int(1));
    }
    cover_.Reset();
  }

 private:
  static std::string Query(SongField field) {
    std::string where = field == SongField::kFolder ? "library = ?1 AND folder = ?2"
                                                    : Sql({ColumnOf(field), " = ?2 AND ", kInScope});
    return "SELECT library, id FROM songs WHERE " + where + " ORDER BY library, id LIMIT 1";
  }

  bool folders_;
  const CatalogScope& scope_;
  Statement cover_;
};

std::vector<SongGroup> ReadGroups(const Database& db, const CatalogScope& scope, SongField field,
                                  Statement& query) {
  std::vector<SongGroup> groups;
  while (query.Step()) {
    SongGroup group;
    group.value = query.Text(0);
    group.count = static_cast<uint32_t>(query.Int(1));
    if (field == SongField::kFolder) group.owner = query.Text(2);
    groups.push_back(group);
  }
  CoverFinder covers(db, scope, field);
  for (SongGroup& group : groups) covers.Fill(group);
  return groups;
}

std::string Phrase(const std::string& folded) { return "\"" + folded + "\""; }

}  // namespace

CatalogPage<CatalogSong> CatalogSongs(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  Database db(true);
  CatalogPage<CatalogSong> page;
  page.total = SongCount(db, scope);
  // Titles sort as their first three characters do: the runs of titles before
  // the page are skipped by their counts, and the index is walked from the
  // start of the run that holds the page's first song.
  Statement runs(db, Sql({"SELECT value, SUM(songs) FROM song_groups WHERE field = 'title_start' AND ",
                          kGroupsInScope, " GROUP BY value ORDER BY value"})
                         .c_str());
  runs.Bind(1, scope.personalOwner);
  uint64_t before = 0;
  std::optional<std::string> start;
  while (!start && runs.Step()) {
    uint64_t songs = static_cast<uint64_t>(runs.Int(1));
    if (before + songs > offset)
      start = runs.Text(0);
    else
      before += songs;
  }
  if (!start) return page;  // past the end
  Statement query(db, Sql({"SELECT ", ListedColumns(), " FROM songs WHERE ", kInScopeByOrder,
                           " AND songs.title >= ?4 ORDER BY ", kSongOrder, " LIMIT ?2 OFFSET ?3"})
                          .c_str());
  query.Bind(1, scope.personalOwner)
      .Bind(2, limit)
      .Bind(3, static_cast<int64_t>(offset - before))
      .Bind(4, *start);
  while (query.Step()) page.rows.push_back(Listed(query));
  return page;
}

CatalogPage<CatalogSong> CatalogSongsOf(const CatalogScope& scope, SongField field, const std::string& value,
                                        const std::string& owner, uint32_t offset, uint32_t limit) {
  Database db(true);
  // A folder belongs to one library: the shared one or the scope's personal one.
  std::string where = field == SongField::kFolder
                          ? Sql({kInScope, " AND songs.library = ?3 AND songs.folder = ?2"})
                          : Sql({kInScope, " AND ", ColumnOf(field), " = ?2"});
  CatalogPage<CatalogSong> page;
  Statement total(db, ("SELECT COUNT(*) FROM songs WHERE " + where).c_str());
  total.Bind(1, scope.personalOwner).Bind(2, value);
  if (field == SongField::kFolder) total.Bind(3, owner);
  page.total = CountOf(total);
  Statement query(db, Sql({"SELECT ", ListedColumns(), " FROM songs WHERE ", where, " ORDER BY ",
                           kGroupSongOrder, " LIMIT ?4 OFFSET ?5"})
                          .c_str());
  query.Bind(1, scope.personalOwner).Bind(2, value).Bind(4, limit).Bind(5, offset);
  if (field == SongField::kFolder) query.Bind(3, owner);
  while (query.Step()) page.rows.push_back(Listed(query));
  return page;
}

CatalogPage<SongGroup> CatalogGroups(const CatalogScope& scope, SongField field, uint32_t offset,
                                     uint32_t limit) {
  Database db(true);
  CatalogPage<SongGroup> page;
  // A folder is a group of one library; the other fields join both libraries.
  bool folders = field == SongField::kFolder;
  Statement total(db, Sql({"SELECT COUNT(", folders ? "*" : "DISTINCT value",
                           ") FROM song_groups WHERE field = ?2 AND ", kGroupsInScope})
                          .c_str());
  page.total = CountOf(total.Bind(1, scope.personalOwner).Bind(2, GroupField(field)));
  // Value, count and, for folders, the library: the columns ReadGroups reads.
  std::string query = folders ? Sql({"SELECT value, songs, library FROM song_groups WHERE field = ?2 AND ",
                                     kGroupsInScope, " ORDER BY library = '', value"})
                              : Sql({"SELECT value, SUM(songs) FROM song_groups WHERE field = ?2 AND ",
                                     kGroupsInScope, " GROUP BY value ORDER BY value"});
  Statement groups(db, (query + " LIMIT ?3 OFFSET ?4").c_str());
  groups.Bind(1, scope.personalOwner).Bind(2, GroupField(field)).Bind(3, limit).Bind(4, offset);
  page.rows = ReadGroups(db, scope, field, groups);
  return page;
}

CatalogPage<SongGroup> CatalogLatestAlbums(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  Database db(true);
  CatalogPage<SongGroup> page;
  Statement total(
      db, Sql({"SELECT COUNT(DISTINCT value) FROM song_groups WHERE field = 'album' AND ", kGroupsInScope})
              .c_str());
  page.total = CountOf(total.Bind(1, scope.personalOwner));
  Statement groups(
      db, Sql({"SELECT value, SUM(songs), MAX(newest) AS newest FROM song_groups WHERE field = 'album' "
               "AND ",
               kGroupsInScope, " GROUP BY value ORDER BY newest DESC, value LIMIT ?2 OFFSET ?3"})
              .c_str());
  groups.Bind(1, scope.personalOwner).Bind(2, limit).Bind(3, offset);
  page.rows = ReadGroups(db, scope, SongField::kAlbum, groups);
  return page;
}

CatalogPage<CatalogSong> CatalogRandomSongs(const CatalogScope& scope, uint32_t count) {
  Database db(true);
  CatalogPage<CatalogSong> page;
  page.total = SongCount(db, scope);
  std::mt19937_64 random(std::random_device{}());
  // A library no larger than the draw is the draw, shuffled.
  if (page.total <= count) {
    Statement all(db, Sql({"SELECT ", ListedColumns(), " FROM songs WHERE ", kInScope}).c_str());
    all.Bind(1, scope.personalOwner);
    while (all.Step()) page.rows.push_back(Listed(all));
    std::shuffle(page.rows.begin(), page.rows.end(), random);
    return page;
  }
  Statement bounds(db, "SELECT MIN(rowid), MAX(rowid) FROM songs");
  if (!bounds.Step()) return page;
  std::uniform_int_distribution<int64_t> row(bounds.Int(0), bounds.Int(1));
  // Each draw takes the first song of the scope at or after a random row:
  // a few index probes, where ORDER BY random() would sort the library.
  Statement draw(db, Sql({"SELECT songs.rowid, ", ListedColumns(), " FROM songs WHERE songs.rowid >= ?2 AND ",
                          kInScope, " ORDER BY songs.rowid LIMIT 1"})
                         .c_str());
  std::set<int64_t> drawn;
  for (uint32_t attempt = 0; page.rows.size() < count && attempt < count * 8; ++attempt) {
    draw.Bind(1, scope.personalOwner).Bind(2, row(random));
    if (draw.Step() && drawn.insert(draw.Int(0)).second) page.rows.push_back(Listed(draw, 1));
    draw.Reset();
  }
  return page;
}

CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit) {
  Database db(true);
  std::string folded = detail::TextFolder(db.handle()).Fold(text);
  CatalogMatches matches;
  if (folded.empty()) return matches;
  // The trigram index answers three characters or more; a shorter text is
  // looked for row by row in the folded texts (the scan stays in SQLite).
  bool indexed = detail::CharacterCount(folded) >= 3;
  const std::string join =
      "FROM song_text CROSS JOIN songs ON songs.library = song_text.library AND songs.id = song_text.id "
      "WHERE ";
  const std::string scope_ = " AND song_text.library IN ('', ?1)";
  auto condition = [&](const char* column) {
    if (indexed) return std::string("song_text MATCH ?2");
    if (column != nullptr) return std::string("instr(song_text.") + column + ", ?2)";
    return std::string(
        "(instr(song_text.title, ?2) OR instr(song_text.artist, ?2) OR instr(song_text.album, ?2) OR "
        "instr(song_text.composer, ?2) OR instr(song_text.album_by, ?2))");
  };
  auto pattern = [&](const char* column) {
    if (!indexed) return folded;
    return column != nullptr ? std::string(column) + " : " + Phrase(folded) : Phrase(folded);
  };

  // The first matches the index gives, in title order: taking them all to
  // sort would cost in proportion to how many songs hold the text.
  // MATERIALIZED: flattened, the outer order would sort every match first.
  Statement songs(
      db, Sql({"WITH found AS MATERIALIZED (SELECT ", ListedColumns(), " ", join, condition(nullptr), scope_,
               " LIMIT ?3) SELECT * FROM found AS songs ORDER BY ", kSongOrder})
              .c_str());
  songs.Bind(1, scope.personalOwner).Bind(2, pattern(nullptr)).Bind(3, limit);
  while (songs.Step()) matches.songs.push_back(Listed(songs));

  // The first groups whose name holds the text, by name, each counted whole.
  for (SongField field : {SongField::kAlbum, SongField::kArtist}) {
    const char* column = field == SongField::kAlbum ? "album" : "album_by";
    Statement names(db, Sql({"WITH found AS MATERIALIZED (SELECT DISTINCT songs.", column, " AS value ", join,
                             condition(column), scope_, " LIMIT ?3) SELECT value FROM found ORDER BY value"})
                            .c_str());
    names.Bind(1, scope.personalOwner).Bind(2, pattern(column)).Bind(3, limit);
    Statement count(
        db, Sql({"SELECT COALESCE(SUM(songs), 0) FROM song_groups WHERE field = ?3 AND value = ?2 AND ",
                 kGroupsInScope})
                .c_str());
    std::vector<SongGroup>& groups = field == SongField::kAlbum ? matches.albums : matches.artists;
    CoverFinder covers(db, scope, field);
    while (names.Step()) {
      SongGroup group;
      group.value = names.Text(0);
      count.Bind(1, scope.personalOwner).Bind(2, group.value).Bind(3, GroupField(field));
      group.count = static_cast<uint32_t>(CountOf(count));
      count.Reset();
      covers.Fill(group);
      groups.push_back(group);
    }
  }
  return matches;
}

}  // namespace tunora_sim
