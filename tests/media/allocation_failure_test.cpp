// Every allocation of the library's own code fails once, in turn: the calls
// must report it, hand over what they promise and leak nothing (the
// sanitizer build checks the leaks at exit).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "failing_alloc.h"
#include "media/playlist_records.h"
#include "media_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_test::TakeLogLines;
using tunora_test::Titles;

class AllocationFailureTest : public tunora_test::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    tunora_sim::AddStation("favorite", R"({"url": "http://fav/0", "name": "Fav zero"})");
    tunora_sim::TakeCalls();
  }
};

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// True when part is whole with some elements left out.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& item : part) {
    at = std::find(at, whole.end(), item);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

// What one run of a list call gave: its result, the titles of the list it
// handed over and the lines it logged.
struct ListRun {
  int result;
  std::vector<std::string> titles;
  std::vector<std::string> lines;
};

// Runs call with each of its allocations failing in turn, then with none;
// check sees every run, the list already released.
void ForEachFailingListCall(const std::function<int(_PLAYLIST_REC**)>& call,
                            const std::function<void(const ListRun& run, bool failed)>& check) {
  _PLAYLIST_REC* list = nullptr;
  int result = 0;
  tunora_test::ForEachAllocationFailure(
      [&] {
        list = nullptr;
        result = call(&list);
      },
      [&](bool failed) {
        ListRun run{result, Titles(list), TakeLogLines()};
        tunora::FreeRecordList(list);
        check(run, failed);
      });
}

TEST_F(AllocationFailureTest, LocalIdList) {
  const char* ids = "12, 7, 99, 12";
  const std::vector<std::string> full = {"Twelve", "Seven", "", "Twelve"};
  bool sawIndexFallback = false;
  ForEachFailingListCall(
      [&](_PLAYLIST_REC** list) { return GetMediaListFromLocalIDList("actual_shared", "alice", ids, list); },
      [&](const ListRun& run, bool failed) {
        size_t calls = tunora_sim::TakeCalls().size();
        if (!failed) {
          EXPECT_EQ(run.result, 1);
          EXPECT_EQ(run.titles, full);
          EXPECT_TRUE(sawIndexFallback);
        } else if (run.result == 1) {
          // Without its index the call walks the lookup list: same records.
          EXPECT_EQ(run.titles, full);
          EXPECT_TRUE(run.lines.empty());
          sawIndexFallback = true;
        } else if (run.titles.empty() && run.lines.empty()) {
          // The private copy of the list: no message, no database query.
          EXPECT_EQ(calls, 1u);
        } else {
          EXPECT_TRUE(IsPrefix(run.titles, full));
          EXPECT_EQ(run.lines, std::vector<std::string>{"tunora_iphone:N Failed to calloc."});
        }
      });
}

TEST_F(AllocationFailureTest, MixedIdList) {
  const char* ids = "12, inetradio_favorite 0, PersonalLibrary_5, 7, PersonalLibrary_12, foo";
  const std::vector<std::string> full = {"Twelve", "Fav zero", "Five", "Seven", "Alice's twelve"};
  std::vector<std::string> failedLines;
  ForEachFailingListCall(
      [&](_PLAYLIST_REC** list) { return GetMediaListFromMixedIDList("alice", ids, list); },
      [&](const ListRun& run, bool failed) {
        if (!failed) {
          EXPECT_EQ(run.result, 1);
          EXPECT_EQ(run.titles, full);
        } else if (run.result == 1) {
          // A radio id that could not be copied is left out, nothing else.
          EXPECT_TRUE(IsSubsequence(run.titles, full)) << ::testing::PrintToString(run.titles);
        } else {
          // A failed song lookup hands nothing over; a failed record keeps
          // the records appended before it.
          EXPECT_TRUE(IsPrefix(run.titles, full)) << ::testing::PrintToString(run.titles);
          ASSERT_FALSE(run.lines.empty());
          failedLines.push_back(run.lines.back());
          if (run.lines.back() != "tunora_iphone:N Failed to calloc.") {
            EXPECT_TRUE(run.titles.empty()) << run.lines.back();
          }
        }
      });
  // Each way of failing was met at least once.
  for (const char* line :
       {"tunora_iphone:N get shared local media list failed.",
        "tunora_iphone:N get personal local media list failed.", "tunora_iphone:N Failed to calloc."})
    EXPECT_NE(std::find(failedLines.begin(), failedLines.end(), line), failedLines.end()) << line;
}

}  // namespace
