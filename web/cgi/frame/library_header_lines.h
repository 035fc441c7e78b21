// Header lines a library prints itself: the library's login writes its
// "Set-Cookie:" line with printf on standard output, as a CGI program's
// header. In a worker standard output belongs to no request, and in a CGI
// program the frame's own lines would have to follow it. So the frame
// catches what is printed during the call and hands it on as header lines
// of the request's answer.
#ifndef TUNORA_WEB_LIBRARY_HEADER_LINES_H
#define TUNORA_WEB_LIBRARY_HEADER_LINES_H

#include <functional>
#include <string>
#include <vector>

namespace tunora_web {

// Runs call with standard output caught; the lines it printed that are
// header lines ("Name: value"), without their line ends. Throws
// std::runtime_error when standard output cannot be caught.
std::vector<std::string> HeaderLinesPrintedBy(const std::function<void()>& call);

}  // namespace tunora_web

#endif
