/*
 * Makes MP3 files on demand and hands out their path, byte length and frame count. The audio comes
 * from lame fed with generated PCM, from frames written directly, or from the start of a longer
 * file. Each request goes through Remembered, which keeps one result per name for the life of the
 * process, and on a miss through Cached, which reuses a finished file on disk or makes it. Makers
 * return an empty string for success and a message otherwise; a failure is remembered too and is
 * not tried again in the same process.
 */
#include "mp3_bench_files.h"

#include <fcntl.h>
#include <math.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tunora_iphone.h"

extern char** environ;

namespace mp3_bench {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kSamplesPerFrame = 1152;

int64_t FramesFor(int seconds) {
  // Rounds up, so the frames cover at least the time asked for: 180 s is 7,938,000 samples, or
  // 6,890.6 frames, which gives 6,891.
  return (int64_t{seconds} * kSampleRate + kSamplesPerFrame - 1) / kSamplesPerFrame;
}

std::string CachePath(const std::string& name) {
  const std::string folder = TUNORA_BENCH_CACHE;
  // The result is ignored because the folder usually exists already; if it cannot be made, writing
  // the file fails and reports it.
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

int64_t LengthOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Frames as the exported parser finds them, each stepped over whole.
int64_t CountFrames(const std::string& path) {
  auto reader = std::make_unique<MP3_READER>();  // zero-filled
  reader->file = fopen64(path.c_str(), "rb");
  if (reader->file == nullptr) return 0;
  reader->fileLength = LengthOf(path);
  MPEG_HEADER header{};
  int64_t frames = 0;
  for (int64_t at = 0; at < reader->fileLength - 10; ++at) {
    if (ParseMPEG(reader.get(), &at, &header) == TUNORA_MPEG_HEADER_NONE) continue;
    ++frames;
    // The loop's own increment adds the last byte: a 417-byte frame at 0 sets at to 416, and the
    // next search starts at 417.
    at = header.headerOffset + header.frameLength - 1;
  }
  fclose(reader->file);
  return frames;
}

// A file made by make into a temporary name and renamed when complete, so
// an interrupted run leaves no half file in the cache.
Mp3File Cached(const std::string& name, const std::function<std::string(const std::string&)>& make) {
  Mp3File file;
  file.path = CachePath(name);
  // LengthOf gives -1 for a missing file, so a missing and an empty file are both made anew.
  if (LengthOf(file.path) <= 0) {
    const std::string partial = file.path + ".partial";
    file.error = make(partial);
    if (file.error.empty() && rename(partial.c_str(), file.path.c_str()) != 0)
      file.error = "cannot rename " + partial;
    if (!file.error.empty()) {
      unlink(partial.c_str());
      file.path.clear();
      return file;
    }
  }
  file.length = LengthOf(file.path);
  // Counted in every process, also for a file found on disk, since only the audio itself is
  // cached.
  file.frames = CountFrames(file.path);
  ReadThrough(file.path);
  return file;
}

// Writes seconds of 16-bit stereo PCM to out.
bool WritePcm(FILE* out, int seconds) {
  std::vector<int16_t> block(2 * 4096);
  // A fixed seed makes the samples the same each time the file is built.
  uint32_t noise = 12345;
  const int64_t total = int64_t{seconds} * kSampleRate;
  for (int64_t i = 0; i < total;) {
    size_t n = 0;
    // n counts single values and i counts left and right pairs, hence the different steps.
    for (; n < block.size() && i < total; n += 2, ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double loudness = 0.5 + 0.5 * sin(2 * M_PI * 0.7 * t);
      for (int c = 0; c < 2; ++c) {
        noise = noise * 1103515245u + 12345u;
        // Fifteen bits of the generator are scaled to the range from -1 to just under 1.
        const double hiss = (static_cast<int>((noise >> 16) & 0x7FFF) - 16384) / 16384.0;
        const double tone = sin(2 * M_PI * (220.0 * (c + 1) + 50.0 * sin(t)) * t);
        // The peak is 30000 * (0.6 + 0.25) = 25500, which fits 16 bits without clipping.
        block[n + c] = static_cast<int16_t>(30000 * loudness * (0.6 * tone + 0.25 * hiss * loudness));
      }
    }
    if (fwrite(block.data(), sizeof block[0], n, out) != n) return false;
  }
  return true;
}

// lame reading raw PCM from a pipe.
std::string Encode(const std::string& to, int seconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  // If lame inherited the write end, its own copy would keep the pipe open and its input would
  // never end.
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its note on raw input
  const char* argv[] = {"lame",     "--quiet",         "-r", "-s",  "44.1", "--bitwidth", "16",
                        "--signed", "--little-endian", "-b", "128", "-",    to.c_str(),   nullptr};
  pid_t child;
  const int failed = posix_spawnp(&child, "lame", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (failed != 0) {
    close(pipeEnds[1]);
    return "lame is not on PATH";
  }
  FILE* pcm = fdopen(pipeEnds[1], "wb");
  const bool written = pcm != nullptr && WritePcm(pcm, seconds);
  // Closing flushes the last samples and ends lame's input. It must come before waitpid, or each
  // process would wait for the other.
  if (pcm != nullptr) fclose(pcm);
  int status = 0;
  waitpid(child, &status, 0);
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "lame failed";
  return "";
}

std::string WriteSynthetic(const std::string& to, int64_t frames) {
  FILE* file = fopen(to.c_str(), "wb");
  if (file == nullptr) return "cannot write " + to;
  std::vector<unsigned char> frame(418);
  uint32_t noise = 1;
  int64_t remainder = 0;
  for (int64_t i = 0; i < frames; ++i) {
    // A frame's exact size is 18,432,000 / 44,100 bytes, which is 417 with 42,300 left over. The
    // remainder is carried along: the first frame reaches 42,300 and has 417 bytes, the second
    // reaches 84,600, gets the extra byte and leaves 40,500.
    remainder += 144 * 128000 % kSampleRate;
    const bool padded = remainder >= kSampleRate;
    if (padded) remainder -= kSampleRate;
    const size_t size = padded ? 418 : 417;
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    // 0x92 is 0x90 with the padding bit set. It must agree with size, because a parser works out
    // the next frame's position from it.
    frame[2] = padded ? 0x92 : 0x90;
    frame[3] = 0x64;
    for (size_t b = 4; b < size; ++b) {
      noise = noise * 1664525u + 1013904223u;
      frame[b] = static_cast<unsigned char>(noise >> 24);
    }
    fwrite(frame.data(), 1, size, file);
  }
  return fclose(file) == 0 ? "" : "cannot write " + to;
}

std::string CopyPrefix(const std::string& from, const std::string& to, int64_t length) {
  FILE* in = fopen(from.c_str(), "rb");
  FILE* out = fopen(to.c_str(), "wb");
  std::vector<char> buffer(1 << 16);
  int64_t left = length;
  while (in != nullptr && out != nullptr && left > 0) {
    const size_t got = fread(buffer.data(), 1, std::min<int64_t>(left, buffer.size()), in);
    if (got == 0 || fwrite(buffer.data(), 1, got, out) != got) break;
    left -= static_cast<int64_t>(got);
  }
  if (in != nullptr) fclose(in);
  if (out != nullptr && fclose(out) != 0) left = -1;
  // left is zero only when every byte was copied and the output closed cleanly. A source that is
  // too short leaves a positive rest, and a negative length fails as well.
  return left == 0 ? "" : "cannot copy " + from;
}

const Mp3File& Remembered(const std::string& name,
                          const std::function<std::string(const std::string&)>& make) {
  // Elements of a std::map do not move, so the references handed out stay valid while other files
  // are added.
  static std::map<std::string, Mp3File> files;
  auto found = files.find(name);
  if (found == files.end()) found = files.emplace(name, Cached(name, make)).first;
  return found->second;
}

}  // namespace

int64_t ReadThrough(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  // The 16 KiB buffer sets the read size of the plain loop that the benchmarks compare against.
  static unsigned char buffer[16384];
  int64_t total = 0;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) total += static_cast<int64_t>(got);
  fclose(file);
  return total;
}

const Mp3File& LameFile(int seconds) {
  return Remembered("lame-128k-" + std::to_string(seconds) + "s.mp3",
                    [seconds](const std::string& to) { return Encode(to, seconds); });
}

const Mp3File& SyntheticFile(int seconds) {
  const int64_t frames = FramesFor(seconds);
  return Remembered("synthetic-128k-" + std::to_string(seconds) + "s.mp3",
                    [frames](const std::string& to) { return WriteSynthetic(to, frames); });
}

const Mp3File& Prefix(const Mp3File& whole, int seconds) {
  const int64_t frames = FramesFor(seconds);
  // The source's file name is part of the new one, as in "lame-128k-3600s.mp3.first-900s", so
  // prefixes of different files do not collide.
  const std::string name =
      whole.path.substr(whole.path.rfind('/') + 1) + ".first-" + std::to_string(seconds) + "s";
  return Remembered(name, [&whole, frames](const std::string& to) -> std::string {
    // A source that could not be made passes its own error on. Capturing whole by reference is
    // enough, because the maker runs, if at all, before Prefix returns.
    if (whole.path.empty()) return whole.error;
    return CopyPrefix(whole.path, to, GetSeekOffset(whole.path.c_str(), static_cast<int32_t>(frames)));
  });
}

}  // namespace mp3_bench
