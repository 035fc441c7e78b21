/*
 * Derives each song's fields from its index by division and remainder, with no random source. Pick
 * turns an index of any size into a word of a table, and running numbers keep titles, albums and
 * artists distinct once the words repeat.
 */
#include "generated_songs.h"

namespace tunora_sim_tool {
namespace {

const char* const kGiven[] = {"Zoë",    "Björn", "Anaïs", "Chloé", "José",  "Mårten", "Nadia",
                              "Omar",   "Renée", "Søren", "Ines",  "Kenji", "Lucía",  "Mateo",
                              "Noémie", "Pavel", "Ruth",  "Tomás", "Uma",   "Yusuf"};
const char* const kFamily[] = {"Álvarez",  "Brønd",     "Castelló",  "Dvořák", "Eriksson",
                               "Fauré",    "Gómez",     "Håkansson", "Ibáñez", "Jürgens",
                               "Kowalski", "Lindqvist", "Moreau",    "Novák",  "Okafor",
                               "Petrović", "Quinn",     "Rossi",     "Sato",   "Weiß"};
const char* const kWords[] = {"Blue",    "Tram",   "Night",    "Harbour", "Café",   "Été",
                              "Lantern", "River",  "Garden",   "Straße",  "Moon",   "Señor",
                              "Glass",   "Winter", "Échappée", "Orbit",   "Velvet", "Signal",
                              "Drift",   "Ember",  "North",    "Paper",   "Salt",   "Thunder"};
const char* const kGenres[] = {"Pop",    "Rock",    "Jazz",    "Folk",    "Classical", "Électro",
                               "Soul",   "Blues",   "Ambient", "Hip-Hop", "Latin",     "Metal",
                               "Reggae", "Country", "Funk",    "Disco"};

// N comes from the array itself, so a table can grow without a change here.
template <size_t N>
const char* Pick(const char* const (&words)[N], uint32_t index) {
  return words[index % N];
}

}  // namespace

std::vector<tunora_sim::SongSpec> GeneratedSongs(uint32_t count, const std::string& owner,
                                                 const std::vector<std::string>& paths) {
  std::vector<tunora_sim::SongSpec> songs;
  songs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Song index 123 falls in album 12, which belongs to artist 2.
    uint32_t album = i / 10, artist = album / 5;
    tunora_sim::SongSpec song;
    song.owner = owner;
    // The remainder needs at least one path; the add-generated-songs command checks this before it
    // calls.
    song.path = paths[i % paths.size()];
    // 7 shares no factor with the 24 words, so 24 songs in a row start with 24 different ones.
    // Index 4 gives "Café Lantern 5".
    song.title =
        std::string(Pick(kWords, i * 7)) + " " + Pick(kWords, i / 3 + 5) + " " + std::to_string(i + 1);
    // The 20 and 400 follow from 20 given and 20 family names. Artist 20 is "Zoë Brønd 1"; artist
    // 400 starts the pairs again as "Zoë Álvarez 2".
    song.artist = std::string(Pick(kGiven, artist)) + " " + Pick(kFamily, artist / 20) + " " +
                  std::to_string(artist / 400 + 1);
    song.album = std::string(Pick(kWords, album * 5)) + " " + Pick(kWords, album / 24 + 3) + " " +
                 std::to_string(album + 1);
    song.composer = std::string(Pick(kFamily, i % 300)) + " " + std::to_string(i % 300 + 1);
    // Picked by album, so the songs of one album share a genre.
    song.genre = Pick(kGenres, album);
    song.track = i % 10 + 1;
    song.duration = 120 + i % 240;
    song.bitrate = 128;
    song.sampleRate = 44100;
    songs.push_back(song);
  }
  return songs;
}

}  // namespace tunora_sim_tool
