/*
 * Checks LineReader against fgets: the same file is cut into pieces by both, and the two lists
 * must be equal. FgetsPieces gives the reference and ReaderPieces the reader's answer, each
 * opening the file for itself so that neither moves the other's position.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "session/line_reader.h"

namespace {

std::vector<std::string> FgetsPieces(const std::string& path, int size) {
  std::vector<std::string> pieces;
  FILE* file = fopen(path.c_str(), "r");
  // fgets counts the terminator in size, so 748 here matches a maxPiece of 747 for the reader.
  std::vector<char> buffer(static_cast<size_t>(size));
  while (fgets(buffer.data(), size, file) != nullptr) pieces.emplace_back(buffer.data());
  fclose(file);
  return pieces;
}

std::vector<std::string> ReaderPieces(const std::string& path, size_t maxPiece) {
  std::vector<std::string> pieces;
  int fd = open(path.c_str(), O_RDONLY);
  tunora::LineReader reader(fd, maxPiece);
  EXPECT_TRUE(reader.ok());
  const char* text;
  size_t length;
  while (reader.Next(&text, &length)) pieces.emplace_back(text, length);
  close(fd);
  return pieces;
}

// Lines of every length around the piece size, and enough of them that
// some cross the reader's buffer refills; with and without a last line feed.
TEST(LineReader, GivesThePiecesFgetsGives) {
  tunora_test::TempDir dir;
  for (const char* ending : {"\n", ""}) {
    std::string content;
    for (int line = 0; content.size() < 300 * 1024; ++line) {
      size_t length = static_cast<size_t>((line * 37) % 1600);
      content += std::string(length, static_cast<char>('a' + line % 26)) + "\n";
    }
    // 800 characters split into 747 and 53, so the file ends in a partial piece, with or without a
    // line feed.
    content += std::string(800, 'z') + ending;
    std::string path = dir / "lines";
    FILE* file = fopen(path.c_str(), "w");
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
    std::vector<std::string> expected = FgetsPieces(path, 748);
    EXPECT_EQ(ReaderPieces(path, 747), expected);
  }
}

TEST(LineReader, EmptyFileHasNoPieces) {
  tunora_test::TempDir dir;
  std::string path = dir / "empty";
  fclose(fopen(path.c_str(), "w"));
  EXPECT_TRUE(ReaderPieces(path, 747).empty());
}

}  // namespace
