// The scanner tests' music folder, made once by make_music.py and copied
// for each test that changes it.
#ifndef TUNORA_TESTS_SCANNER_MUSIC_FOLDER_H
#define TUNORA_TESTS_SCANNER_MUSIC_FOLDER_H

#include <string>

namespace tunora_test {

// The folder make_music.py wrote (once a process); throws when it fails.
const std::string& FixtureMusic();

// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command);

// An argument for the shell, quoted.
std::string Quoted(const std::string& text);

}  // namespace tunora_test

#endif
