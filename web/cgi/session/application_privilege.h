// The music application's privilege, asked as the library's session check
// asks it.
#ifndef TUNORA_WEB_APPLICATION_PRIVILEGE_H
#define TUNORA_WEB_APPLICATION_PRIVILEGE_H

#include <string>

namespace tunora_web {

constexpr char kApplicationPrivilege[] = "VANO.XWS.Tunora.Application";
// The check asks for the privilege from anywhere, not from one address.
constexpr char kAnyAddress[] = "0.0.0.0";

bool HoldsApplicationPrivilege(const std::string& user);

}  // namespace tunora_web

#endif
