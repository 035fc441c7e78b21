// The fixed names and sizes of the mobile session store.
#ifndef TUNORA_SESSION_SESSION_CONSTANTS_H
#define TUNORA_SESSION_SESSION_CONSTANTS_H

#include <stddef.h>

namespace tunora {

// One line per session; every CGI process of the appliance shares it.
constexpr char kSessionFilePath[] = "/tmp/tunora_iphone.user";
// Only its advisory lock matters: nothing is ever written to it.
constexpr char kSessionLockPath[] = "/tmp/tunora_iphone.user.lock";

constexpr size_t kClientAddressSize = 32;   // at most 31 characters
constexpr size_t kSessionRecordSize = 748;  // at most 747 characters a line
constexpr size_t kSessionIdLength = 13;
constexpr size_t kSessionIdSize = kSessionIdLength + 1;

// The last argument the SDK's line append expects from us.
constexpr int kAddLineFlags = 512;

}  // namespace tunora

#endif
