#include "catalog_rows.h"

namespace tunora_sim::detail {
namespace {

const char* const kDetailNames[] = {
    "title",         "artist",   "album",         "composer",   "album_artist", "genre",
    "genres",        "track",    "track_total",   "disc",       "disc_total",   "year",
    "compilation",   "lyrics",   "synced_lyrics", "track_gain", "track_peak",   "album_gain",
    "album_peak",    "suffix",   "content_type",  "duration",   "duration_ms",  "bitrate",
    "sample_rate",   "channels", "file_size",     "mtime_ns",   "rel_path",     "embedded_picture",
    "folder_picture"};

// Genres are stored as one text, separated by a character no tag holds.
constexpr char kGenreSeparator = '\x1f';

}  // namespace

const int kDetailColumnCount = sizeof kDetailNames / sizeof kDetailNames[0];

std::string DetailColumns(const char* prefix) {
  std::string columns;
  for (const char* name : kDetailNames) columns += (columns.empty() ? "" : ", ") + std::string(prefix) + name;
  return columns;
}

std::string JoinGenres(const std::vector<std::string>& genres) {
  std::string stored;
  for (size_t i = 0; i < genres.size(); ++i)
    stored += (i > 0 ? std::string(1, kGenreSeparator) : "") + genres[i];
  return stored;
}

std::vector<std::string> SplitGenres(const std::string& stored) {
  std::vector<std::string> genres;
  if (stored.empty()) return genres;
  size_t start = 0;
  for (size_t at = stored.find(kGenreSeparator); at != std::string::npos;
       at = stored.find(kGenreSeparator, start)) {
    genres.push_back(stored.substr(start, at - start));
    start = at + 1;
  }
  genres.push_back(stored.substr(start));
  return genres;
}

void BindDetails(Statement& statement, int first, const tunora_host::SongDetails& song) {
  int at = first;
  auto text = [&](const std::string& value) { statement.Bind(at++, value); };
  auto number = [&](int64_t value) { statement.Bind(at++, value); };
  auto real = [&](const std::optional<double>& value) { statement.BindReal(at++, value); };
  text(song.title);
  text(song.artist);
  text(song.album);
  text(song.composer);
  text(song.albumArtist);
  text(song.genre);
  text(JoinGenres(song.genres));
  number(song.track);
  number(song.trackTotal);
  number(song.disc);
  number(song.discTotal);
  number(song.year);
  number(song.compilation ? 1 : 0);
  text(song.lyrics);
  text(song.syncedLyrics);
  real(song.replayGain.trackGain);
  real(song.replayGain.trackPeak);
  real(song.replayGain.albumGain);
  real(song.replayGain.albumPeak);
  text(song.suffix);
  text(song.contentType);
  number(song.duration);
  number(song.durationMs);
  number(song.bitrate);
  number(song.sampleRate);
  number(song.channels);
  number(song.fileSize);
  number(song.mtimeNs);
  text(song.relativePath);
  number(song.embeddedPicture ? 1 : 0);
  text(song.folderPicture);
}

void ReadDetails(const Statement& row, int first, tunora_host::SongDetails& song) {
  int at = first;
  auto text = [&]() { return row.Text(at++); };
  auto number = [&]() { return static_cast<uint32_t>(row.Int(at++)); };
  auto real = [&]() { return row.Real(at++); };
  song.title = text();
  song.artist = text();
  song.album = text();
  song.composer = text();
  song.albumArtist = text();
  song.genre = text();
  song.genres = SplitGenres(text());
  song.track = number();
  song.trackTotal = number();
  song.disc = number();
  song.discTotal = number();
  song.year = number();
  song.compilation = number() != 0;
  song.lyrics = text();
  song.syncedLyrics = text();
  song.replayGain.trackGain = real();
  song.replayGain.trackPeak = real();
  song.replayGain.albumGain = real();
  song.replayGain.albumPeak = real();
  song.suffix = text();
  song.contentType = text();
  song.duration = number();
  song.durationMs = number();
  song.bitrate = number();
  song.sampleRate = number();
  song.channels = number();
  song.fileSize = row.Int(at++);
  song.mtimeNs = row.Int(at++);
  song.relativePath = text();
  song.embeddedPicture = number() != 0;
  song.folderPicture = text();
}

CatalogSong Listed(const Statement& row, int first) {
  CatalogSong song;
  song.owner = row.Text(first);
  song.id = static_cast<uint32_t>(row.Int(first + 1));
  song.folder = row.Text(first + 2);
  song.added = row.Int(first + 3);
  ReadDetails(row, first + 4, song);
  return song;
}

const std::string& ListedColumns() {
  static const std::string columns =
      "songs.library, songs.id, songs.folder, songs.added, " + DetailColumns("songs.");
  return columns;
}

}  // namespace tunora_sim::detail
