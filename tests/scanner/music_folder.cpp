#include "music_folder.h"

#include <stdlib.h>

#include <stdexcept>

#include "sandbox.h"

namespace tunora_test {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

const std::string& FixtureMusic() {
  static TempDir folder;
  static std::string music;
  if (music.empty()) {
    const char* source = getenv("TUNORA_SOURCE_DIR");
    std::string script = std::string(source != nullptr ? source : ".") + "/tests/scanner/make_music.py";
    // Debian's python, which has mutagen.
    if (!Shell("/usr/bin/python3 " + Quoted(script) + " " + Quoted(folder / "music"))) {
      throw std::runtime_error("make_music.py failed");
    }
    music = folder / "music";
  }
  return music;
}

}  // namespace tunora_test
