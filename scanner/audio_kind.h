// What kind of music a file holds, told by its first bytes rather than its
// name: a renamed file is read as what it is, and a file that only carries a
// music name is not read at all.
#ifndef TUNORA_SCANNER_AUDIO_KIND_H
#define TUNORA_SCANNER_AUDIO_KIND_H

namespace tunora_scanner {

enum class AudioKind { kNone, kMpeg, kFlac, kMp4, kVorbis, kOpus };

// Reads the head of the file open as fd with pread (the offset stays).
AudioKind SniffAudio(int fd);

}  // namespace tunora_scanner

#endif
