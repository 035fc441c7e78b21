// The address of the client a CGI request comes from.
#ifndef TUNORA_SESSION_CLIENT_ADDRESS_H
#define TUNORA_SESSION_CLIENT_ADDRESS_H

namespace tunora {

// Fills buffer (kClientAddressSize bytes) from the CGI environment: the
// first entry of HTTP_X_FORWARDED_FOR, else HTTP_CLIENT_IP, else REMOTE_ADDR,
// cut to 31 characters and taken as it is. 0 when one of them is set, -1
// (buffer untouched) when none is.
int GetClientAddress(char* buffer);

}  // namespace tunora

#endif
