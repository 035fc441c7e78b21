// A large made-up library for benchmarks: songs of many albums and artists
// (accented names among them) spread over a few real audio files.
#ifndef TUNORA_SIM_TOOL_GENERATED_SONGS_H
#define TUNORA_SIM_TOOL_GENERATED_SONGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tunora_sim/admin.h"

namespace tunora_sim_tool {

// count songs of owner's library ("" shared) whose files cycle through
// paths: ten to an album, five albums to an artist. The same count gives
// the same songs.
std::vector<tunora_sim::SongSpec> GeneratedSongs(uint32_t count, const std::string& owner,
                                                 const std::vector<std::string>& paths);

}  // namespace tunora_sim_tool

#endif
