#include "web/cgi/subsonic/rest_auth.h"

namespace tunora_web {

RestMechanism MechanismOf(const RestCall& call) {
  bool user = call.Param("u").has_value(), key = call.Param("apiKey").has_value();
  if (key && user) throw RestError(kRestConflictingMechanisms, "Give an apiKey or a user name, not both.");
  if (key) {
    if (call.Param("p") || call.Param("t") || call.Param("s"))
      throw RestError(kRestConflictingMechanisms, "An apiKey goes alone.");
    call.Required("apiKey");
    return RestMechanism::kApiKey;
  }
  call.Required("u");
  bool password = call.Param("p").has_value(),
       token = call.Param("t").has_value() || call.Param("s").has_value();
  if (password && token) throw RestError(kRestConflictingMechanisms, "Give a password or a token, not both.");
  if (password) {
    call.Required("p");
    return RestMechanism::kPassword;
  }
  call.Required("t");
  call.Required("s");
  return RestMechanism::kToken;
}

std::string AuthenticateRestCall(const RestCall& call) {
  RestMechanism mechanism = MechanismOf(call);
  // App passwords are checked by the accounts' store, which is not in yet.
  if (mechanism == RestMechanism::kApiKey) throw RestError(kRestInvalidApiKey, "The apiKey is not valid.");
  throw RestError(kRestWrongCredentials, "Wrong user name or password.");
}

}  // namespace tunora_web
