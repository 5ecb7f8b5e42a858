// Options of the host machine, taken off the command line before the system
// sees the rest.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct HostOptions {
  std::string driver = "";  // "" = choose: first capturable interface, else none
  std::string speed = "1";  // a factor, or "lockstep"
  double speed_factor = 1.0;
  bool lockstep = false;
  int vector = 0x60;
  std::string display = "";  // "" = sdl if reachable, else terminal
  int scale = 0;             // --scale: the window's first scale; 0 = the largest that fits
  std::string keys;          // key script text
  bool has_keys = false;
  bool has_clock = false;
  int64_t clock_epoch = 0;  // --clock, as seconds since the epoch, local time
  bool has_memory_limit = false;
  uint64_t memory_limit = 0;
  bool has_metrics = false;
  std::string metrics;              // --metrics [ADDR:]PORT
  std::string metrics_web_config;   // --metrics-web-config FILE
  uint64_t link_bits = 10'000'000;  // --link-speed: what utilisation is taken against
  bool link_auto = false;           // --link-speed auto: the live interface's own
  bool link_given = false;          // --link-speed was named
  bool vlan_strip = false;          // --vlan strip
  bool both_directions = false;     // --direction both
  bool save_capture = false;        // --save-capture: F5 in analysis also writes a pcap
  uint64_t capture_buffer = 0;      // --capture-buffer; 0 = the live source's own (64 MiB)
  bool english = false;             // --lang en (or TORMA_LANG=en): the screens in English
  bool speed_given = false;         // --speed was named
  std::string run;                  // --run monitor|analysis; "" none
  uint32_t duration = 0;            // --duration, seconds; 0: no limit
  uint32_t interval = 0;            // --interval, seconds; 0: one measurement
  std::string output_dir;           // --output-dir; "" the current folder
  std::string capture_start;        // --capture fill|ring; "" none
  bool has_json_lines = false;
  std::string json_lines;  // --json-lines FILE, or "-" for standard output
  // The capture filter expression: -f EXPR, --filter EXPR, or the words after
  // the options other than /tt and /dd, joined by spaces. "" = every frame.
  std::string filter;
  bool help = false;
  bool version = false;
  std::vector<std::string> system_args;  // argv[0] and what the system sees
};

// Parses argv. Returns 0, or -1 with a one-line reason in `error`.
int ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
void PrintUsage(FILE* out);

// The options of this run, valid after the host has started.
const HostOptions& CurrentHostOptions();
void SetCurrentHostOptions(const HostOptions& options);
