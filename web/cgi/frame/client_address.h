// Which address the library records for a request. lighttpd turns any
// client header into a CGI variable, "X_Forwarded_For" with underscores too,
// and the library takes the forwarded-for list first: a client could name
// any address it likes. So the program decides before the library runs.
#ifndef TUNORA_WEB_CLIENT_ADDRESS_H
#define TUNORA_WEB_CLIENT_ADDRESS_H

#include <string>

#include "web/cgi/frame/request_environment.h"

namespace tunora_web {

// Names the environment variable with the proxies trusted to report the
// client's address: addresses separated by commas, set by the server's
// configuration, never by a request.
constexpr char kTrustedProxiesVariable[] = "TUNORA_TRUSTED_PROXIES";

// Unless REMOTE_ADDR is a trusted proxy, clears HTTP_X_FORWARDED_FOR and
// HTTP_CLIENT_IP of the request's variables, so the library records the
// peer address. From a trusted proxy, keeps only the last forwarded-for
// entry, the one the proxy itself added (a client can send entries of its
// own in front of it), and clears HTTP_CLIENT_IP, which no proxy of ours
// sets.
void DecideClientAddress(Variables& variables);

// The address the library records, once the decided variables are the
// process environment.
std::string ClientAddress();

// Whether address is one of the comma-separated list (compared as
// addresses, so "::ffff:127.0.0.1" and "127.0.0.1" are not the same).
bool IsListedAddress(const std::string& address, const std::string& list);

}  // namespace tunora_web

#endif
