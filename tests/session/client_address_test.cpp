/*
 * Drives GetClientAddress through a table of header combinations and compares its result and the
 * buffer after each call. The expected rows rank HTTP_X_FORWARDED_FOR first, then HTTP_CLIENT_IP,
 * then REMOTE_ADDR; a variable that is set but empty still wins over the later ones. The variables
 * live in the process environment, so they are set or removed again for each case and dropped at
 * the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/session_store.h"
#include "session_fixture.h"

namespace {

using session_test::SetVariable;

struct AddressCase {
  const char* label;
  const char* forwardedFor;  // null: not set
  const char* clientIp;
  const char* remoteAddr;
  int result;
  const char* address;  // what the buffer holds afterwards
};

// Stands before kCases because the table keeps a pointer into this string.
const std::string kAddress40(40, '7');

const AddressCase kCases[] = {
    {"first of a forwarded list", "198.51.100.4, 10.0.0.1", "203.0.113.9", "10.9.9.9", 0, "198.51.100.4"},
    {"forwarded list starting with a comma", ",198.51.100.4", nullptr, "10.9.9.9", 0, ""},
    {"forwarded set but empty wins", "", nullptr, "10.9.9.9", 0, ""},
    {"forwarded taken as it is", "2001:db8::1", nullptr, nullptr, 0, "2001:db8::1"},
    {"client ip before remote", nullptr, "203.0.113.9", "10.9.9.9", 0, "203.0.113.9"},
    {"remote alone", nullptr, nullptr, "10.9.9.9", 0, "10.9.9.9"},
    {"long address cut to 31", nullptr, nullptr, kAddress40.c_str(), 0, "7777777777777777777777777777777"},
    {"none set", nullptr, nullptr, nullptr, -1, "untouched"},
};

TEST(ClientAddress, FollowsTheVariablesInOrder) {
  for (const AddressCase& c : kCases) {
    SetVariable("HTTP_X_FORWARDED_FOR", c.forwardedFor);
    SetVariable("HTTP_CLIENT_IP", c.clientIp);
    SetVariable("REMOTE_ADDR", c.remoteAddr);
    // Room for 31 characters and the terminator.
    char buffer[32] = "untouched";
    EXPECT_EQ(tunora::GetClientAddress(buffer), c.result) << c.label;
    EXPECT_STREQ(buffer, c.address) << c.label;
  }
  for (const char* name : {"HTTP_X_FORWARDED_FOR", "HTTP_CLIENT_IP", "REMOTE_ADDR"}) unsetenv(name);
}

}  // namespace
