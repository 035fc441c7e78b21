// The queue kept for every device: saved on the page (listening.cgi) or by
// an app (savePlayQueue), picked up by the other, per user.
#include <gtest/gtest.h>

#include <string>

#include "web_appliance.h"

namespace tunora_test {
namespace {

class PlayQueues : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    if (IsSkipped()) return;
    for (const char* user : {"alice", "bob"}) ApiCall(user, "savePlayQueue", "");
  }
  static Json::Value ApiCall(const std::string& user, const std::string& endpoint, const std::string& query) {
    CgiAnswer answer = Rest(user, endpoint, "f=json" + (query.empty() ? "" : "&" + query));
    EXPECT_EQ(answer.status, 200) << answer.body << answer.errors;
    return ParseJson(answer.body)["subsonic-response"];
  }
  static int ErrorOf(const Json::Value& answer) {
    return answer["status"] == "ok" ? -1 : answer["error"]["code"].asInt();
  }
  static CgiAnswer PageSave(const std::string& user, const std::string& body) {
    return Post("listening.cgi", body, CookieOf(user));
  }
  static Json::Value PageQueue(const std::string& user) {
    CgiAnswer answer = Get("listening.cgi", "queue=1", CookieOf(user));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return ParseJson(answer.body);
  }
  static std::vector<std::string> EntryIds(const Json::Value& queue) {
    std::vector<std::string> ids;
    for (const Json::Value& entry : queue["entry"]) ids.push_back(entry["id"].asString());
    return ids;
  }
};

TEST_F(PlayQueues, TheQueueOfThePageIsTheAppsAndTheOtherWayRound) {
  CgiAnswer saved = PageSave(
      "alice", "queue=2_VANOSPTR_PersonalLibrary_1_VANOSPTR_1&current=PersonalLibrary_1&position=61500");
  ASSERT_EQ(saved.status, 200) << saved.body;
  Json::Value queue = ApiCall("alice", "getPlayQueue", "")["playQueue"];
  EXPECT_EQ(EntryIds(queue), (std::vector<std::string>{"2", "PersonalLibrary_1", "1"}));
  EXPECT_EQ(queue["current"], "PersonalLibrary_1");
  EXPECT_EQ(queue["position"].asInt64(), 61500);
  EXPECT_EQ(queue["username"], "alice");
  EXPECT_EQ(queue["changedBy"], "Tunora web page");
  EXPECT_FALSE(queue["changed"].asString().empty());
  // Another user has none.
  EXPECT_FALSE(ApiCall("bob", "getPlayQueue", "").isMember("playQueue"));
  EXPECT_EQ(PageQueue("bob")["changed"].asInt64(), 0);

  ASSERT_EQ(ErrorOf(ApiCall("alice", "savePlayQueue", "id=1&id=2&current=2&position=1000")), -1);
  Json::Value page = PageQueue("alice");
  EXPECT_EQ(page["ids"][0], "1");
  EXPECT_EQ(page["ids"][1], "2");
  EXPECT_EQ(page["ids"].size(), 2u);
  EXPECT_EQ(page["current"], "2");
  EXPECT_EQ(page["position"].asInt64(), 1000);
  EXPECT_EQ(page["changedBy"], "test");  // the app's "c"
  EXPECT_GT(page["changed"].asInt64(), 0);

  // A call without ids clears it, for both.
  ASSERT_EQ(ErrorOf(ApiCall("alice", "savePlayQueue", "")), -1);
  EXPECT_FALSE(ApiCall("alice", "getPlayQueue", "").isMember("playQueue"));
  EXPECT_EQ(PageQueue("alice")["ids"].size(), 0u);
}

TEST_F(PlayQueues, AQueueThatCannotBeKeptIsRefusedAndTheSavedOneStays) {
  ASSERT_EQ(ErrorOf(ApiCall("alice", "savePlayQueue", "id=1&current=1")), -1);
  std::string many;
  for (int i = 0; i < 501; ++i) many += "id=1&";
  const struct {
    const char* user;
    const char* query;
    int code;
  } refused[] = {
      {"alice", "id=1&id=2", 10},                                     // no current song
      {"alice", "id=1&current=2", 0},                                 // current not in the queue
      {"alice", "id=1&current=1&position=-5", 0},                     // a position before the start
      {"alice", "id=999999&current=999999", 70},                      // no such song
      {"alice", "id=ar-41&current=ar-41", 70},                        // an artist, not a song
      {"bob", "id=PersonalLibrary_1&current=PersonalLibrary_1", 70},  // not bob's to see
  };
  for (const auto& refusal : refused)
    EXPECT_EQ(ErrorOf(ApiCall(refusal.user, "savePlayQueue", refusal.query)), refusal.code) << refusal.query;
  EXPECT_EQ(ErrorOf(ApiCall("alice", "savePlayQueue", many + "current=1")), 0);
  for (const char* body : {"queue=1_VANOSPTR_2&current=3", "queue=1&current=1&position=x",
                           "queue=st-61_VANOSPTR_1&current=1", "queue=1"})
    EXPECT_EQ(PageSave("alice", body).status, 400) << body;
  EXPECT_EQ(EntryIds(ApiCall("alice", "getPlayQueue", "")["playQueue"]), (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace tunora_test
