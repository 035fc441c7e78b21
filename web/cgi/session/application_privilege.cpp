#include "web/cgi/session/application_privilege.h"

#include "platform/system_sdk.h"

namespace tunora_web {

bool HoldsApplicationPrivilege(const std::string& user) {
  return VLIBAppPrivUserHas(user.c_str(), kApplicationPrivilege, kAnyAddress) == 1;
}

}  // namespace tunora_web
