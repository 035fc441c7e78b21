#include "web/cgi/session/login_throttle.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "host/plain_file.h"
#include "web/cgi/frame/hex_text.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

// Entries beyond this many are dropped, those failed longest ago first, so
// that clients with ever new names or addresses cannot grow the file.
constexpr size_t kMaxEntries = 4096;
// A key holds at most this much of a name and of an address, so a line
// stays under a kilobyte and the file under kMaxFileBytes: names that agree
// that far share their count, which no real account name reaches.
constexpr size_t kKeyNameBytes = 256;
constexpr size_t kKeyAddressBytes = 64;
constexpr size_t kMaxFileBytes = kMaxEntries * 1024;
// How long a program waits for the file's lock.
constexpr std::chrono::milliseconds kLockPatience{3000};

struct Entry {
  long failures = 0;
  long lastFailure = 0;
  long throttledUntil = 0;
};

// Keys are hex, so no user name can break a line or forge an entry.
std::string AddressKey(const std::string& address) { return "a" + Hex(address.substr(0, kKeyAddressBytes)); }
std::string AccountKey(const std::string& user, const std::string& address) {
  return "u" + Hex(user.substr(0, kKeyNameBytes)) + "-" + Hex(address.substr(0, kKeyAddressBytes));
}

std::string StatePath() { return StateFolderPath() + "/" + kLoginThrottleFile; }

class StateFile {
 public:
  // Opened in the state folder and locked (shared for a reader, so the many
  // checks of app credentials never queue behind each other); never through
  // a link, never a file of another user, never one that others may read.
  enum Use { kRead, kChange };
  explicit StateFile(Use use) : use_(use) {
    int folder = StateFolder();
    if (folder < 0) Refuse();
    file_ = tunora_host::OpenPlainFile(folder, kLoginThrottleFile, O_RDWR | O_CREAT,
                                       tunora_host::OwnerRule::Own());
    if (!file_ || (file_.status().st_mode & 077) != 0 || !Lock()) Refuse();
  }
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  std::map<std::string, Entry> Read() {
    std::string text;
    if (lseek(file_.fd(), 0, SEEK_SET) != 0 || !tunora_host::ReadAll(file_.fd(), text, kMaxFileBytes))
      Refuse();
    std::map<std::string, Entry> entries;
    std::istringstream lines(text);
    std::string key;
    Entry entry;
    while (lines >> key >> entry.failures >> entry.lastFailure >> entry.throttledUntil) entries[key] = entry;
    return entries;
  }

  void Write(const std::map<std::string, Entry>& entries) {
    std::string text;
    for (const auto& [key, entry] : entries)
      text += key + " " + std::to_string(entry.failures) + " " + std::to_string(entry.lastFailure) + " " +
              std::to_string(entry.throttledUntil) + "\n";
    if (ftruncate(file_.fd(), 0) != 0 || lseek(file_.fd(), 0, SEEK_SET) != 0 ||
        !tunora_host::WriteAll(file_.fd(), text))
      Refuse();
  }

 private:
  // Every holder keeps the lock for a read or a rewrite of a small file: a
  // holder that keeps it longer (stopped, stuck) costs a bounded wait and a
  // refusal, never a login that does not return.
  bool Lock() {
    auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
      if (flock(file_.fd(), (use_ == kRead ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
  }
  [[noreturn]] void Refuse() {
    // A long-lived worker must not keep the descriptor of a refused file.
    file_ = tunora_host::PlainFile();
    TUNORA_WEB_RECORD(LOG_AUTH | LOG_ERR, "the login throttle's file %s cannot be used; logins refused",
                      StatePath().c_str());
    throw HttpError(503, "Logins cannot be checked just now; please try again later.");
  }

  Use use_;
  tunora_host::PlainFile file_;
};

// The entries still worth keeping at now, at most kMaxEntries of them.
void Forget(std::map<std::string, Entry>& entries, long now) {
  for (auto it = entries.begin(); it != entries.end();) {
    bool stale = it->second.throttledUntil <= now && now - it->second.lastFailure > kForgetAfterSeconds;
    it = stale ? entries.erase(it) : std::next(it);
  }
  if (entries.size() <= kMaxEntries) return;
  std::vector<std::pair<long, std::string>> byAge;
  for (const auto& [key, entry] : entries) byAge.emplace_back(entry.lastFailure, key);
  std::sort(byAge.begin(), byAge.end());
  for (size_t i = 0; i < entries.size() - kMaxEntries; ++i) entries.erase(byAge[i].second);
}

void Change(const std::function<void(std::map<std::string, Entry>&, long)>& change) {
  StateFile file(StateFile::kChange);
  std::map<std::string, Entry> entries = file.Read();
  long now = static_cast<long>(time(nullptr));
  Forget(entries, now);
  change(entries, now);
  file.Write(entries);
}

// Counts a failure on the entry; the throttle's length when it starts one.
long CountFailure(Entry& entry, long now, int limit) {
  ++entry.failures;
  entry.lastFailure = now;
  if (entry.failures < limit) return 0;
  long shift = std::min<long>(entry.failures - limit, 5);
  long seconds = std::min(kFirstThrottleSeconds << shift, kLongestThrottleSeconds);
  entry.throttledUntil = now + seconds;
  return seconds;
}

// What a log line may show of a client's text: printable ASCII, cut short.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text.substr(0, 64))
    shown += c >= 0x20 && c < 0x7f && c != '"' ? static_cast<char>(c) : '?';
  return shown;
}

}  // namespace

LoginThrottle::LoginThrottle(std::string user, std::string address)
    : user_(std::move(user)), address_(std::move(address)) {}

void LoginThrottle::RequireNotThrottled() const {
  // Only read: the failures rewrite the file, and forget what is stale then.
  std::map<std::string, Entry> entries = StateFile(StateFile::kRead).Read();
  long now = static_cast<long>(time(nullptr));
  long wait = 0;
  for (const std::string& key : {AccountKey(user_, address_), AddressKey(address_)}) {
    auto found = entries.find(key);
    if (found != entries.end()) wait = std::max(wait, found->second.throttledUntil - now);
  }
  if (wait > 0)
    throw HttpError(429, "Too many failed logins; please wait " + std::to_string(wait) + " seconds.",
                    {"Retry-After: " + std::to_string(wait)});
}

void LoginThrottle::Failed() const {
  Change([&](std::map<std::string, Entry>& entries, long now) {
    long account = CountFailure(entries[AccountKey(user_, address_)], now, kFailuresPerAccount);
    long address = CountFailure(entries[AddressKey(address_)], now, kFailuresPerAddress);
    if (account > 0)
      TUNORA_WEB_RECORD(LOG_AUTH | LOG_NOTICE,
                        "logins of \"%s\" from %s throttled for %ld s after %ld failures",
                        Printable(user_).c_str(), Printable(address_).c_str(), account,
                        entries[AccountKey(user_, address_)].failures);
    if (address > 0)
      TUNORA_WEB_RECORD(LOG_AUTH | LOG_NOTICE, "logins from %s throttled for %ld s after %ld failures",
                        Printable(address_).c_str(), address, entries[AddressKey(address_)].failures);
  });
}

void LoginThrottle::Succeeded() const {
  // Apps sign every call: most find nothing to clear, and need no write lock.
  if (StateFile(StateFile::kRead).Read().count(AccountKey(user_, address_)) == 0) return;
  Change([&](std::map<std::string, Entry>& entries, long) { entries.erase(AccountKey(user_, address_)); });
}

}  // namespace tunora_web
