// Key bytes as the screens compare them, and the poll of every screen's loop.
#pragma once
#include <cstdint>

constexpr uint8_t kNoKey = 0xFF;  // what a poll gives when no key waits
constexpr uint8_t kKeyF1 = 0x3B;
constexpr uint8_t kKeyF2 = 0x3C;
constexpr uint8_t kKeyF3 = 0x3D;
constexpr uint8_t kKeyF4 = 0x3E;
constexpr uint8_t kKeyF5 = 0x3F;
constexpr uint8_t kKeyF6 = 0x40;
constexpr uint8_t kKeyF7 = 0x41;
constexpr uint8_t kKeyF8 = 0x42;
constexpr uint8_t kKeyUp = 0x48;
constexpr uint8_t kKeyDown = 0x50;
constexpr uint8_t kKeyPgUp = 0x49;
constexpr uint8_t kKeyPgDn = 0x51;
constexpr uint8_t kKeyLeft = 0x4B;
constexpr uint8_t kKeyRight = 0x4D;
constexpr uint8_t kKeyEnter = 0x0D;

// Polls the keyboard without waiting: the byte that waits, or kNoKey.
uint8_t PollKey();
// Reads and discards keyboard bytes until none is waiting.
void DrainKeys();
