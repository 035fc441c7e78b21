/*
 * Makes and checks password hashes with libcrypt. The hash string carries its own method and salt,
 * so checking means hashing the candidate again with the stored string as the setting and
 * comparing the two results.
 */
#include "password.h"

#include <crypt.h>
#include <string.h>

#include <memory>
#include <stdexcept>

namespace tunora_sim::detail {

std::string HashPassword(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With null random bytes libcrypt draws the salt from the system itself; count 0 takes the
  // method's default cost.
  if (crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting) == nullptr)
    throw std::runtime_error("cannot make a password salt");
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_r(password.c_str(), setting, data.get());
  // libcrypt may report failure as a string starting with '*' instead of null, and that must not
  // be stored as a hash.
  if (hash == nullptr || hash[0] == '*') throw std::runtime_error("cannot hash the password");
  return hash;
}

bool CheckPassword(const char* password, const std::string& hash) {
  if (password == nullptr || hash.empty()) return false;
  auto data = std::make_unique<crypt_data>();
  const char* computed = crypt_r(password, hash.c_str(), data.get());
  if (computed == nullptr || strlen(computed) != hash.size()) return false;
  // Compare every byte, so the time taken tells nothing about the hash.
  unsigned char difference = 0;
  for (size_t i = 0; i < hash.size(); ++i) difference |= static_cast<unsigned char>(computed[i] ^ hash[i]);
  return difference == 0;
}

}  // namespace tunora_sim::detail
