#include "flat_png.h"

#include <stdint.h>

namespace tunora_test {
namespace {

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  PutBigEndian(chunk, static_cast<uint32_t>(data.size()));
  chunk += type + data;
  PutBigEndian(chunk, Crc32(type + data));
  return chunk;
}

// Deflate's bits, least significant first; Huffman codes go most
// significant bit first.
class Bits {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1u);
  }
  void Code(uint32_t code, int count) {
    for (int i = count - 1; i >= 0; --i) Bit((code >> i) & 1u);
  }
  std::string Done() {
    if (used_ > 0) bytes_ += static_cast<char>(current_);
    current_ = 0;
    used_ = 0;
    return bytes_;
  }

 private:
  void Bit(uint32_t bit) {
    current_ |= bit << used_;
    if (++used_ == 8) {
      bytes_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  std::string bytes_;
  uint32_t current_ = 0;
  int used_ = 0;
};

// A zlib stream of length zero bytes in one block of the fixed codes: a
// literal zero, then copies of 258 bytes from one back, literals for the rest.
std::string Zeros(uint64_t length) {
  std::string stream = "\x78\x01";
  Bits bits;
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // fixed codes
  auto literalZero = [&bits] { bits.Code(0x30, 8); };
  uint64_t done = 0;
  if (length > 0) {
    literalZero();
    done = 1;
  }
  for (; length - done >= 258; done += 258) {
    bits.Code(0xC5, 8);  // length 258 (code 285)
    bits.Code(0, 5);     // distance 1
  }
  for (; done < length; ++done) literalZero();
  bits.Code(0, 7);  // end of block
  stream += bits.Done();
  // Adler-32 of zeros: the sum of the bytes stays 0 (+1), the sum of sums
  // grows by 1 a byte.
  PutBigEndian(stream, static_cast<uint32_t>((length % 65521) << 16 | 1));
  return stream;
}

}  // namespace

std::string FlatPng(unsigned width, unsigned height) {
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header +=
      std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter choice, not interlaced
  // Each row: filter 0, then its pixels, all zero.
  uint64_t raw = static_cast<uint64_t>(height) * (1 + static_cast<uint64_t>(width));
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", Zeros(raw)) +
         Chunk("IEND", "");
}

}  // namespace tunora_test
