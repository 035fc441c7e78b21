// GET stream.cgi?id=ID[&t=SECONDS]: one song's bytes, for the session's
// user, with byte ranges; with t, from the frame boundary the library's seek
// offset gives for that playing time.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/regular_file.h"
#include "tunora_iphone.h"
#include "web/cgi/answer.h"
#include "web/cgi/byte_range.h"
#include "web/cgi/http_error.h"
#include "web/cgi/media_lookup.h"
#include "web/cgi/program.h"
#include "web/cgi/seek_frames.h"
#include "web/cgi/session_check.h"

namespace tunora_web {
namespace {

// Seconds as the page's seek bar sends them: a plain decimal, a day at most.
double ParseSeconds(const std::string& text) {
  // strtod also takes signs, exponents, hexadecimal, "inf" and "nan"; letting through nothing but
  // digits and points keeps all of these out.
  bool digits = !text.empty() && text.size() <= 16;
  for (char c : text) digits = digits && ((c >= '0' && c <= '9') || c == '.');
  char* end = nullptr;
  double seconds = digits ? strtod(text.c_str(), &end) : -1;
  // A text that failed the filter leaves end null, so digits is tested before end is read. "1.2.3"
  // passes the filter, but strtod stops at the second point and the leftover text makes it a 400;
  // so does a lone ".".
  if (!digits || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
    throw HttpError(400, "The time is a number of seconds.");
  return seconds;
}

class OpenFile {
 public:
  // A FIFO among the songs must not hold the program up.
  explicit OpenFile(const char* path) : fd_(tunora_host::OpenRegularFile(path)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Both ends are inclusive, so last = first - 1 sends nothing. pread takes its position from at, so
// the descriptor's own offset plays no part.
void SendBytes(int fd, int64_t first, int64_t last) {
  static char buffer[64 * 1024];
  for (int64_t at = first; at <= last;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buffer, last - at + 1));
    ssize_t got = pread(fd, buffer, want, at);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file is now shorter than the size taken at opening; without this the loop
    // would never end.
    if (got <= 0) throw std::runtime_error("the song's file ended early");
    if (fwrite(buffer, 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got))
      return;  // the player went away
    at += got;
  }
  fflush(stdout);
}

void Stream(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::unique_ptr<_PLAYLIST_REC> song = ResolvePlayable(user.name, request.RequiredParam("id"));
  std::optional<std::string> time = request.Param("t");
  double seconds = time ? ParseSeconds(*time) : 0;

  // The path comes from the music library, never from the request.
  const char* path = song->szPath;
  OpenFile file(path);
  struct stat status;
  if (file.fd() < 0 || fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode))
    throw HttpError(404, "The song's file is missing.");
  int64_t size = status.st_size;

  std::vector<std::string> headers = {"Accept-Ranges: bytes"};
  int64_t start = 0;
  if (time) {
    int32_t frames = FramesForSeconds(path, seconds);
    if (frames < 0) throw HttpError(400, "This song cannot be played from a given time.");
    start = GetSeekOffset(path, frames);
    if (start > size) start = size;
    headers.push_back("X-Tunora-Seek-Frames: " + std::to_string(frames));
    headers.push_back("X-Tunora-Start-Offset: " + std::to_string(start));
  }
  int64_t length = size - start;
  ByteRange range = ParseByteRange(Request::Variable("HTTP_RANGE"), length);
  if (range.kind == ByteRange::kUnsatisfiable) {
    headers.push_back("Content-Range: bytes */" + std::to_string(length));
    throw HttpError(416, "The range lies beyond the end of the song.", headers);
  }
  int status206 = range.kind == ByteRange::kPart ? 206 : 200;
  WriteHeader("Status: " + StatusText(status206));
  WriteHeader("Content-Type: audio/mpeg");
  WriteHeader("Cache-Control: private, no-store");
  WriteHeader("Content-Length: " + std::to_string(range.last - range.first + 1));
  if (status206 == 206)
    WriteHeader("Content-Range: bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                "/" + std::to_string(length));
  for (const std::string& line : headers) WriteHeader(line);
  fputs("\r\n", stdout);
  SendBytes(file.fd(), start + range.first, start + range.last);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Stream); }
