#include "platform_call.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "database.h"
#include "state_files.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {
namespace {

std::mutex g_journalMutex;
std::vector<std::string> g_journal;
// Off until a test first takes the calls: a serving process never does, and
// its journal would grow with every request it serves.
std::atomic<bool> g_journalOn{false};

}  // namespace

std::vector<std::string> TakeCalls() {
  g_journalOn = true;
  std::lock_guard<std::mutex> hold(g_journalMutex);
  std::vector<std::string> calls;
  calls.swap(g_journal);
  return calls;
}

namespace detail {

void JournalCall(const Call& call) {
  if (!g_journalOn) return;
  try {
    std::lock_guard<std::mutex> hold(g_journalMutex);
    g_journal.push_back(call.line());
  } catch (...) {
    // The journal is for tests; running out of memory must not fail the call.
  }
}

namespace {

// Records the fault's error code, if any, and gives its result.
std::optional<int> FaultResult(const std::optional<Fault>& fault) {
  if (!fault) return std::nullopt;
  if (fault->errorCode != 0) SIM_ERROR(fault->errorCode);
  return fault->result;
}

}  // namespace

std::optional<int> BeginCall(const Call& call) {
  JournalCall(call);
  Fault found;
  try {
    if (LookUpFault(call.name(), found) == Answer::kFound) return FaultResult(found);
  } catch (const std::exception&) {
    // A line that is no fault (its numbers unreadable) arms nothing.
  }
  return std::nullopt;
}

}  // namespace detail
}  // namespace tunora_sim
