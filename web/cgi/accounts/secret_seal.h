// Sealing the app passwords the store keeps: AES-256-GCM (Nettle) with a
// key of the store's own, drawn once and kept in the state folder beside
// the store, readable by the CGI account alone. The server must give the
// password back (a token login sends md5(password + salt), which only the
// password itself can check), so a hash cannot do; a sealed entry also
// names what it belongs to, so an entry edited or moved to another user no
// longer opens.
#ifndef TUNORA_WEB_SECRET_SEAL_H
#define TUNORA_WEB_SECRET_SEAL_H

#include <optional>
#include <string>

namespace tunora_web {

class SecretSeal {
 public:
  // The key in the state folder (folderFd), drawn when there is none yet;
  // nothing when it cannot be read or made.
  static std::optional<SecretSeal> Load(int folderFd);
  explicit SecretSeal(std::string key);
  SecretSeal(SecretSeal&& other) noexcept;
  SecretSeal(const SecretSeal&) = delete;
  SecretSeal& operator=(const SecretSeal&) = delete;
  ~SecretSeal();

  // A fresh nonce, the sealed text and its tag; bound to context (what the
  // secret belongs to), which is not stored in it.
  std::string Seal(const std::string& secret, const std::string& context) const;
  // The secret, or nothing when sealed was not sealed with this key for
  // exactly this context, or has been changed.
  std::optional<std::string> Open(const std::string& sealed, const std::string& context) const;

 private:
  std::string key_;
};

}  // namespace tunora_web

#endif
