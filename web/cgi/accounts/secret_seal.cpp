#include "web/cgi/accounts/secret_seal.h"

#include <errno.h>
#include <fcntl.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <string.h>
#include <unistd.h>

#include "web/cgi/accounts/random_text.h"
#include "web/cgi/accounts/state_files.h"

namespace tunora_web {
namespace {

constexpr char kKeyFile[] = "app-passwords.key";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = GCM_IV_SIZE;
constexpr size_t kTagBytes = GCM_DIGEST_SIZE;

bool ReadKey(int folderFd, std::string& key) {
  int fd = OpenStateFile(folderFd, kKeyFile, O_RDONLY);
  if (fd < 0) return false;
  char bytes[kKeyBytes + 1];
  ssize_t got;
  do got = pread(fd, bytes, sizeof bytes, 0);
  while (got < 0 && errno == EINTR);
  close(fd);
  if (got != static_cast<ssize_t>(kKeyBytes)) return false;
  key.assign(bytes, kKeyBytes);
  explicit_bzero(bytes, sizeof bytes);
  return true;
}

// Written whole under a name of its own, then linked into place: two
// programs that both find no key agree on the one that got there first.
void DrawKey(int folderFd) {
  std::string temp = ".key-" + RandomHex(8);
  int fd = openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string key = RandomBytes(kKeyBytes);
  bool written = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
  explicit_bzero(&key[0], key.size());
  close(fd);
  if (written) linkat(folderFd, temp.c_str(), folderFd, kKeyFile, 0);
  unlinkat(folderFd, temp.c_str(), 0);
}

void Wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(&text[0], text.size());
}

}  // namespace

std::optional<SecretSeal> SecretSeal::Load(int folderFd) {
  std::string key;
  if (!ReadKey(folderFd, key)) {
    DrawKey(folderFd);
    if (!ReadKey(folderFd, key)) return std::nullopt;
  }
  return SecretSeal(std::move(key));
}

SecretSeal::SecretSeal(std::string key) : key_(std::move(key)) {}
SecretSeal::SecretSeal(SecretSeal&& other) noexcept : key_(std::move(other.key_)) { other.key_.clear(); }
SecretSeal::~SecretSeal() { Wipe(key_); }

std::string SecretSeal::Seal(const std::string& secret, const std::string& context) const {
  std::string nonce = RandomBytes(kNonceBytes);
  struct gcm_aes256_ctx gcm;
  gcm_aes256_set_key(&gcm, reinterpret_cast<const uint8_t*>(key_.data()));
  gcm_aes256_set_iv(&gcm, kNonceBytes, reinterpret_cast<const uint8_t*>(nonce.data()));
  gcm_aes256_update(&gcm, context.size(), reinterpret_cast<const uint8_t*>(context.data()));
  std::string sealed = nonce + std::string(secret.size() + kTagBytes, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(&sealed[kNonceBytes]);
  gcm_aes256_encrypt(&gcm, secret.size(), out, reinterpret_cast<const uint8_t*>(secret.data()));
  gcm_aes256_digest(&gcm, kTagBytes, out + secret.size());
  explicit_bzero(&gcm, sizeof gcm);
  return sealed;
}

std::optional<std::string> SecretSeal::Open(const std::string& sealed, const std::string& context) const {
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  size_t length = sealed.size() - kNonceBytes - kTagBytes;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(sealed.data());
  struct gcm_aes256_ctx gcm;
  gcm_aes256_set_key(&gcm, reinterpret_cast<const uint8_t*>(key_.data()));
  gcm_aes256_set_iv(&gcm, kNonceBytes, in);
  gcm_aes256_update(&gcm, context.size(), reinterpret_cast<const uint8_t*>(context.data()));
  std::string secret(length, '\0');
  gcm_aes256_decrypt(&gcm, length, reinterpret_cast<uint8_t*>(&secret[0]), in + kNonceBytes);
  uint8_t tag[kTagBytes];
  gcm_aes256_digest(&gcm, kTagBytes, tag);
  explicit_bzero(&gcm, sizeof gcm);
  if (!memeql_sec(tag, in + kNonceBytes + length, kTagBytes)) {
    Wipe(secret);
    return std::nullopt;
  }
  return secret;
}

}  // namespace tunora_web
