// The names this server answers to. A page of another site whose name has
// been pointed at this machine (DNS rebinding) sends its own name as Host
// and as Origin, so the same-origin check alone would let it in.
#ifndef TUNORA_WEB_HOST_CHECK_H
#define TUNORA_WEB_HOST_CHECK_H

#include <string>

namespace tunora_web {

// Names the environment variable with further names of the server,
// separated by commas, set by the server's configuration.
constexpr char kServerNamesVariable[] = "TUNORA_SERVER_NAMES";

// Whether a Host header (name or address, with or without a port) names
// this server: any IP address literal, "localhost", the machine's own host
// name (also with ".local", as the network finds it by mDNS), or a name of
// kServerNamesVariable. Case and a final dot do not matter.
bool IsOwnHost(const std::string& host);

// 421 for a request whose Host names another server.
void RequireOwnHost();

}  // namespace tunora_web

#endif
