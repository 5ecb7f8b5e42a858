// The meter: what the measurement loops show, handed on once a second for the
// host's metrics endpoint (platform/metrics/metrics_server.h).
//
// The loops call it from the foreground at the start of a measurement, in each
// per-second step and at the end; it does no work per frame. The counters it
// serves are 64-bit and run over the whole run: each measurement adds to what
// the earlier ones left. In analysis mode they are read at scrape time from the
// receiver's own counters, so a scrape sees every frame counted so far; in
// monitor mode they grow by the driver's figures of each second, as the screen
// reads them.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int kMeterProtocolCount = 8;  // the receiver's protocol counters, in its order
constexpr int kMeterSizeCount = 7;      // the receiver's size classes

enum MeterMode : int { kMeterNoMode = 0, kMeterMonitor = 1, kMeterAnalysis = 2 };

// A monitor measurement starts (before it sets receive mode 6).
void MeterMonitorStart();
// One per-second step of it: the frames, bytes and errors of the second.
void MeterMonitorSecond(uint32_t frames, uint32_t bytes, uint32_t errors);

// An analysis measurement starts, after its counters were reset and before
// it sets receive mode 6: the receiver's running totals of frames and bytes,
// its 8 protocol and 7 size counters. They must stay valid for the run.
void MeterAnalysisStart(const std::atomic<uint32_t>* frames, const std::atomic<uint64_t>* bytes,
                        const std::atomic<uint32_t>* protocol, const std::atomic<uint32_t>* size);
// One per-second step of it: the frames and bytes of the second and the
// stations in the table.
void MeterAnalysisSecond(uint32_t frames, uint64_t bytes, uint32_t stations);

// A run of `count` per-second steps without traffic, at once: as many calls
// of MeterMonitorSecond with no frames, bytes and errors, or of
// MeterAnalysisSecond with no frames and bytes.
void MeterMonitorQuietSeconds(uint32_t count);
void MeterAnalysisQuietSeconds(uint32_t count, uint32_t stations);

// The measurement ends, after receive mode 0 is set (no frame follows).
void MeterMeasurementEnd();

// What a scrape reads: one consistent reading, from any thread, without
// holding up the foreground or the receiver.
struct MeterReading {
  uint64_t frames;
  uint64_t bytes;
  uint64_t errors;  // receive errors
  uint64_t lost;    // frames no receiver took during analysis measurements
  uint64_t protocol[kMeterProtocolCount];
  uint64_t size[kMeterSizeCount];
  uint32_t second_frames;  // of the last second stepped
  uint64_t second_bytes;
  uint32_t stations;  // in the table at the last analysis step
  uint32_t seconds;   // per-second steps of the current or last measurement
  MeterMode mode;     // of the current or last measurement
  bool running;
};
void ReadMeter(MeterReading& reading);

// Bits per second of the link that the utilisation is taken against.
double MeterLinkBitsPerSecond();

// Back to the start of a run (tests).
void ResetMeter();
