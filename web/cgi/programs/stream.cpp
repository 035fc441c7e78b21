// GET stream.cgi?id=ID[&t=SECONDS][&br=KBPS[&estimate=1]]: one song's
// bytes, for the session's user, with byte ranges; with t, from the frame
// boundary the library's seek offset gives for that playing time. With br
// below the song's own bit rate (the page's data saver), the song
// re-encoded at br from there instead, without ranges.
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "tunora_iphone.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/byte_range.h"
#include "web/cgi/songs/seek_frames.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/transcode.h"
#include "web/cgi/songs/transcode_slots.h"

namespace tunora_web {
namespace {

// Seconds as the page's seek bar sends them: a plain decimal, a day at most.
double ParseSeconds(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 16;
  for (char c : text) digits = digits && ((c >= '0' && c <= '9') || c == '.');
  char* end = nullptr;
  double seconds = digits ? strtod(text.c_str(), &end) : -1;
  if (!digits || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
    throw HttpError(400, "The time is a number of seconds.");
  return seconds;
}

void SendBytes(int fd, int64_t first, int64_t last) {
  std::vector<char> buffer(64 * 1024);
  for (int64_t at = first; at <= last;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(buffer.size(), last - at + 1));
    ssize_t got = pread(fd, buffer.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("the song's file ended early");
    if (!WriteBody(buffer.data(), static_cast<size_t>(got))) return;  // the player went away
    at += got;
  }
  FlushAnswer();
}

// The song from start re-encoded at kbps, as it is made. The header block
// waits for the first chunk, so a song that does not decode still gets an
// error answer. With estimate, a Content-Length from the playing time left
// and the bit rate, and exactly that many bytes: the encode cut there, or
// padded with zero bytes, which players skip as they skip any junk.
void StreamTranscoded(const Request& request, const SongFile& song, int64_t start, double seconds, int kbps,
                      const std::vector<std::string>& seekHeaders) {
  bool estimate = request.Param("estimate").value_or("0") == "1";
  double remaining = std::max(0.0, song.record().ulDuration - seconds);
  int64_t length = static_cast<int64_t>(ceil(remaining * kbps * 125));
  auto writeHeaders = [&] {
    WriteHeader("Status: " + StatusText(200));
    WriteHeader("Content-Type: audio/mpeg");
    WriteHeader("Cache-Control: no-store");
    WriteHeader("Accept-Ranges: none");
    if (estimate) WriteHeader("Content-Length: " + std::to_string(length));
    WriteHeader("X-Tunora-Transcoded-Kbps: " + std::to_string(kbps));
    for (const std::string& line : seekHeaders) WriteHeader(line);
    EndHeaders();
  };
  if (IsHead(request)) {
    writeHeaders();
    return;
  }
  TranscodeSlot slot;
  int64_t sent = 0;
  TranscodeResult result =
      TranscodeToMp3(song.fd(), start, kbps, [&](const unsigned char* data, size_t size) {
        if (!AnswerStarted()) writeHeaders();
        if (estimate)
          size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), length - sent));
        if (size > 0 && !WriteBody(reinterpret_cast<const char*>(data), size)) return false;
        sent += static_cast<int64_t>(size);
        return !estimate || sent < length;
      });
  if (result.outcome == TranscodeOutcome::kUndecodable && !AnswerStarted())
    throw HttpError(400, "This song cannot be re-encoded.");
  if (result.outcome == TranscodeOutcome::kDone && estimate) {
    std::vector<char> zeros(4096, '\0');
    while (sent < length) {
      size_t size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(zeros.size()), length - sent));
      if (!WriteBody(zeros.data(), size)) return;
      sent += static_cast<int64_t>(size);
    }
  }
  FlushAnswer();
}

void Stream(const Request& request) {
  RequireReadMethod(request);
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string id = request.RequiredParam("id");
  std::optional<std::string> time = request.Param("t");
  double seconds = time ? ParseSeconds(*time) : 0;
  int kbps = request.Param("br") ? NumberParam(request, "br", 0, kMinTranscodeKbps, kMaxTranscodeKbps) : 0;
  SongFile song = OpenPlayableSong(user.name, id);
  // The library's seek reads the file that was checked, through its descriptor.
  std::string path = song.DescriptorPath();
  int64_t size = song.size();

  std::vector<std::string> headers = {"Accept-Ranges: bytes"};
  int64_t start = 0;
  if (time) {
    int32_t frames = FramesForSeconds(path, seconds);
    if (frames < 0) throw HttpError(400, "This song cannot be played from a given time.");
    start = GetSeekOffset(path.c_str(), frames);
    if (start > size) start = size;
    headers.push_back("X-Tunora-Seek-Frames: " + std::to_string(frames));
    headers.push_back("X-Tunora-Start-Offset: " + std::to_string(start));
  }
  // A song of unknown bit rate is re-encoded too: the cap was asked for.
  uint32_t ownKbps = song.record().ulBitrate;
  if (kbps > 0 && (ownKbps == 0 || static_cast<uint32_t>(kbps) < ownKbps)) {
    headers.erase(headers.begin());
    StreamTranscoded(request, song, start, seconds, kbps, headers);
    return;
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
  WriteHeader("Cache-Control: no-store");
  WriteHeader("Content-Length: " + std::to_string(range.last - range.first + 1));
  if (status206 == 206)
    WriteHeader("Content-Range: bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                "/" + std::to_string(length));
  for (const std::string& line : headers) WriteHeader(line);
  EndHeaders();
  if (!IsHead(request)) SendBytes(song.fd(), start + range.first, start + range.last);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Stream, tunora_web::SavedRoot::kDrop); }
