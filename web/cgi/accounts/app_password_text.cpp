#include "web/cgi/accounts/app_password_text.h"

#include "web/cgi/accounts/random_text.h"

namespace tunora_web {
namespace {

constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
static_assert(sizeof kAlphabet - 1 == 32, "five bits a sign, so no sign is likelier than another");
constexpr size_t kSigns = 28;
constexpr size_t kGroup = 4;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Grouped(const std::string& signs, const char* between) {
  std::string text;
  for (size_t i = 0; i < signs.size(); ++i) {
    if (i > 0 && i % kGroup == 0) text += between;
    text += signs[i];
  }
  return text;
}

}  // namespace

std::string NewAppPasswordText() {
  std::string bytes = RandomBytes(kSigns);
  std::string signs;
  for (unsigned char byte : bytes) signs += kAlphabet[byte & 31];
  return Grouped(signs, "-");
}

std::string AppPasswordAsShown(const std::string& typed) {
  std::string signs;
  for (char c : typed) {
    if (c == '-' || c == ' ') continue;
    char lower = Lower(c);
    if (std::string(kAlphabet).find(lower) == std::string::npos || signs.size() == kSigns) return typed;
    signs += lower;
  }
  return signs.size() == kSigns ? Grouped(signs, "-") : typed;
}

std::vector<std::string> AppPasswordTypings(const std::string& shown) {
  std::string signs, upper;
  for (char c : shown)
    if (c != '-') signs += c;
  for (char c : signs) upper += Upper(c);
  std::vector<std::string> typings;
  for (const std::string& each : {signs, upper})
    for (const char* between : {"-", " ", ""}) typings.push_back(Grouped(each, between));
  return typings;
}

}  // namespace tunora_web
