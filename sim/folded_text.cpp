/*
 * Folds text by running it through a tokenizer borrowed from SQLite's FTS5 module. The constructor
 * fetches the module's API from the connection and creates one tokenizer instance, which Fold
 * reuses and the destructor deletes. Tokens come back through the AddWord callback, which builds
 * the result.
 */
#include "folded_text.h"
#include "sqlite_library.h"

#include "database.h"

namespace tunora_sim::detail {
namespace {

fts5_api* FullTextApi(sqlite3* handle) {
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (Sqlite().prepare_v2(handle, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
    // fts5() writes the API pointer into api during the step, and only if the type name matches
    // exactly. Otherwise api stays null and the check below throws.
    Sqlite().bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    Sqlite().step(statement);
  }
  Sqlite().finalize(statement);
  if (api == nullptr) throw DatabaseError("database: SQLite has no full-text module (FTS5)");
  return api;
}

// Called once per token; the space goes before every word but the first, so "Big, Blue" becomes
// "big blue".
int AddWord(void* context, int /*flags*/, const char* token, int size, int /*start*/, int /*end*/) {
  std::string& folded = *static_cast<std::string*>(context);
  if (!folded.empty()) folded += ' ';
  folded.append(token, static_cast<size_t>(size));
  return SQLITE_OK;
}

}  // namespace

TextFolder::TextFolder(sqlite3* handle) {
  fts5_api* api = FullTextApi(handle);
  void* userData = nullptr;
  // remove_diacritics 2 also takes off accents written as separate marks.
  const char* options[] = {"remove_diacritics", "2"};
  if (api->xFindTokenizer(api, "unicode61", &userData, &tokenizer_) != SQLITE_OK ||
      tokenizer_.xCreate(userData, options, 2, &instance_) != SQLITE_OK)
    throw DatabaseError("database: the unicode61 tokenizer is not available");
}

TextFolder::~TextFolder() {
  if (instance_ != nullptr) tokenizer_.xDelete(instance_);
}

std::string TextFolder::Fold(const std::string& text) const {
  std::string folded;
  if (tokenizer_.xTokenize(instance_, &folded, FTS5_TOKENIZE_DOCUMENT, text.data(),
                           static_cast<int>(text.size()), AddWord) != SQLITE_OK)
    throw DatabaseError("database: text could not be folded");
  return folded;
}

size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: C3 A9 counts as one
  // character.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace tunora_sim::detail
