// The host machine's command line: its own options come off first, the rest
// (the program name, "/tt", "/dd" and anything else) go to the system.
#include "platform/host/host_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/host_messages.h"
#include "platform/host/key_script.h"
#include "platform/host/run_command.h"
#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"

namespace {
HostOptions current;

constexpr double kSlowestSpeed = 0.001;
constexpr double kFastestSpeed = 1e6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kernel's ring of a live capture is made of blocks of at least a page,
// each holding whole frame slots: a ring smaller than a page holds no block,
// and libpcap can't set it up. From a page on, every size holds one.
uint64_t SmallestCaptureBuffer() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uint64_t>(page) : 4096;
}
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The vectors of the machine's own interrupts: the second interrupt
// controller's IRQ 8 to 15 (0x70, the clock's, among them). A driver there
// would take the clock's ticks.
constexpr int kMachineVectorFirst = 0x70;
constexpr int kMachineVectorLast = 0x77;

bool ParseVector(const std::string& text, int& out) {
  if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return false;
  for (size_t i = 2; i < text.size(); ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  long value = std::strtol(text.c_str() + 2, nullptr, 16);
  if (value < 0x20 || value > 0xFF) return false;
  if (value >= kMachineVectorFirst && value <= kMachineVectorLast) return false;
  out = static_cast<int>(value);
  return true;
}

// The number of `width` digits at `text`, or -1 when any is not a digit.
int Digits(const char* text, int width) {
  int value = 0;
  for (int i = 0; i < width; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool ParseClock(const std::string& text, int64_t& out) {
  std::tm tm{};
  // The text is YYYY-MM-DDThh:mm:ss, each field its digits and nothing else.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return false;
  const char* f = text.c_str();
  int year = Digits(f, 4), month = Digits(f + 5, 2), day = Digits(f + 8, 2);
  int hour = Digits(f + 11, 2), minute = Digits(f + 14, 2), second = Digits(f + 17, 2);
  if (hour < 0 || minute < 0 || second < 0) return false;
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return false;
  out = static_cast<int64_t>(t);
  return true;
}

// Reads decimal digits with an optional k or m (KiB, MiB). A sign, a blank or
// a figure that doesn't fit in 64 bits is refused.
bool ParseBytes(const std::string& text, uint64_t& out) {
  if (text.empty() || !IsDigit(text[0])) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno == ERANGE) return false;
  uint64_t scale = 1;
  if (*end == 'k' || *end == 'K')
    scale = 1024, ++end;
  else if (*end == 'm' || *end == 'M')
    scale = 1024 * 1024, ++end;
  if (*end != '\0' || value > UINT64_MAX / scale) return false;
  out = value * scale;
  return true;
}

bool ParseSpeed(const std::string& text, HostOptions& options) {
  if (text == "lockstep") {
    options.lockstep = true;
    options.speed = text;
    return true;
  }
  // A pace from a thousandth to a million: slower or faster has no meaning
  // for the clock and overflows its arithmetic.
  if (text.empty() || !(IsDigit(text[0]) || text[0] == '.')) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(value >= kSlowestSpeed) || !(value <= kFastestSpeed)) return false;
  options.lockstep = false;
  options.speed = text;
  options.speed_factor = value;
  return true;
}

// Makes a reason one printable line: the control characters that an argument
// quoted in it could carry (a line feed, a terminal's escape sequence) are
// written as every host message writes them.
std::string PrintableLine(const std::string& text) {
  std::string line(text.size() * 4 + 1, '\0');
  line.resize(EscapeControlCharacters(text.data(), text.size(), line.data(), line.size()));
  return line;
}

// What the options' handlers work on while the command line is read.
struct OptionState {
  HostOptions& options;
  std::string& error;
  bool waits_for_end;  // the last key script has an eof
  bool filter_given;   // -f or --filter
};

// Each handler takes its option's value ("" for an option without one) into
// the options. It returns false with a one-line reason in the state's error
// when the value is not one the option takes.
using OptionHandler = bool (*)(const std::string& value, OptionState& state);

bool TakeHelp(const std::string&, OptionState& state) {
  state.options.help = true;
  return true;
}

bool TakeVersion(const std::string&, OptionState& state) {
  state.options.version = true;
  return true;
}

bool TakeInterface(const std::string& value, OptionState& state) {
  state.options.driver = "live:" + value;
  return true;
}

bool TakeFile(const std::string& value, OptionState& state) {
  state.options.driver = "file:" + value;
  return true;
}

bool TakeDriver(const std::string& value, OptionState& state) {
  if (!IsSourceName(value)) {
    state.error = "bad --driver value '" + value + "' (" + ListedSourceNames() + ")";
    return false;
  }
  state.options.driver = value;
  return true;
}

bool TakeSpeed(const std::string& value, OptionState& state) {
  state.options.speed_given = true;
  if (ParseSpeed(value, state.options)) return true;
  state.error = "bad --speed value '" + value + "' (a factor from 0.001 to 1000000, or lockstep)";
  return false;
}

bool TakeVector(const std::string& value, OptionState& state) {
  if (ParseVector(value, state.options.vector)) return true;
  state.error =
      "bad --vector value '" + value + "' (0x20 to 0xFF, but not the machine's 0x70 to 0x77)";
  return false;
}

bool TakeDisplay(const std::string& value, OptionState& state) {
  if (value != "sdl" && value != "terminal" && value != "none") {
    state.error = "bad --display value '" + value + "' (sdl, terminal or none)";
    return false;
  }
  state.options.display = value;
  return true;
}

bool TakeScale(const std::string& value, OptionState& state) {
  if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
    state.error = "bad --scale value '" + value + "' (1 to 4)";
    return false;
  }
  state.options.scale = value[0] - '0';
  return true;
}

bool TakeKeys(const std::string& value, OptionState& state) {
  std::vector<ScriptItem> items;
  std::string reason;
  if (ParseKeyScript(value, items, reason) != 0) {
    state.error = "bad --keys value: " + reason;
    return false;
  }
  // A later script replaces an earlier one, and with it the earlier's eof.
  state.waits_for_end = false;
  for (const ScriptItem& item : items) state.waits_for_end |= item.kind == ScriptItemKind::kEof;
  state.options.keys = value;
  state.options.has_keys = true;
  return true;
}

bool TakeClock(const std::string& value, OptionState& state) {
  if (!ParseClock(value, state.options.clock_epoch)) {
    state.error = "bad --clock value '" + value + "' (YYYY-MM-DDThh:mm:ss)";
    return false;
  }
  state.options.has_clock = true;
  return true;
}

bool TakeMemoryLimit(const std::string& value, OptionState& state) {
  // No limit is the default, so a limit of nothing is refused rather than
  // taken as no limit.
  if (!ParseBytes(value, state.options.memory_limit) || state.options.memory_limit == 0) {
    state.error = "bad --memory-limit value '" + value + "' (bytes, at least 1)";
    return false;
  }
  state.options.has_memory_limit = true;
  return true;
}

bool TakeMetrics(const std::string& value, OptionState& state) {
  // The address is checked and bound when the host starts, so that a bad
  // value and an address that can't be had give the same one line.
  state.options.metrics = value;
  state.options.has_metrics = true;
  return true;
}

bool TakeMetricsWebConfig(const std::string& value, OptionState& state) {
  // Read when the endpoint starts, with the files it names.
  state.options.metrics_web_config = value;
  return true;
}

bool TakeLinkSpeed(const std::string& value, OptionState& state) {
  state.options.link_given = true;
  state.options.link_auto = value == "auto";
  if (!state.options.link_auto && ParseLinkSpeed(value, state.options.link_bits) != 0) {
    state.error = "bad --link-speed value '" + value +
                  "' (auto, or bits/s such as 100M, 1G, 2.5G, 10G; above 0, at most 400G)";
    return false;
  }
  return true;
}

bool TakeVlan(const std::string& value, OptionState& state) {
  if (value != "keep" && value != "strip") {
    state.error = "bad --vlan value '" + value + "' (keep or strip)";
    return false;
  }
  state.options.vlan_strip = value == "strip";
  return true;
}

bool TakeDirection(const std::string& value, OptionState& state) {
  if (value != "in" && value != "both") {
    state.error = "bad --direction value '" + value + "' (in or both)";
    return false;
  }
  state.options.both_directions = value == "both";
  return true;
}

bool TakeSaveCapture(const std::string&, OptionState& state) {
  state.options.save_capture = true;
  return true;
}

bool TakeFilter(const std::string& value, OptionState& state) {
  if (state.filter_given) {
    state.error = "one filter expression: -f or --filter given twice";
    return false;
  }
  state.options.filter = value;
  state.filter_given = true;
  return true;
}

bool TakeCaptureBuffer(const std::string& value, OptionState& state) {
  // libpcap takes the size as an int.
  uint64_t& bytes = state.options.capture_buffer;
  const uint64_t smallest = SmallestCaptureBuffer();
  if (!ParseBytes(value, bytes) || bytes < smallest || bytes > 0x7FFFFFFF) {
    std::string low =
        smallest % 1024 == 0 ? std::to_string(smallest / 1024) + "k" : std::to_string(smallest);
    state.error = "bad --capture-buffer value '" + value + "' (bytes, " + low +
                  " to 2047M: the kernel's ring is never smaller than a page)";
    return false;
  }
  return true;
}

// The screens' language: "en" or "ja".
bool ParseLanguage(const std::string& value, HostOptions& options) {
  if (value != "en" && value != "ja") return false;
  options.english = value == "en";
  return true;
}

bool TakeLanguage(const std::string& value, OptionState& state) {
  if (ParseLanguage(value, state.options)) return true;
  state.error = "bad --lang value '" + value + "' (en or ja)";
  return false;
}

bool TakeRun(const std::string& value, OptionState& state) {
  if (value != "monitor" && value != "analysis") {
    state.error = "bad --run value '" + value + "' (monitor or analysis)";
    return false;
  }
  state.options.run = value;
  return true;
}

bool TakeRunTime(const std::string& name, const std::string& value, uint32_t& seconds,
                 OptionState& state) {
  if (ParseRunTime(value, seconds) == 0) return true;
  state.error = "bad " + name + " value '" + value +
                "' (a time such as 90s, 15m, 8h or 2d; from 1 s to 2147483647 s)";
  return false;
}

bool TakeDuration(const std::string& value, OptionState& state) {
  return TakeRunTime("--duration", value, state.options.duration, state);
}

bool TakeInterval(const std::string& value, OptionState& state) {
  return TakeRunTime("--interval", value, state.options.interval, state);
}

bool TakeOutputDir(const std::string& value, OptionState& state) {
  if (value.empty()) {
    state.error = "bad --output-dir value '' (a folder)";
    return false;
  }
  state.options.output_dir = value;
  return true;
}

bool TakeCapture(const std::string& value, OptionState& state) {
  if (value != "fill" && value != "ring") {
    state.error = "bad --capture value '" + value + "' (fill or ring)";
    return false;
  }
  state.options.capture_start = value;
  return true;
}

bool TakeJsonLines(const std::string& value, OptionState& state) {
  if (value.empty()) {
    state.error = "bad --json-lines value '' (a file, or - for standard output)";
    return false;
  }
  state.options.json_lines = value;
  state.options.has_json_lines = true;
  return true;
}

// One option of the host: the names it is given by, whether the next
// argument is its value, and its handler.
struct HostOption {
  const char* name;
  const char* other_name;  // nullptr when it has only the one
  bool takes_value;
  OptionHandler take;
};

constexpr HostOption kHostOptions[] = {
    {"--help", "-h", false, TakeHelp},
    {"--version", nullptr, false, TakeVersion},
    {"-i", nullptr, true, TakeInterface},
    {"-r", nullptr, true, TakeFile},
    {"--driver", nullptr, true, TakeDriver},
    {"--speed", nullptr, true, TakeSpeed},
    {"--vector", nullptr, true, TakeVector},
    {"--display", nullptr, true, TakeDisplay},
    {"--scale", nullptr, true, TakeScale},
    {"--keys", nullptr, true, TakeKeys},
    {"--clock", nullptr, true, TakeClock},
    {"--memory-limit", nullptr, true, TakeMemoryLimit},
    {"--metrics", nullptr, true, TakeMetrics},
    {"--metrics-web-config", nullptr, true, TakeMetricsWebConfig},
    {"--link-speed", nullptr, true, TakeLinkSpeed},
    {"--vlan", nullptr, true, TakeVlan},
    {"--direction", nullptr, true, TakeDirection},
    {"--save-capture", nullptr, false, TakeSaveCapture},
    {"--capture-buffer", nullptr, true, TakeCaptureBuffer},
    {"--lang", nullptr, true, TakeLanguage},
    {"--run", nullptr, true, TakeRun},
    {"--duration", nullptr, true, TakeDuration},
    {"--interval", nullptr, true, TakeInterval},
    {"--output-dir", nullptr, true, TakeOutputDir},
    {"--capture", nullptr, true, TakeCapture},
    {"--json-lines", nullptr, true, TakeJsonLines},
    {"--filter", "-f", true, TakeFilter},
};

// The most seconds a monitor measurement's file holds.
constexpr uint32_t kLongestMonitorInterval = 32767;

const HostOption* FindHostOption(const std::string& arg) {
  for (const HostOption& option : kHostOptions) {
    if (arg == option.name || (option.other_name != nullptr && arg == option.other_name))
      return &option;
  }
  return nullptr;
}

// The options of an unattended run, checked once all are read.
bool CheckRunCombinations(OptionState& state) {
  HostOptions& options = state.options;
  if (options.run.empty()) {
    const char* needs_run = options.duration != 0            ? "--duration"
                            : options.interval != 0          ? "--interval"
                            : !options.output_dir.empty()    ? "--output-dir"
                            : !options.capture_start.empty() ? "--capture"
                                                             : nullptr;
    if (needs_run != nullptr) {
      state.error = std::string(needs_run) + " needs --run monitor|analysis";
      return false;
    }
    return true;
  }
  // The run drives the keys itself.
  if (options.has_keys) {
    state.error = "--keys and --run both drive the keys: give one of them";
    return false;
  }
  if (!options.capture_start.empty() && options.run != "analysis") {
    state.error = "--capture needs --run analysis";
    return false;
  }
  if (options.run == "monitor" && options.interval > kLongestMonitorInterval) {
    state.error = "--interval: a monitor measurement's file holds at most 32767 s";
    return false;
  }
  // A file is analysed as fast as the machine goes unless a pace is named.
  if (options.driver.rfind("file:", 0) == 0 && !options.speed_given) {
    options.lockstep = true;
    options.speed = "lockstep";
  }
  return true;
}

// The options that only make sense together, checked once all are read.
bool CheckCombinations(OptionState& state) {
  const std::string& driver = state.options.driver;
  // Only a capture file comes to an end; an eof would wait for ever.
  if (state.waits_for_end && driver.rfind("file:", 0) != 0) {
    state.error = "bad --keys value: eof waits for a capture file to play out (-r FILE)";
    return false;
  }
  // Only a live interface has a direction to choose.
  if (state.options.both_directions && !driver.empty() && driver.rfind("live:", 0) != 0) {
    state.error = "--direction both needs live capture (-i IF)";
    return false;
  }
  if (!state.options.metrics_web_config.empty() && !state.options.has_metrics) {
    state.error = "--metrics-web-config needs --metrics";
    return false;
  }
  return CheckRunCombinations(state);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// "/tt" and "/dd", in any case: the options the system reads itself.
bool IsSystemOption(const std::string& arg) {
  if (arg.size() != 3 || arg[0] != '/') return false;
  const std::string name = {LowerAscii(arg[1]), LowerAscii(arg[2])};
  return name == "tt" || name == "dd";
}

// The host's options come off the command line; /tt and /dd go to the system
// in their order, and the other words form the filter expression. A word that
// starts with "-" and is no option of the host is an error.
int ParseArguments(int argc, char** argv, HostOptions& options, std::string& error) {
  options = HostOptions{};
  OptionState state{options, error, false, false};
  // TORMA_LANG chooses the default language; the locale does not.
  if (const char* lang = std::getenv("TORMA_LANG"); lang != nullptr && lang[0] != '\0') {
    if (!ParseLanguage(lang, options)) {
      error = std::string("bad TORMA_LANG value '") + lang + "' (en or ja)";
      return -1;
    }
  }
  options.system_args.push_back(argc > 0 ? argv[0] : "torma");
  std::string words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const HostOption* option = FindHostOption(arg);
    if (option == nullptr) {
      if (arg.size() > 1 && arg[0] == '-') {
        error = "unknown option " + arg;
        return -1;
      }
      if (IsSystemOption(arg)) {
        options.system_args.push_back(arg);
      } else {
        if (!words.empty()) words += ' ';
        words += arg;
      }
      continue;
    }
    std::string value;
    if (option->takes_value) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return -1;
      }
      value = argv[++i];
    }
    if (!option->take(value, state)) return -1;
  }
  if (!words.empty()) {
    if (state.filter_given) {
      error = "one filter expression: -f or --filter and words after the options (" + words + ")";
      return -1;
    }
    options.filter = words;
  }
  return CheckCombinations(state) ? 0 : -1;
}
}  // namespace

int ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  int parsed = ParseArguments(argc, argv, options, error);
  if (parsed != 0) error = PrintableLine(error);
  return parsed;
}

// The keys of each screen, the last block of the usage.
constexpr char kScreenKeys[] =
    "keys (Ctrl+C, or closing the window, ends the run with exit code 3):\n"
    "  main menu      F1 monitor mode  F2 analysis mode  F8 end\n"
    "  monitor mode   F1 start/stop  F5 save .FLG  F8 back; measuring: F5/F6 zoom\n"
    "  analysis mode  F1 start/stop  F3 capture list  F4 node list  F5 save .ALG\n"
    "                 F6 filters  F8 back; measuring: F3 capture 1000, F4 as a ring,\n"
    "                 F5/F6 zoom\n"
    "  capture list   F1 MAC  F2 IP  F3 names  Up Down PgUp PgDn  F8 back\n"
    "                 Enter hex dump of the top frame (with /tt)\n"
    "  node list      as the capture list, with F5 save NODE.INI instead of Enter\n"
    "  filters        F1/Left protocols  F2/Right stations  Up Down  Enter/F8 back\n"
    "in the terminal, Esc then 1..8 acts as F1..F8 where the terminal keeps F-keys\n";

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: torma [host options] [/tt] [/dd] [EXPRESSION]\n"
      "  -i IF, --driver live:IF     capture on a network interface\n"
      "  -r FILE, --driver file:FILE replay a pcap or pcapng capture\n"
      "  --driver demo|none          built-in synthetic segment, or no packet driver\n"
      "  --speed N|lockstep          replay pace (default 1)\n"
      "  --vector 0xNN               interrupt of the packet driver (default 0x60)\n"
      "  --display sdl|terminal|none window, terminal or headless\n"
      "  --scale N                   the window's first size, 640 x 480 times 1-4\n"
      "                              (default: the largest that fits the screen)\n"
      "  --keys SCRIPT               F1..F8 Up Down Left Right PgUp PgDn Enter Esc 'text'\n"
      "                              wait:N eof shot:FILE.png text:FILE break\n"
      "  --clock YYYY-MM-DDThh:mm:ss date and time at start\n"
      "  --memory-limit BYTES        memory for the program's blocks\n"
      "  --metrics [ADDR:]PORT       serve /metrics over HTTP (ADDR 127.0.0.1 if left out)\n"
      "  --metrics-web-config FILE   TLS, basic auth of /metrics (exporter web config)\n"
      "  --link-speed BITS|auto      link speed for utilisation (live: auto; else 10M)\n"
      "  --vlan keep|strip           strip 802.1Q/802.1ad tags as VLAN offload does\n"
      "  --direction in|both         live: also count the frames this host sends\n"
      "  --save-capture              analysis F5 also writes MMDDhhmm.PCA (pcap)\n"
      "  --capture-buffer BYTES      kernel ring of a live capture (64M)\n"
      "  --lang ja|en                the screens' language (default ja, or TORMA_LANG)\n"
      "  --run monitor|analysis      measure at once, save at the end (of the file,\n"
      "                              --duration, SIGINT/SIGTERM/SIGHUP, F1), print\n"
      "                              'wrote FILE' for each file saved\n"
      "  --duration TIME             --run: measure for TIME (90s, 15m, 8h, 2d)\n"
      "  --interval TIME             --run: one measurement and file every TIME\n"
      "  --output-dir DIR            --run: work and save in DIR (made if missing)\n"
      "  --capture fill|ring         --run analysis: capture frames as F3/F4 do\n"
      "  --json-lines FILE|-         one JSON object per measured second\n"
      "  -f EXPR, --filter EXPR      capture filter, as tcpdump's (also the words\n"
      "                              after the options): frames that don't pass\n"
      "                              are as if never on the wire\n"
      "  --help, --version\n"
      "  /tt  Enter in the capture list opens the frame dump\n"
      "  /dd  go on without a packet driver\n",
      out);
  std::fputs(kScreenKeys, out);
}

const HostOptions& CurrentHostOptions() { return current; }
void SetCurrentHostOptions(const HostOptions& options) { current = options; }
