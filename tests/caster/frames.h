// RTCM 3 frames built bit by bit for the tests, with their CRC.
#pragma once

#include "core/caster/rtcm3.h"

#include <cstdint>
#include <string>

class BitWriter {
public:
  BitWriter &put(std::uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0)
        bytes_ += '\0';
      if ((value >> i) & 1u)
        bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
      ++used_;
    }
    return *this;
  }
  BitWriter &text(std::string const &text) {
    put(text.size(), 8);
    for (char c : text)
      put(static_cast<unsigned char>(c), 8);
    return *this;
  }
  std::string const &bytes() const { return bytes_; }

private:
  std::string bytes_;
  int used_ = 0;
};

inline std::string frameOf(std::string const &payload) {
  std::string frame;
  frame += static_cast<char>(0xd3);
  frame += static_cast<char>(payload.size() >> 8);
  frame += static_cast<char>(payload.size() & 0xff);
  frame += payload;
  std::uint32_t crc = caster::crc24q(frame);
  frame += static_cast<char>(crc >> 16);
  frame += static_cast<char>((crc >> 8) & 0xff);
  frame += static_cast<char>(crc & 0xff);
  return frame;
}

// A 1006: station `id` at ECEF x, y, z (metres) with the antenna `height` metres above it.
inline std::string stationFrame(int id, double x, double y, double z, double height) {
  auto fixed = [](double metres) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(metres * 1e4)); };
  BitWriter bits;
  bits.put(1006, 12).put(static_cast<std::uint64_t>(id), 12).put(0, 6).put(0, 4);
  bits.put(fixed(x) & ((std::uint64_t{1} << 38) - 1), 38).put(0, 2);
  bits.put(fixed(y) & ((std::uint64_t{1} << 38) - 1), 38).put(0, 2);
  bits.put(fixed(z) & ((std::uint64_t{1} << 38) - 1), 38);
  bits.put(static_cast<std::uint64_t>(height * 1e4), 16);
  return frameOf(bits.bytes());
}

// An MSM message `number` whose satellite mask holds `satellites` (bit 63 is satellite 1).
inline std::string msmFrame(int number, std::uint64_t satellites, std::uint32_t epoch = 0) {
  BitWriter bits;
  bits.put(static_cast<std::uint64_t>(number), 12).put(2003, 12).put(epoch, 30).put(0, 1 + 3 + 7 + 2 + 2 + 1 + 3);
  bits.put(satellites, 64).put(0x80000000u, 32).put(0, 8);
  return frameOf(bits.bytes());
}

// A message with no more than its number, such as an SSR message as far as the check reads it.
inline std::string bareFrame(int number) {
  BitWriter bits;
  bits.put(static_cast<std::uint64_t>(number), 12).put(0, 28);
  return frameOf(bits.bytes());
}
