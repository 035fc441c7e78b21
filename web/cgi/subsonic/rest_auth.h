// The credentials of a call: u with p (plain or "enc:" and hex) or with t
// and s (t = md5(app password + s)), or apiKey alone. Only app passwords
// count, never the appliance password.
#ifndef TUNORA_WEB_REST_AUTH_H
#define TUNORA_WEB_REST_AUTH_H

#include <string>

#include "web/cgi/subsonic/rest_call.h"

namespace tunora_web {

// Which mechanism the parameters use, checked for completeness and
// conflicts: 10 when none is whole, 43 for apiKey beside u.
enum class RestMechanism { kPassword, kToken, kApiKey };
RestMechanism MechanismOf(const RestCall& call);

// The user the credentials name; RestError 40 (or 44 for an apiKey) when
// they name none.
std::string AuthenticateRestCall(const RestCall& call);

}  // namespace tunora_web

#endif
