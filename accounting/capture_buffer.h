// The capture: the first 64 bytes of up to 1000 frames, with each frame's
// length and the time-base ticks since the frame captured before it.
#pragma once
#include <cstdint>

constexpr uint16_t kCaptureSlots = 1000;
constexpr int kCaptureBytes = 64;

using CaptureMode = uint16_t;
constexpr CaptureMode kCaptureOff = 0;
constexpr CaptureMode kCaptureUntilFull = 1;  // the receiver sets 0 after slot 999
constexpr CaptureMode kCaptureRing = 99;      // after slot 999, slot 0 and wrapped

// The 64000-byte data block: 0, or -1 (and nothing changed) when it can't be
// had. On success the capture is empty. Freeing also turns capture off.
int AllocCaptureBuffer();
void FreeCaptureBuffer();

void RestartCapture();  // next slot 0, not wrapped
void SetCaptureMode(CaptureMode mode);
CaptureMode GetCaptureMode();
// 1000 when wrapped and the mode is 0; otherwise the next-slot number.
uint16_t CapturedCount();
uint16_t CaptureWrapped();

// Frame n in chronological order, n = 0 the oldest still held (n is taken
// modulo 1000). CapturedFrame gives nullptr while no block is allocated.
const uint8_t* CapturedFrame(uint16_t n);
uint16_t CapturedLength(uint16_t n);
uint32_t CapturedInterval(uint16_t n);
// The intervals of the frames the ring has overwritten since the capture
// restarted: with CapturedInterval of frames 0..n, the ticks from the start
// of the capture to frame n.
uint64_t OverwrittenCaptureTicks();

// The receiver's part: true while capture is on.
bool CaptureOn();
// Stores the first 64 bytes of `frame` in the next slot, with its length and
// TakeTicks() as its interval.
void CaptureFrame(const uint8_t* frame, uint16_t length);
// Capture mode 0, next slot 0, not wrapped.
void ResetCapture();
