#include "web/cgi/accounts/app_password_store.h"

#include <errno.h>
#include <fcntl.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>
#include <string.h>
#include <sys/file.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "web/cgi/accounts/app_password_text.h"
#include "web/cgi/accounts/random_text.h"
#include "web/cgi/accounts/state_files.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {

struct AppPasswordStore::Entry {
  AppPassword info;
  std::string digest;  // SHA-256 of the password
  std::string sealed;
};

namespace {

constexpr char kStoreFile[] = "app-passwords";
constexpr char kLockFile[] = "app-passwords.lock";
constexpr char kFormat[] = "v1";
// Far more than the users of an appliance ever hold.
constexpr off_t kMaxStoreBytes = 8 * 1024 * 1024;
constexpr size_t kIdBytes = 8;

[[noreturn]] void Unusable(const char* what) {
  TUNORA_WEB_RECORD(LOG_AUTH | LOG_ERR, "the app password store cannot be used: %s", what);
  throw HttpError(503, "App passwords cannot be used just now; please try again later.");
}

std::string Sha256(const std::string& text) {
  struct sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string Md5Hex(const std::string& text) {
  struct md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof digest, digest);
  return Hex(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && memeql_sec(a.data(), b.data(), a.size());
}

// What a sealed password belongs to: moving it to another entry or user, or
// changing the digest that finds it, makes it unopenable.
std::string SealContext(const AppPassword& info, const std::string& digest) {
  return std::string("tunora app password\n") + info.id + "\n" + info.user + "\n" + Hex(digest) + "\n" +
         std::to_string(info.created);
}

// A UTF-8 text cut to at most bytes, never inside a character.
std::string CutText(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void CheckName(const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos) throw HttpError(400, "Name the app.");
  if (name.size() > kMaxAppNameBytes)
    throw HttpError(400, "An app's name is at most " + std::to_string(kMaxAppNameBytes) + " bytes.");
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) throw HttpError(400, "An app's name holds no control characters.");
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[16384];
  for (off_t at = 0;;) {
    ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Unusable("it cannot be read");
    if (got == 0) return text;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
    if (at > kMaxStoreBytes) Unusable("it is too large");
  }
}

bool ParseNumber(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoll(text);
  return true;
}

// One entry per line; a line that does not parse is no entry (and is
// dropped at the next write).
bool ParseLine(const std::string& line, AppPassword& info, std::string& digest, std::string& sealed) {
  std::istringstream fields(line);
  std::string format, user, name, created, lastUsed, client, digestHex, sealedHex, rest;
  if (!(fields >> format >> info.id >> user >> name >> created >> lastUsed >> client >> digestHex >>
        sealedHex) ||
      (fields >> rest) || format != kFormat)
    return false;
  // An empty field is written as "-".
  if (name == "-") name.clear();
  if (client == "-") client.clear();
  std::string idBytes;
  return info.id.size() == 2 * kIdBytes && FromHex(info.id, idBytes) && FromHex(user, info.user) &&
         FromHex(name, info.name) && FromHex(client, info.client) && ParseNumber(created, info.created) &&
         ParseNumber(lastUsed, info.lastUsed) && FromHex(digestHex, digest) &&
         digest.size() == SHA256_DIGEST_SIZE && FromHex(sealedHex, sealed);
}

std::string HexField(const std::string& text) { return text.empty() ? "-" : Hex(text); }

class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

AppPasswordStore AppPasswordStore::Open() {
  int folderFd = StateFolder();
  if (folderFd < 0) Unusable("the state folder cannot be used");
  std::optional<SecretSeal> seal = SecretSeal::Load(folderFd);
  if (!seal) Unusable("its key cannot be read or made");
  return AppPasswordStore(folderFd, std::move(*seal));
}

AppPasswordStore::AppPasswordStore(int folderFd, SecretSeal seal)
    : folderFd_(folderFd), seal_(std::move(seal)) {}
AppPasswordStore::AppPasswordStore(AppPasswordStore&& other) noexcept
    : folderFd_(other.folderFd_), seal_(std::move(other.seal_)) {}
AppPasswordStore::~AppPasswordStore() = default;

std::vector<AppPasswordStore::Entry> AppPasswordStore::Read() const {
  std::vector<Entry> entries;
  int fd = OpenStateFile(folderFd_, kStoreFile, O_RDONLY);
  if (fd < 0 && errno == ENOENT) return entries;
  if (fd < 0) Unusable("its file is a link, another account's, or open to others");
  std::string text;
  try {
    text = ReadAll(fd);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Entry entry;
    if (ParseLine(line, entry.info, entry.digest, entry.sealed)) entries.push_back(std::move(entry));
  }
  explicit_bzero(&text[0], text.size());
  return entries;
}

// The whole list into a new file, renamed over the old one: a reader sees
// the old list or the new, never a part.
void AppPasswordStore::Write(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    const AppPassword& info = entry.info;
    text += std::string(kFormat) + " " + info.id + " " + Hex(info.user) + " " + HexField(info.name) + " " +
            std::to_string(info.created) + " " + std::to_string(info.lastUsed) + " " + HexField(info.client) +
            " " + Hex(entry.digest) + " " + Hex(entry.sealed) + "\n";
  }
  std::string temp = "." + std::string(kStoreFile) + "-" + RandomHex(8);
  int fd = openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Unusable("a new copy cannot be made");
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) done += static_cast<size_t>(put);
  }
  written = written && fsync(fd) == 0;
  close(fd);
  if (!written || renameat(folderFd_, temp.c_str(), folderFd_, kStoreFile) != 0) {
    unlinkat(folderFd_, temp.c_str(), 0);
    Unusable("a new copy cannot be written");
  }
}

int AppPasswordStore::Lock() {
  int fd = OpenStateFile(folderFd_, kLockFile, O_RDWR | O_CREAT);
  if (fd < 0) Unusable("its lock is a link, another account's, or open to others");
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      Unusable("its lock cannot be taken");
    }
  }
  return fd;
}

std::optional<std::string> AppPasswordStore::Unseal(const Entry& entry) const {
  std::optional<std::string> password = seal_.Open(entry.sealed, SealContext(entry.info, entry.digest));
  if (!password || !SameSecret(Sha256(*password), entry.digest)) return std::nullopt;
  return password;
}

CreatedAppPassword AppPasswordStore::Create(const std::string& user, const std::string& name) {
  CheckName(name);
  FileLock lock(Lock());
  std::vector<Entry> entries = Read();
  size_t held = static_cast<size_t>(std::count_if(
      entries.begin(), entries.end(), [&](const Entry& entry) { return entry.info.user == user; }));
  if (held >= kMaxAppPasswords)
    throw HttpError(409, "A user holds at most " + std::to_string(kMaxAppPasswords) +
                             " app passwords; revoke one the apps no longer use first.");
  Entry entry;
  do entry.info.id = RandomHex(kIdBytes);
  while (std::any_of(entries.begin(), entries.end(),
                     [&](const Entry& e) { return e.info.id == entry.info.id; }));
  entry.info.user = user;
  entry.info.name = name;
  entry.info.created = static_cast<int64_t>(time(nullptr));
  CreatedAppPassword created{entry.info, NewAppPasswordText()};
  entry.digest = Sha256(created.password);
  entry.sealed = seal_.Seal(created.password, SealContext(entry.info, entry.digest));
  entries.push_back(std::move(entry));
  Write(entries);
  return created;
}

std::vector<AppPassword> AppPasswordStore::List(const std::string& user) const {
  std::vector<AppPassword> listed;
  for (Entry& entry : Read())
    if (entry.info.user == user) listed.push_back(std::move(entry.info));
  return listed;
}

bool AppPasswordStore::Revoke(const std::string& user, const std::string& id) {
  FileLock lock(Lock());
  std::vector<Entry> entries = Read();
  auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.info.id == id && entry.info.user == user;
  });
  if (found == entries.end()) return false;
  entries.erase(found);
  Write(entries);
  return true;
}

std::optional<AppPassword> AppPasswordStore::MatchPassword(const std::string& user,
                                                           const std::string& typed) const {
  std::string password = AppPasswordAsShown(typed);
  std::string digest = Sha256(password);
  for (const Entry& entry : Read()) {
    if (entry.info.user != user || !SameSecret(entry.digest, digest)) continue;
    std::optional<std::string> kept = Unseal(entry);
    if (kept && SameSecret(*kept, password)) return entry.info;
  }
  return std::nullopt;
}

std::optional<AppPassword> AppPasswordStore::MatchToken(const std::string& user, const std::string& token,
                                                        const std::string& salt) const {
  std::string wanted = token;
  std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? c + 32 : c; });
  for (const Entry& entry : Read()) {
    if (entry.info.user != user) continue;
    std::optional<std::string> kept = Unseal(entry);
    if (!kept) continue;
    bool matched = false;
    for (const std::string& typing : AppPasswordTypings(*kept))
      matched = SameSecret(Md5Hex(typing + salt), wanted) || matched;
    if (matched) return entry.info;
  }
  return std::nullopt;
}

std::optional<AppPassword> AppPasswordStore::MatchKey(const std::string& typed) const {
  std::string key = AppPasswordAsShown(typed);
  std::string digest = Sha256(key);
  for (const Entry& entry : Read()) {
    if (!SameSecret(entry.digest, digest)) continue;
    std::optional<std::string> kept = Unseal(entry);
    if (kept && SameSecret(*kept, key)) return entry.info;
  }
  return std::nullopt;
}

void AppPasswordStore::RecordUse(const AppPassword& used, const std::string& client, int64_t now) {
  std::string shown = CutText(client, kMaxClientBytes);
  if (used.client == shown && now - used.lastUsed < kUseResolutionSeconds && now >= used.lastUsed) return;
  FileLock lock(Lock());
  std::vector<Entry> entries = Read();
  for (Entry& entry : entries) {
    if (entry.info.id != used.id || entry.info.user != used.user) continue;
    entry.info.lastUsed = now;
    entry.info.client = shown;
    Write(entries);
    return;
  }
}

}  // namespace tunora_web
