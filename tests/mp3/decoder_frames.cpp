/*
 * Reads a file frame by frame with libmpg123 and records where each frame starts and how long it
 * is. A failure is reported to the running test, and the frames found so far are still returned.
 */
#include "decoder_frames.h"

#include <gtest/gtest.h>
#include <mpg123.h>

namespace mp3_test {

std::vector<DecodedFrame> DecodedFrames(const std::string& path) {
  std::vector<DecodedFrame> frames;
#if MPG123_API_VERSION < 46
  // Older library versions need this before the first mpg123_new.
  mpg123_init();
#endif
  int error = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &error);
  if (decoder == nullptr) {
    ADD_FAILURE() << "mpg123_new: " << mpg123_plain_strerror(error);
    return frames;
  }
  // Without the first flag the decoder would take in an Info frame as metadata and not report it
  // as a frame.
  mpg123_param(decoder, MPG123_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
  mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  if (mpg123_open(decoder, path.c_str()) != MPG123_OK) {
    ADD_FAILURE() << "mpg123_open " << path << ": " << mpg123_strerror(decoder);
  } else {
    int result;
    // MPG123_NEW_FORMAT also comes with a frame, so stopping on it would lose that frame.
    while ((result = mpg123_framebyframe_next(decoder)) == MPG123_OK || result == MPG123_NEW_FORMAT) {
      mpg123_frameinfo info;
      EXPECT_EQ(mpg123_info(decoder, &info), MPG123_OK);
      frames.push_back({mpg123_framepos(decoder), info.framesize});
    }
    // Any other result means that reading broke off before the end.
    EXPECT_EQ(result, MPG123_DONE) << path << ": " << mpg123_strerror(decoder);
    mpg123_close(decoder);
  }
  mpg123_delete(decoder);
  return frames;
}

std::vector<int64_t> DecoderFramePositions(const std::string& path) {
  std::vector<int64_t> positions;
  for (const DecodedFrame& frame : DecodedFrames(path)) positions.push_back(frame.offset);
  return positions;
}

}  // namespace mp3_test
