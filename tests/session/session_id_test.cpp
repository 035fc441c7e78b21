#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "child_checks.h"
#include "session/login.h"
#include "session_fixture.h"

namespace {

constexpr char kAlphabet[] = ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Uniform draws need every character to come from equally many byte values.
TEST(SessionId, EveryCharacterIsEquallyLikely) {
  std::map<char, int> sources;

  for (int byte = 0; byte < 256; ++byte) {
    char letter = tunora::SessionIdChar(static_cast<unsigned char>(byte));
    if (letter != '\0') ++sources[letter];
  }
  ASSERT_EQ(sources.size(), strlen(kAlphabet));
  for (const auto& [letter, count] : sources) {
    EXPECT_NE(strchr(kAlphabet, letter), nullptr) << letter;
    EXPECT_EQ(count, sources.begin()->second) << letter;
  }
}

// Nothing a caller knows (user, address, the second) shapes an id.
TEST(SessionId, ThousandDrawsInOneSecondAreDistinct) {
  std::set<std::string> ids;
  for (int draw = 0; draw < 1000; ++draw) {
    char id[14];
    memset(id, 'x', sizeof id);
    ASSERT_TRUE(tunora::DrawSessionId(id));
    ASSERT_EQ(strlen(id), 13u);
    EXPECT_EQ(strspn(id, kAlphabet), 13u) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

class SessionIdLogin : public session_test::SessionTest {};

// The host's own generator keeps its sequence across a login.
TEST_F(SessionIdLogin, LeavesTheHostsRandomGeneratorAlone) {
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    srand(4711);
    int first = rand();
    srand(4711);
    std::string output = session_test::CaptureStdout([] { tunora::LoginAddUser("alice"); });
    check.True("session created", !session_test::CookieId(output).empty());
    check.Equal("rand() after the login", rand(), first);
  });
}

}  // namespace
