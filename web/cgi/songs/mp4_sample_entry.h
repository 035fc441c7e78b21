// The codec of an MP4 file's sound track, from its sample description
// (moov/trak/mdia/minf/stbl/stsd), which is all that tells AAC from Apple
// Lossless in a file both name .m4a.
#ifndef TUNORA_WEB_MP4_SAMPLE_ENTRY_H
#define TUNORA_WEB_MP4_SAMPLE_ENTRY_H

namespace tunora_web {

enum class Mp4AudioCodec { kNone, kAac, kAlac, kOther };

// The first sound track's codec in the open MP4 file fd, read with pread;
// kNone when the file holds no sample description that can be read.
Mp4AudioCodec Mp4AudioSampleEntry(int fd);

}  // namespace tunora_web

#endif
