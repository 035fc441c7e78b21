#include "format_fixtures.h"

#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "web/cgi/songs/fpscr_reads.h"

namespace tunora_test {
namespace {

using tunora_web::AudioFormat;

constexpr int kRate = 44100;

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string MakeWav() {
  // Sines under qemu-user too, where LAME's and glibc's FPU reads trap.
  tunora_web::RunNewFpscrReadsAsOlderCpus();
  auto samples = static_cast<uint32_t>(kFixtureSeconds * kRate);
  std::string wav = "RIFF";
  Put32(wav, 36 + samples * 4);
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, 2);
  Put32(wav, kRate);
  Put32(wav, kRate * 4);
  Put16(wav, 4);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, samples * 4);
  Tone left(FixtureToneAt(0), kRate), right(330, kRate);
  for (uint32_t i = 0; i < samples; ++i) {
    if (i % kRate == 0) left.Retune(FixtureToneAt(static_cast<double>(i) / kRate), kRate);
    Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(10000 * left.Next())));
    Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(10000 * right.Next())));
  }
  return wav;
}

void Run(const std::string& command) {
  if (system(command.c_str()) != 0) throw std::runtime_error("the fixture's encoder failed: " + command);
}

}  // namespace

void Tone::Retune(double hz, int rate) {
  turn_[0] = cos(2 * M_PI * hz / rate);
  turn_[1] = sin(2 * M_PI * hz / rate);
}

double Tone::Next() {
  double re = phasor_[0] * turn_[0] - phasor_[1] * turn_[1];
  phasor_[1] = phasor_[0] * turn_[1] + phasor_[1] * turn_[0];
  phasor_[0] = re;
  return phasor_[1];
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<FormatFixture> MakeFormatFixtures(const std::string& folder) {
  std::string wav = folder + "/tones.wav";
  std::vector<FormatFixture> fixtures = {
      {AudioFormat::kMp3, "mp3", folder + "/tones.mp3"},
      {AudioFormat::kFlac, "flac", folder + "/tones.flac"},
      {AudioFormat::kAac, "aac", folder + "/tones-aac.m4a"},
      {AudioFormat::kAlac, "alac", folder + "/tones-alac.m4a"},
      {AudioFormat::kVorbis, "vorbis", folder + "/tones.ogg"},
      {AudioFormat::kOpus, "opus", folder + "/tones.opus"},
  };
  struct stat status;
  if (stat(fixtures.back().path.c_str(), &status) == 0) return fixtures;
  std::ofstream(wav, std::ios::binary) << MakeWav();
  const std::string in = " '" + wav + "' ";
  auto out = [&](size_t i) { return " '" + fixtures[i].path + "' "; };
  Run("lame --quiet -b 192" + in + out(0));
  Run("flac --silent -f -o" + out(1) + in);
  Run("ffmpeg -v error -nostdin -y -i" + in + "-c:a aac -b:a 128k" + out(2));
  Run("ffmpeg -v error -nostdin -y -i" + in + "-c:a alac" + out(3));
  Run("oggenc --quiet -o" + out(4) + in);
  Run("opusenc --quiet" + in + out(5));
  return fixtures;
}

double ToneOfLeft(const std::vector<int16_t>& pcm, int channels, int rate, size_t from, size_t count) {
  int crossings = 0;
  size_t step = static_cast<size_t>(channels);
  for (size_t i = from + 1; i < from + count && (i + 1) * step <= pcm.size(); ++i)
    if ((pcm[(i - 1) * step] < 0) != (pcm[i * step] < 0)) ++crossings;
  return crossings / 2.0 * rate / static_cast<double>(count);
}

}  // namespace tunora_test
