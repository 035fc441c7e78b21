// seek and frames: the MP3 exports on a file.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "host/mpeg_frame.h"
#include "host/regular_file.h"
#include "tools/commands.h"
#include "tools/library_exports.h"

namespace tunora_tool {
namespace {

// The regular file at path as a stream, or null with report failed: a FIFO
// or device is refused without waiting on it.
FILE* OpenMpegFile(const std::string& path, Report& report) {
  int fd = tunora_host::OpenRegularFile(path.c_str());
  if (fd == tunora_host::kNotRegularFile) {
    report.Fail(kExitFailed, "not a regular file: " + path);
    return nullptr;
  }
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (file == nullptr) {
    report.Fail(kExitFailed, "cannot open " + path + ": " + strerror(errno));
    if (fd >= 0) close(fd);
  }
  return file;
}

// Size of a leading ID3v2 tag with its header, read the way the seek offset
// reads it; 0 without a tag.
int64_t TagBytes(MP3_READER& reader, decltype(&GetByte) getByte) {
  if (reader.fileLength < 10 || getByte(&reader, 0) != 'I' || getByte(&reader, 1) != 'D' ||
      getByte(&reader, 2) != '3')
    return 0;
  int64_t size = 0;
  for (int64_t at = 6; at < 10; ++at) size = (size << 7) | getByte(&reader, at);
  return size + 10;
}

Json::Value FrameJson(const MPEG_HEADER& header) {
  Json::Value json{Json::objectValue};
  json["offset"] = static_cast<Json::Int64>(header.headerOffset);
  json["version"] = header.version;
  json["layer"] = header.layer;
  json["bitrate"] = header.bitrate;
  json["sampleRate"] = header.sampleRate;
  json["length"] = header.frameLength;
  json["padding"] = header.padding;
  json["channelMode"] = header.channelMode;
  json["crcProtected"] = header.crcProtected;
  return json;
}

std::string FrameLine(const MPEG_HEADER& header) {
  static const char* const kVersions[] = {"?", "1", "2", "2.5"};
  char line[160];
  snprintf(line, sizeof line, "  offset %10lld  MPEG-%-3s layer %d  %3d kbit/s  %5d Hz  %4d bytes",
           static_cast<long long>(header.headerOffset), kVersions[header.version & 3], header.layer,
           header.bitrate, header.sampleRate, header.frameLength);
  return line;
}

struct Walk {
  int64_t count = 0;
  int64_t rejected = 0;
  double seconds = 0;
  int64_t first = -1;
  int64_t end = 0;  // first byte after the last frame
};

// Every frame ParseMPEG finds: a valid frame is stepped over whole, a
// rejected sync byte by one byte, as the seek offset walks.
Walk WalkFrames(MP3_READER& reader, int64_t start, decltype(&ParseMPEG) parseMpeg, Report& report) {
  Walk walk;
  Json::Value frames{Json::arrayValue};
  MPEG_HEADER header{};
  int64_t position = start;
  while (position < reader.fileLength - 10) {
    if (parseMpeg(&reader, &position, &header) != TUNORA_MPEG_HEADER_FOUND) {
      if (position >= reader.fileLength - 10) break;  // no further sync
      ++walk.rejected;
      ++position;
      continue;
    }
    if (walk.first < 0) walk.first = header.headerOffset;
    ++walk.count;
    if (header.sampleRate > 0)
      walk.seconds += static_cast<double>(tunora_host::SamplesPerFrame(header)) / header.sampleRate;
    frames.append(FrameJson(header));
    report.Line(FrameLine(header));
    position = header.headerOffset + header.frameLength;
    walk.end = position;
  }
  report.json["frames"] = frames;
  return walk;
}

}  // namespace

Report RunSeek(const SeekArgs& args) {
  Report report;
  auto* getSeekOffset = TUNORA_FIND_EXPORT(GetSeekOffset, report);
  if (getSeekOffset == nullptr) return report;
  int64_t offset = getSeekOffset(args.file.c_str(), args.frames);
  report.json["file"] = args.file;
  report.json["frames"] = args.frames;
  // 0 is also the start of an untagged file; only a file that cannot be
  // read makes it a failure.
  if (offset == TUNORA_SEEK_FAILED) {
    FILE* file = OpenMpegFile(args.file, report);
    if (file == nullptr) {
      report.json["offset"] = Json::Value();
      return report;
    }
    fclose(file);
  }
  report.json["offset"] = static_cast<Json::Int64>(offset);
  report.Line("offset after " + std::to_string(args.frames) + " frames of " + args.file + ": " +
              std::to_string(offset));
  return report;
}

Report RunFrames(const FramesArgs& args) {
  Report report;
  auto* parseMpeg = TUNORA_FIND_EXPORT(ParseMPEG, report);
  if (parseMpeg == nullptr) return report;
  auto* getByte = TUNORA_FIND_EXPORT(GetByte, report);
  if (getByte == nullptr) return report;
  auto reader = std::make_unique<MP3_READER>();  // zero-filled
  reader->file = OpenMpegFile(args.file, report);
  if (reader->file == nullptr) return report;
  fseeko(reader->file, 0, SEEK_END);
  reader->fileLength = ftello(reader->file);
  int64_t tag = TagBytes(*reader, getByte);
  report.json["file"] = args.file;
  report.json["fileLength"] = static_cast<Json::Int64>(reader->fileLength);
  report.json["tagBytes"] = static_cast<Json::Int64>(tag);
  report.Line(args.file + ": " + std::to_string(reader->fileLength) + " bytes" +
              (tag > 0 ? ", ID3v2 tag of " + std::to_string(tag) + " bytes" : ""));
  Walk walk = WalkFrames(*reader, tag, parseMpeg, report);
  fclose(reader->file);

  report.json["count"] = static_cast<Json::Int64>(walk.count);
  report.json["rejectedSyncs"] = static_cast<Json::Int64>(walk.rejected);
  report.json["seconds"] = walk.seconds;
  char summary[200];
  snprintf(summary, sizeof summary,
           "%lld frames from offset %lld, the last ending at %lld; %.2f s of audio; %lld rejected syncs",
           static_cast<long long>(walk.count), static_cast<long long>(walk.first < 0 ? 0 : walk.first),
           static_cast<long long>(walk.end), walk.seconds, static_cast<long long>(walk.rejected));
  report.Line(summary);
  if (walk.count == 0) report.Fail(kExitFailed, "no MPEG audio frame found in " + args.file);
  return report;
}

}  // namespace tunora_tool
