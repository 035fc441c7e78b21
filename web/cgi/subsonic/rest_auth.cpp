#include "web/cgi/subsonic/rest_auth.h"

#include "web/cgi/accounts/app_credentials.h"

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
  std::string client = call.Param("c").value_or("");
  CredentialCheck check;
  switch (mechanism) {
    case RestMechanism::kPassword:
      check = CheckAppPassword(*call.Param("u"), *call.Param("p"), client);
      break;
    case RestMechanism::kToken:
      check = CheckAppToken(*call.Param("u"), *call.Param("t"), *call.Param("s"), client);
      break;
    case RestMechanism::kApiKey:
      check = CheckApiKey(*call.Param("apiKey"), client);
      break;
  }
  switch (check.verdict) {
    case CredentialVerdict::kAccepted:
      return check.user;
    case CredentialVerdict::kWrong:
      if (mechanism == RestMechanism::kApiKey)
        throw RestError(kRestInvalidApiKey, "The apiKey is not valid.");
      throw RestError(kRestWrongCredentials, "Wrong user name or app password.");
    case CredentialVerdict::kThrottled:
      // The protocol has no code of its own for this: the apps show the message.
      throw RestError(kRestWrongCredentials, "Too many failed attempts: try again in " +
                                                 std::to_string(check.retryAfterSeconds) + " seconds.");
    case CredentialVerdict::kUnavailable:
      break;
  }
  throw RestError(kRestGeneric, "The music server cannot check credentials just now.");
}

}  // namespace tunora_web
