#include "scanner/nfc_text.h"

#include <stdlib.h>
#include <utf8proc.h>

namespace tunora_scanner {
namespace {

// Valid UTF-8 with each invalid byte replaced, so the composition below
// never fails.
std::string Repaired(const std::string& text, bool& repaired) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t at = 0, size = static_cast<utf8proc_ssize_t>(text.size());
  repaired = false;
  while (at < size) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &point);
    if (length <= 0) {
      out += "\xEF\xBF\xBD";
      repaired = true;
      ++at;
      continue;
    }
    if (point != 0) out.append(text, static_cast<size_t>(at), static_cast<size_t>(length));
    at += length;
  }
  return out;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool IsUtf8(const std::string& text) {
  bool repaired = false;
  Repaired(text, repaired);
  return !repaired;
}

std::string NfcText(const std::string& text, bool multiline) {
  bool repaired = false;
  std::string valid = Repaired(text, repaired);
  std::string plain;
  plain.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    if (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      plain += multiline ? '\n' : ' ';
    } else if (c == '\t') {
      plain += ' ';
    } else if (c >= 0x20 && c != 0x7F) {
      plain += static_cast<char>(c);
    }
  }
  size_t begin = 0, end = plain.size();
  while (begin < end && Space(plain[begin])) ++begin;
  while (end > begin && Space(plain[end - 1])) --end;
  plain = plain.substr(begin, end - begin);
  if (plain.empty()) return plain;
  utf8proc_uint8_t* composed = nullptr;
  utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(plain.data()),
                                         static_cast<utf8proc_ssize_t>(plain.size()), &composed,
                                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) return plain;
  std::string out(reinterpret_cast<char*>(composed), static_cast<size_t>(length));
  free(composed);
  return out;
}

}  // namespace tunora_scanner
