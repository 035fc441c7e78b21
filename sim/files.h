// Small file helpers of the simulator.
#ifndef TUNORA_SIM_FILES_H
#define TUNORA_SIM_FILES_H

#include <string>

namespace tunora_sim::detail {

// mkdir -p with mode 0755; throws std::runtime_error on failure.
void MakeFolders(const std::string& path);

// Reads a whole regular file of at most limit bytes; false on any failure.
bool ReadWholeFile(const std::string& path, std::string& content, size_t limit);

// Creates or truncates path (mode 0666 less the umask) and writes content.
bool WriteWholeFile(const std::string& path, const std::string& content);

}  // namespace tunora_sim::detail

#endif
