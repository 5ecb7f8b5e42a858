// The unattended run: the player that drives a measurement's keys from the
// keyboard poll, the signals that end it, the lines that name the saved files
// and the JSON line of each second.
#include "platform/host/run_command.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/idle_wait.h"
#include "platform/host/host_options.h"
#include "platform/metrics/meter.h"
#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"
#include "platform/pc/clock_model.h"

namespace {

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF2 = 0x3C;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanF4 = 0x3E;
constexpr uint8_t kScanF5 = 0x3F;
constexpr uint8_t kScanF8 = 0x42;
constexpr uint8_t kEnter = 0x0D;

// Where the player is: each step offers at most one key and moves on.
enum class RunStep {
  kEnterMode,  // F1 (monitor) or F2 (analysis) on the main menu
  kStart,      // F1: the measurement starts
  kMeasuring,  // waits for the measurement's end
  kStop,       // F1: the measurement stops
  kSave,       // F5
  kDismiss,    // Enter on the save's message
  kLeaveMode,  // F8 back to the main menu
  kEnd,        // F8 on the main menu ends the program
};

struct RunState {
  RunStep step = RunStep::kEnterMode;
  bool started = false;       // the measurement under way has been seen running
  bool capture_sent = false;  // its F3 or F4 has been offered
  bool last = false;          // the measurement under way is the run's last
  uint64_t seconds_done = 0;  // seconds of the earlier measurements
  uint64_t seconds_now = 0;   // of the one under way, as last seen
  bool failed = false;        // a save failed
  bool saved = false;         // a file has been written
  uint64_t end_at = 0;        // SIGHUP: the second the one under way ends with; 0 none
  bool holding = false;       // the driver holds the frames after its end for the next
};
RunState run;

// Set by the signals, taken by the player on the foreground.
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t next_requested = 0;

// The `wrote` lines kept while a display in the terminal owns standard output.
bool hold_lines = false;
std::vector<std::string> held_lines;

// Per-second steps the measurement under way has taken (foreground only).
uint64_t seconds_stepped = 0;

FILE* json_out = nullptr;
// The protocol and size counters of the run at the last step, for the
// figures of each second.
MeterReading last_reading{};

void OnStopSignal(int) {
  stop_requested = 1;
  WakeForeground();
}

// A Ctrl-Break (Ctrl+C in the window or the terminal, the window closed)
// ends the run as SIGINT does, saved; a second one while the run is ending
// breaks as always.
bool TakeBreak() {
  if (stop_requested) return false;
  stop_requested = 1;
  WakeForeground();
  return true;
}

void OnNextSignal(int) {
  if (CurrentHostOptions().interval != 0) {
    next_requested = 1;
  } else {
    stop_requested = 1;
  }
  WakeForeground();
}

void TakeSignal(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void Offer(uint8_t scan) { PushFunctionKey(scan); }

// A step done that gave no key: the poll doesn't idle before the next one.
void ComeRoundAgain() { PollAgainBy(std::chrono::steady_clock::now()); }

// Seconds the measurement under way may last: the interval, or what the
// duration leaves; 0 for no limit.
uint64_t SecondsAllowed() {
  const HostOptions& options = CurrentHostOptions();
  uint64_t allowed = options.interval;
  if (options.duration != 0) {
    const uint64_t left =
        options.duration > run.seconds_done ? options.duration - run.seconds_done : 0;
    if (allowed == 0 || left < allowed) allowed = left;
  }
  return allowed;
}

// Whether another measurement follows the one under way when it lasts
// `seconds`, unless a signal ends the run.
bool AnotherFollows(uint64_t seconds) {
  const HostOptions& options = CurrentHostOptions();
  if (options.interval == 0) return false;
  return options.duration == 0 || run.seconds_done + seconds < options.duration;
}

// The measurement under way ends with its whole second `second`, and another
// follows: the driver holds the frames and the clock from there for it, so
// that nothing comes between the two.
void HoldForNext(uint64_t second) {
  run.holding = AnotherFollows(second) && HoldFramesAfterSecond(second);
}

// The run ends with the measurement under way: nothing is held for another.
void HoldNothing() {
  if (run.holding) CancelFrameHold();
  run.holding = false;
}

// True when the measurement under way is over, with `run.last` saying
// whether the run ends with it. Sets `ended_alone` when it has stopped
// without the player (on its screen, or by itself), `played_out` when its
// capture file has played out.
bool MeasurementOver(bool& ended_alone, bool& played_out) {
  const HostOptions& options = CurrentHostOptions();
  ended_alone = false;
  played_out = false;
  if (!PeriodicInterruptEnabled()) {
    // Stopped on its screen (F1), or it came to its own end.
    ended_alone = true;
    run.last = true;
    HoldNothing();
    return true;
  }
  run.seconds_now = seconds_stepped;
  if (stop_requested) {
    run.last = true;
    HoldNothing();
    return true;
  }
  if (SourcePlayedOut()) {
    run.last = true;
    played_out = true;
    HoldNothing();
    return true;
  }
  if (next_requested) {
    // Ends with the second under way, so that it loses none of it.
    next_requested = 0;
    run.end_at = PeriodicSecondsDelivered() + 1;
    HoldForNext(run.end_at);
  }
  uint64_t end = SecondsAllowed();
  if (run.end_at != 0 && (end == 0 || run.end_at < end)) end = run.end_at;
  if (end == 0 || run.seconds_now < end) return false;
  // The next measurement starts where the hold stopped the clock: once it
  // has got there.
  if (run.holding && !FrameHoldReached()) return false;
  if (options.duration != 0 && run.seconds_done + run.seconds_now >= options.duration)
    run.last = true;
  if (run.last) HoldNothing();
  return true;
}

// The feeder's horizon: a measurement under way that only the end of the
// capture or a signal ends lets a lockstep replay's quiet seconds come at
// once; one that a duration, an interval or a hold ends takes them one at a
// time, as does every other step of the run.
uint64_t RunHorizon() {
  if (run.step != RunStep::kMeasuring || !run.started || stop_requested || next_requested) return 1;
  if (SecondsAllowed() != 0 || run.end_at != 0 || run.holding) return 1;
  return UINT64_MAX;
}

// The keyboard's feeder while the run goes on.
bool FeedRunKeys() {
  const HostOptions& options = CurrentHostOptions();
  switch (run.step) {
    case RunStep::kEnterMode:
      Offer(options.run == "monitor" ? kScanF1 : kScanF2);
      run.step = RunStep::kStart;
      return true;
    case RunStep::kStart:
      // A signal between two measurements ends the run without another.
      if (stop_requested) {
        run.step = RunStep::kLeaveMode;
        ComeRoundAgain();
        return true;
      }
      Offer(kScanF1);
      run.started = false;
      run.capture_sent = false;
      run.seconds_now = 0;
      run.end_at = 0;
      run.holding = false;
      run.step = RunStep::kMeasuring;
      return true;
    case RunStep::kMeasuring: {
      if (!run.started) {
        run.started = true;
        if (SecondsAllowed() != 0) HoldForNext(SecondsAllowed());
        if (!options.capture_start.empty() && !run.capture_sent) {
          run.capture_sent = true;
          Offer(options.capture_start == "fill" ? kScanF3 : kScanF4);
          return true;
        }
      }
      bool ended_alone = false;
      bool played_out = false;
      if (!MeasurementOver(ended_alone, played_out)) return true;
      run.seconds_done += run.seconds_now;
      if (ended_alone) {
        run.step = RunStep::kSave;
        ComeRoundAgain();
      } else if (played_out) {
        // The measurement goes round its loop once more before the key, so
        // that the last frame's second is stepped, as after a key script's
        // eof.
        run.step = RunStep::kStop;
        ComeRoundAgain();
      } else {
        // The second that was waited for has been stepped: the measurement
        // stops before time moves on. One that a signal stopped before its
        // first second, after an earlier one was saved, holds nothing a save
        // would write.
        Offer(kScanF1);
        const bool empty = run.seconds_now == 0 && run.saved && run.last;
        run.step = empty ? RunStep::kLeaveMode : RunStep::kSave;
      }
      return true;
    }
    case RunStep::kStop:
      Offer(kScanF1);
      run.step = RunStep::kSave;
      return true;
    case RunStep::kSave:
      Offer(kScanF5);
      run.step = RunStep::kDismiss;
      return true;
    case RunStep::kDismiss:
      PushKeyByte(kEnter);
      run.step = run.last ? RunStep::kLeaveMode : RunStep::kStart;
      return true;
    case RunStep::kLeaveMode:
      Offer(kScanF8);
      run.step = RunStep::kEnd;
      return true;
    case RunStep::kEnd:
      Offer(kScanF8);
      return true;
  }
  return false;
}

// Writes one line to the JSON output and flushes it; a reader that has gone
// away (or a full disk) costs the lines, not the run.
void WriteJsonLine(const char* line, size_t length) {
  if (json_out == nullptr) return;
  if (std::fwrite(line, 1, length, json_out) == length && std::fputc('\n', json_out) != EOF &&
      std::fflush(json_out) == 0)
    return;
  const int error = errno;
  ReportHostMessage("--json-lines: %s; no more lines are written, the measurement goes on",
                    std::strerror(error));
  if (json_out != stdout) std::fclose(json_out);
  json_out = nullptr;
}

// The system's date and time now, as seconds of local time, and the offset
// of local time from UTC then.
void ReadSystemTime(int64_t& local_seconds, int& utc_offset) {
  DosDate date{};
  DosTime time{};
  GetDosDate(date);
  GetDosTime(time);
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  std::tm copy = tm;
  const std::time_t t = std::mktime(&copy);
  utc_offset = t == static_cast<std::time_t>(-1) ? 0 : static_cast<int>(copy.tm_gmtoff);
  // Days from the civil date (proleptic Gregorian), so that the line shows
  // the system's own fields whatever mktime made of a skipped hour.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned m = date.month;
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
  local_seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

void WriteSecond(bool analysis, uint32_t frames, uint64_t bytes, uint32_t errors,
                 uint32_t stations) {
  if (json_out == nullptr) return;
  RunSecond second{};
  ReadSystemTime(second.local_seconds, second.utc_offset);
  second.analysis = analysis;
  second.frames = frames;
  second.bytes = bytes;
  // Bits on the wire, with 12 bytes of preamble and check sequence for each
  // frame, as the screens reckon the load.
  const double bits = (static_cast<double>(frames) * 12.0 + static_cast<double>(bytes)) * 8.0;
  second.utilisation = bits / static_cast<double>(LinkBitsPerSecond());
  MeterReading reading{};
  ReadMeter(reading);
  second.errors = errors;
  if (analysis) second.errors = reading.errors - last_reading.errors;
  // As the meter counts them: frames the driver had no receiver for during
  // an analysis measurement (a monitor measurement takes none).
  second.lost = reading.lost - last_reading.lost;
  for (int i = 0; i < 8; ++i) second.protocol[i] = reading.protocol[i] - last_reading.protocol[i];
  for (int i = 0; i < 7; ++i) second.size[i] = reading.size[i] - last_reading.size[i];
  second.stations = stations;
  last_reading = reading;
  char line[1024];
  WriteJsonLine(line, FormatRunSecond(second, line, sizeof line));
}

// Takes the figures the first second of a measurement is counted from.
void StartSeconds() {
  seconds_stepped = 0;
  ReadMeter(last_reading);
}

// Appends to the line being formatted, keeping within its room.
struct LineText {
  char* out;
  size_t room;
  size_t length = 0;
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (length + 1 >= room) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + length, room - length, format, args);
    va_end(args);
    if (n > 0) length += static_cast<size_t>(n) < room - length ? n : room - length - 1;
  }
};

}  // namespace

int ParseRunTime(const std::string& text, uint32_t& seconds) {
  if (text.empty() || text.size() > 12) return -1;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  if (i == 0) return -1;
  uint64_t unit = 1;
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = 86400;
        break;
      default:
        return -1;
    }
  } else if (i != text.size()) {
    return -1;
  }
  value *= unit;
  if (value == 0 || value > 0x7FFFFFFF) return -1;
  seconds = static_cast<uint32_t>(value);
  return 0;
}

int StartRunCommand(std::string& error) {
  const HostOptions& options = CurrentHostOptions();
  if (options.has_json_lines) {
    if (options.json_lines == "-") {
      json_out = stdout;
    } else {
      json_out = std::fopen(options.json_lines.c_str(), "a");
      if (json_out == nullptr) {
        error = "--json-lines: can't open " + options.json_lines + ": " + std::strerror(errno);
        return -1;
      }
    }
    WatchEverySecond(true);  // each line reads the DOS clock at its step
  }
  if (options.run.empty()) return 0;
  run = RunState{};
  SetKeyFeeder(FeedRunKeys);
  SetBreakTaker(TakeBreak);
  SetKeyFeederHorizon(RunHorizon);
  TakeSignal(SIGINT, OnStopSignal);
  TakeSignal(SIGTERM, OnStopSignal);
  TakeSignal(SIGHUP, OnNextSignal);
  return 0;
}

void HoldRunLines(bool hold) { hold_lines = hold; }

void NoteFileSaved(const char* name) {
  const HostOptions& options = CurrentHostOptions();
  if (options.run.empty()) return;
  run.saved = true;
  std::string line = "wrote ";
  if (!options.output_dir.empty()) {
    line += options.output_dir;
    if (line.back() != '/') line += '/';
  }
  line += name;
  if (hold_lines) {
    held_lines.push_back(line);
    return;
  }
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void NoteSaveFailed(const char* name, const char* reason) {
  if (CurrentHostOptions().run.empty()) return;
  run.failed = true;
  if (std::strcmp(name, " ") == 0) {
    ReportHostMessage("nothing saved: %s", reason);
  } else {
    ReportHostMessage("could not save %s: %s", name, reason);
  }
}

void StepMonitorSecond(uint32_t frames, uint32_t bytes, uint32_t errors) {
  MeterMonitorSecond(frames, bytes, errors);
  ++seconds_stepped;
  WriteSecond(false, frames, bytes, errors, 0);
}

void StepAnalysisSecond(uint32_t frames, uint64_t bytes, uint32_t stations) {
  MeterAnalysisSecond(frames, bytes, stations);
  ++seconds_stepped;
  WriteSecond(true, frames, bytes, 0, stations);
}

// A JSON line is still written for each second; while the lines are
// written the seconds come one at a time anyway (WatchEverySecond).
void StepMonitorQuietSeconds(uint32_t count) {
  MeterMonitorQuietSeconds(count);
  seconds_stepped += count;
  for (uint32_t i = 0; i < count && json_out != nullptr; ++i) WriteSecond(false, 0, 0, 0, 0);
}

void StepAnalysisQuietSeconds(uint32_t count, uint32_t stations) {
  MeterAnalysisQuietSeconds(count, stations);
  seconds_stepped += count;
  for (uint32_t i = 0; i < count && json_out != nullptr; ++i) WriteSecond(true, 0, 0, 0, stations);
}

void StartMonitorSeconds() {
  MeterMonitorStart();
  StartSeconds();
}

void StartAnalysisSeconds(const std::atomic<uint32_t>* frames, const std::atomic<uint64_t>* bytes,
                          const std::atomic<uint32_t>* protocol,
                          const std::atomic<uint32_t>* size) {
  MeterAnalysisStart(frames, bytes, protocol, size);
  StartSeconds();
}

bool RunSaveFailed() { return run.failed; }

void WriteHeldRunLines() {
  for (const std::string& line : held_lines) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  held_lines.clear();
  std::fflush(stdout);
}

size_t FormatRunSecond(const RunSecond& s, char* out, size_t room) {
  static const char* const kProtocolNames[8] = {"IEEE802.3", "SNAP",      "IP",      "ARP",
                                                "IPX",       "AppleTalk", "NetBEUI", "Other"};
  static const char* const kSizeNames[7] = {"64", "128", "256", "512", "1024", "1514", "over"};
  LineText line{out, room};
  if (room > 0) out[0] = '\0';
  // The local date and time, from its seconds since the epoch of local time.
  const int64_t days = (s.local_seconds >= 0 ? s.local_seconds : s.local_seconds - 86399) / 86400;
  const int64_t in_day = s.local_seconds - days * 86400;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const int offset = s.utc_offset < 0 ? -s.utc_offset : s.utc_offset;
  line.Add("{\"time\":\"%04lld-%02lld-%02lldT%02lld:%02lld:%02lld%c%02d:%02d\"",
           static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
           static_cast<long long>(in_day / 3600), static_cast<long long>(in_day / 60 % 60),
           static_cast<long long>(in_day % 60), s.utc_offset < 0 ? '-' : '+', offset / 3600,
           offset / 60 % 60);
  line.Add(",\"mode\":\"%s\"", s.analysis ? "analysis" : "monitor");
  line.Add(",\"frames\":%llu,\"bytes\":%llu", static_cast<unsigned long long>(s.frames),
           static_cast<unsigned long long>(s.bytes));
  line.Add(",\"utilisation\":%.6g", s.utilisation);
  line.Add(",\"errors\":%llu,\"lost\":%llu", static_cast<unsigned long long>(s.errors),
           static_cast<unsigned long long>(s.lost));
  if (s.analysis) {
    line.Add(",\"protocol\":{");
    for (int i = 0; i < 8; ++i) {
      line.Add("%s\"%s\":%llu", i == 0 ? "" : ",", kProtocolNames[i],
               static_cast<unsigned long long>(s.protocol[i]));
    }
    line.Add("},\"size\":{");
    for (int i = 0; i < 7; ++i) {
      line.Add("%s\"%s\":%llu", i == 0 ? "" : ",", kSizeNames[i],
               static_cast<unsigned long long>(s.size[i]));
    }
    line.Add("},\"stations\":%u", s.stations);
  }
  line.Add("}");
  return line.length;
}
