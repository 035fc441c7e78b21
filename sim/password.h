// Password hashes made and checked with crypt(3); clear text is never kept.
#ifndef TUNORA_SIM_PASSWORD_H
#define TUNORA_SIM_PASSWORD_H

#include <string>

namespace tunora_sim::detail {

// A SHA-512 crypt hash of password with a fresh random salt.
std::string HashPassword(const std::string& password);

// True when password hashes to hash; an empty hash matches nothing.
bool CheckPassword(const char* password, const std::string& hash);

}  // namespace tunora_sim::detail

#endif
