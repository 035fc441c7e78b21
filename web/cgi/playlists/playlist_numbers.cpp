#include "web/cgi/playlists/playlist_numbers.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "host/plain_file.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"
#include "web/cgi/state/state_text.h"

namespace tunora_web {
namespace {

constexpr char kFileName[] = "playlist-numbers";
constexpr char kLockName[] = "playlist-numbers.lock";
// Far more than the lines of any appliance's playlists.
constexpr size_t kMaxBytes = 4 * 1024 * 1024;
// Numbers stay below this, so an id never reaches ten digits.
constexpr uint64_t kLastNumber = 999999999;

[[noreturn]] void Unusable(const char* what, int error) {
  TUNORA_WEB_LOG("playlist numbers %s/%s: %s%s%s", StateFolderPath().c_str(), kFileName, what,
                 error != 0 ? ": " : "", error != 0 ? strerror(error) : "");
  throw HttpError(503, "Playlists cannot be listed for apps now; try again later.");
}

std::optional<uint64_t> ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(text);
}

}  // namespace

PlaylistNumbers PlaylistNumbers::Open() {
  int state = StateFolder();
  if (state < 0) Unusable("no state folder", 0);
  tunora_host::PlainFile lock =
      tunora_host::OpenPlainFile(state, kLockName, O_RDWR | O_CREAT, tunora_host::OwnerRule::Own());
  if (!lock) Unusable(tunora_host::DescribeFault(lock.fault()), lock.error());
  int lockFd = dup(lock.fd());
  if (lockFd < 0) Unusable("its lock cannot be kept", errno);
  PlaylistNumbers numbers(lockFd);
  while (flock(lockFd, LOCK_EX) != 0)
    if (errno != EINTR) Unusable("its lock cannot be taken", errno);

  std::string text = ReadStateText(kFileName, kMaxBytes, Unusable).value_or("");
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("next ", 0) == 0) {
      if (std::optional<uint64_t> next = ParseNumber(line.substr(5)))
        numbers.next_ = std::max(numbers.next_, *next);
      continue;
    }
    size_t tab = line.find('\t');
    std::optional<uint64_t> number = ParseNumber(line.substr(0, tab == std::string::npos ? 0 : tab));
    if (!number || tab + 1 == line.size()) continue;
    numbers.numbers_[line.substr(tab + 1)] = *number;
    // Whatever the first line says, no number in use is given again.
    numbers.next_ = std::max(numbers.next_, *number + 1);
  }
  return numbers;
}

PlaylistNumbers::PlaylistNumbers(PlaylistNumbers&& other) noexcept
    : lockFd_(other.lockFd_),
      next_(other.next_),
      numbers_(std::move(other.numbers_)),
      changed_(other.changed_) {
  other.lockFd_ = -1;
}

PlaylistNumbers::~PlaylistNumbers() {
  if (lockFd_ >= 0) close(lockFd_);
}

uint64_t PlaylistNumbers::NumberOf(const std::string& value) {
  auto found = numbers_.find(value);
  if (found != numbers_.end()) return found->second;
  if (next_ > kLastNumber || value.find_first_of("\t\n") != std::string::npos)
    Unusable("no number is left to give", 0);
  changed_ = true;
  numbers_[value] = next_;
  return next_++;
}

std::optional<std::string> PlaylistNumbers::ValueOf(uint64_t number) const {
  for (const auto& [value, held] : numbers_)
    if (held == number) return value;
  return std::nullopt;
}

void PlaylistNumbers::Move(const std::string& oldValue, const std::string& newValue) {
  auto found = numbers_.find(oldValue);
  changed_ = changed_ || found != numbers_.end() || numbers_.count(newValue) != 0;
  numbers_.erase(newValue);
  if (found == numbers_.end()) return;
  uint64_t number = found->second;
  numbers_.erase(found);
  numbers_[newValue] = number;
}

void PlaylistNumbers::Forget(const std::string& value) { changed_ = numbers_.erase(value) > 0 || changed_; }

void PlaylistNumbers::Save() {
  if (!changed_) return;
  std::string text = "next " + std::to_string(next_) + "\n";
  for (const auto& [value, number] : numbers_) text += std::to_string(number) + "\t" + value + "\n";
  ReplaceStateText(kFileName, text, Unusable);
  changed_ = false;
}

}  // namespace tunora_web
