// The protocol this server speaks and its name in every answer.
#ifndef TUNORA_WEB_REST_VERSION_H
#define TUNORA_WEB_REST_VERSION_H

#include <optional>
#include <string>

namespace tunora_web {

constexpr char kRestApiVersion[] = "1.16.1";
constexpr char kRestServerType[] = "tunora";
constexpr char kRestServerVersion[] = "1.0.0";

// The client's "v" against ours: error 30 when it is newer (the server
// must upgrade), 20 when its major version is older, 10 when malformed. A
// call without v is taken as ours.
void CheckRestVersion(const std::optional<std::string>& version);

}  // namespace tunora_web

#endif
