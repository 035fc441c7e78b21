#include "web/cgi/subsonic/rest_kept_answers.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "host/file_replacement.h"
#include "host/plain_file.h"
#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/listening/listening_store.h"
#include "web/cgi/state/kept_files.h"

namespace tunora_web {
namespace {

constexpr char kFolderName[] = "answers";
constexpr size_t kMaxEntries = 500;
constexpr int64_t kMaxBytes = 64LL * 1024 * 1024;
// A full page of 500 albums is about 135 KB; larger answers are built each time.
constexpr size_t kMaxAnswer = 4 * 1024 * 1024;

// Parameters that differ on every call without changing the answer.
bool IsCredential(const std::string& name) {
  return name == "p" || name == "t" || name == "s" || name == "apiKey";
}

bool IsKept(const std::string& endpoint, const RestCall& call) {
  if (endpoint == "getArtists" || endpoint == "getIndexes") return true;
  return endpoint == "getAlbumList2" && call.Param("type").value_or("") != "random";
}

// Each part with its length before it, so that no two lists of parts run together alike.
void Add(struct sha256_ctx& hash, const std::string& part) {
  std::string length = std::to_string(part.size()) + ":";
  sha256_update(&hash, length.size(), reinterpret_cast<const uint8_t*>(length.data()));
  sha256_update(&hash, part.size(), reinterpret_cast<const uint8_t*>(part.data()));
}

int OpenFolder() { return OpenKeptFolder(kFolderName); }

}  // namespace

std::string KeptAnswerName(const std::string& endpoint, const RestCall& call, const std::string& format) {
  if (!IsKept(endpoint, call)) return "";
  struct sha256_ctx hash;
  sha256_init(&hash);
  Add(hash, endpoint);
  Add(hash, format);
  Add(hash, call.user());
  Add(hash, CatalogScopeOf(call.user()).personalOwner);
  // Read before the answer is made: what it shows is at least this new.
  Add(hash, CatalogVersion());
  // getIndexes shows nothing of the listening store.
  if (endpoint != "getIndexes") Add(hash, ListeningStore::Open().Version());
  std::vector<std::pair<std::string, std::string>> params;
  for (const auto& param : call.params())
    if (!IsCredential(param.first)) params.push_back(param);
  // The first of a repeated parameter is the one read: keep their order.
  std::stable_sort(params.begin(), params.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : params) {
    Add(hash, name);
    Add(hash, value);
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&hash, sizeof digest, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string name;
  for (uint8_t byte : digest) {
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name;
}

std::optional<std::string> FindKeptAnswer(const std::string& name) {
  int folder = OpenFolder();
  if (folder < 0) return std::nullopt;
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folder, name.c_str(), O_RDONLY, tunora_host::OwnerRule::Own());
  close(folder);
  std::string answer;
  if (!file || file.status().st_size <= 0 || !tunora_host::ReadAll(file.fd(), answer, kMaxAnswer) ||
      answer.empty())
    return std::nullopt;
  // Marks it as used now: the least recently used go first.
  futimens(file.fd(), nullptr);
  return answer;
}

void KeepAnswer(const std::string& name, const std::string& answer) {
  if (answer.empty() || answer.size() > kMaxAnswer) return;
  int folder = OpenFolder();
  if (folder < 0) return;
  {
    tunora_host::FileReplacement replacement(folder, name, 0600);
    if (replacement.ok() && tunora_host::WriteAll(replacement.fd(), answer) && replacement.Commit())
      TrimKeptFiles(folder, kMaxEntries, kMaxBytes);
  }
  close(folder);
}

bool MatchesETag(const std::string& ifNoneMatch, const std::string& etag) {
  // A list of tags, each maybe weak (W/): a 304 needs only a weak match.
  if (ifNoneMatch.find_first_not_of(" ") != std::string::npos &&
      ifNoneMatch.substr(ifNoneMatch.find_first_not_of(" "), 1) == "*")
    return true;
  size_t at = 0;
  while ((at = ifNoneMatch.find(etag, at)) != std::string::npos) {
    size_t end = at + etag.size();
    bool starts = at == 0 || ifNoneMatch[at - 1] == ' ' || ifNoneMatch[at - 1] == ',' ||
                  (at >= 2 && ifNoneMatch.compare(at - 2, 2, "W/") == 0);
    bool ends = end == ifNoneMatch.size() || ifNoneMatch[end] == ',' || ifNoneMatch[end] == ' ';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

}  // namespace tunora_web
