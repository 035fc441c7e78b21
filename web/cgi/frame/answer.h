// Writing the CGI answer on standard output: the header block, then a body.
//
// Everything goes through C stdio, the stream the library's own printf of
// the cookie line uses, so the lines land in the order they were written.
#ifndef TUNORA_WEB_ANSWER_H
#define TUNORA_WEB_ANSWER_H

#include <json/value.h>

#include <string>
#include <vector>

namespace tunora_web {

// "200 OK", "404 Not Found", ...
std::string StatusText(int status);

// One header line; the text must not hold a line break.
void WriteHeader(const std::string& line);

// The lines every answer carries (no type sniffing, no framing, no script,
// no referrer), then the blank line that ends the header block.
void EndHeaders();

// Whether any header line has gone out: past that, no error answer fits.
bool AnswerStarted();

// Status, content type, no caching, the extra lines, the blank line and the
// compact JSON body (none for a HEAD request).
void WriteJson(int status, const Json::Value& body, const std::vector<std::string>& headers = {});

// {"error": message} with the status.
void WriteError(int status, const std::string& message, const std::vector<std::string>& headers = {});

}  // namespace tunora_web

#endif
