// Text as the catalogue search compares it: lower case, accents taken off,
// words (runs of letters and digits) joined by single spaces. The folding is
// SQLite's own unicode61 tokenizer, so the stand-in needs no Unicode library
// of its own and folds the same way on every build of it.
#ifndef TUNORA_SIM_FOLDED_TEXT_H
#define TUNORA_SIM_FOLDED_TEXT_H

#include <sqlite3.h>

#include <string>

namespace tunora_sim::detail {

class TextFolder {
 public:
  // Throws DatabaseError when the connection has no full-text module.
  explicit TextFolder(sqlite3* handle);
  ~TextFolder();
  TextFolder(const TextFolder&) = delete;
  TextFolder& operator=(const TextFolder&) = delete;

  std::string Fold(const std::string& text) const;

 private:
  fts5_tokenizer tokenizer_{};
  Fts5Tokenizer* instance_ = nullptr;
};

// The number of characters (not bytes) of UTF-8 text.
size_t CharacterCount(const std::string& text);

}  // namespace tunora_sim::detail

#endif
