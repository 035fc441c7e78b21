// The music application's per-user switches, answered from the users table.
#include "platform/music_library.h"
#include "platform_call.h"
#include "tunora_sim/error_codes.h"
#include "users_table.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;
using tunora_sim::detail::Database;
using tunora_sim::detail::UserRow;

namespace {

// Each way to fail records its own error code before the empty optional is returned: a null name,
// a name without a row, and an exception from the database. Callers therefore only test the row
// and record nothing more for these cases.
std::optional<UserRow> FindMusicUser(const char* userName) {
  if (userName == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return std::nullopt;
  }
  try {
    Database db(false);
    std::optional<UserRow> row = tunora_sim::detail::LoadUser(db, userName);
    if (!row) SIM_ERROR(tunora_sim::kErrUnknownUser);
    return row;
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return std::nullopt;
  }
}

}  // namespace

// An unknown user also gives 0, so the recorded error is what tells that case from a switch that
// is off.
extern "C" int IsPersonalLibEnabled(const char* userName) {
  if (auto fault = BeginCall(Call("IsPersonalLibEnabled").Text(userName))) return *fault;
  std::optional<UserRow> row = FindMusicUser(userName);
  return row && row->info.spec.personalLibrary ? 1 : 0;
}

// True when the user exists with a personal library folder that fits.
bool AudioFile::GetPersonalLibraryFolderPath(const char* userName, char* buffer, int size) {
  // A set fault becomes the bool answer: result 0 gives false, any other number true, and buffer
  // is left untouched.
  if (auto fault = BeginCall(Call("AudioFile::GetPersonalLibraryFolderPath").Text(userName).Number(size)))
    return *fault != 0;
  std::optional<UserRow> row = FindMusicUser(userName);
  if (!row) return false;
  // The user exists here, so a missing folder gets a different code from the unknown user
  // FindMusicUser records.
  if (row->info.spec.personalLibraryFolder.empty()) {
    SIM_ERROR(tunora_sim::kErrNotFound);
    return false;
  }
  if (!tunora_sim::detail::CopyOut(row->info.spec.personalLibraryFolder, buffer, size)) {
    SIM_ERROR(tunora_sim::kErrBufferTooSmall);
    return false;
  }
  return true;
}

// Nothing is loaded here, since GetUserPermission reads the users table on each call.
int AudioUsers::InitUserPermission() {
  if (auto fault = BeginCall(Call("AudioUsers::InitUserPermission"))) return *fault;
  return 0;
}

int AudioUsers::GetUserPermission(const std::string& userName) {
  if (auto fault = BeginCall(Call("AudioUsers::GetUserPermission").Text(userName))) return *fault;
  std::optional<UserRow> row = FindMusicUser(userName.c_str());
  return row && row->info.spec.musicPermission ? 1 : 0;
}
