// Frames for the decoder and capture list tests: hand-made headers and the
// frames of the sample captures.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct SampleFrame {
  std::vector<uint8_t> bytes;  // as captured
  uint32_t wire_length;
};

// The frames of tests/captures/NAME (pcap, little-endian), or none when the
// file can't be read.
inline std::vector<SampleFrame> ReadSampleCapture(const std::string& name) {
  std::vector<SampleFrame> frames;
  const char* dir = std::getenv("TORMA_CAPTURES");
  if (dir == nullptr) return frames;
  FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "rb");
  if (f == nullptr) return frames;
  uint8_t header[24];
  if (std::fread(header, 1, 24, f) == 24) {
    uint8_t record[16];
    while (std::fread(record, 1, 16, f) == 16) {
      uint32_t caplen, wirelen;
      std::memcpy(&caplen, record + 8, 4);
      std::memcpy(&wirelen, record + 12, 4);
      SampleFrame frame{std::vector<uint8_t>(caplen), wirelen};
      if (std::fread(frame.bytes.data(), 1, caplen, f) != caplen) break;
      frames.push_back(std::move(frame));
    }
  }
  std::fclose(f);
  return frames;
}

// A frame from `source` to `destination` with the bytes from 12 on as given,
// zero-filled to `length`.
inline std::vector<uint8_t> HeaderFrame(const uint8_t destination[6], const uint8_t source[6],
                                        std::vector<uint8_t> from_12, size_t length = 64) {
  std::vector<uint8_t> frame(length > 12 + from_12.size() ? length : 12 + from_12.size());
  std::memcpy(frame.data(), destination, 6);
  std::memcpy(frame.data() + 6, source, 6);
  std::memcpy(frame.data() + 12, from_12.data(), from_12.size());
  frame.resize(length);
  return frame;
}

// Bytes from 12 on: an EtherType; an 802.3 length with an LLC header; an
// 802.3 length with LLC/SNAP and a SNAP type.
inline std::vector<uint8_t> EtherTypeBytes(uint16_t type) {
  return {uint8_t(type >> 8), uint8_t(type)};
}
inline std::vector<uint8_t> LlcBytes(uint8_t dsap, uint8_t ssap, uint8_t control) {
  return {0x00, 0x2E, dsap, ssap, control};
}
inline std::vector<uint8_t> SnapBytes(uint16_t type) {
  return {0x00, 0x2E, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, uint8_t(type >> 8), uint8_t(type)};
}
