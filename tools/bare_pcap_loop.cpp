// A bare libpcap read loop over a capture file, for comparison with a replay
// through the whole receiver path: reads every record, touches its bytes the
// way a driver's copy would, and prints frames and frames per second.
//
//   bare_pcap_loop FILE [PASSES]
#include <pcap/pcap.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_pcap_loop FILE [PASSES]\n");
    return 2;
  }
  int passes = argc > 2 ? std::atoi(argv[2]) : 1;
  if (passes < 1) passes = 1;
  static unsigned char buffer[65536];
  unsigned long long frames = 0;
  unsigned long long bytes = 0;
  unsigned long long first_bytes = 0;  // keeps the copy from being optimised away
  auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < passes; ++pass) {
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* pcap =
        pcap_open_offline_with_tstamp_precision(argv[1], PCAP_TSTAMP_PRECISION_NANO, errbuf);
    if (pcap == nullptr) {
      std::fprintf(stderr, "bare_pcap_loop: %s\n", errbuf);
      return 1;
    }
    pcap_pkthdr* header;
    const u_char* data;
    while (pcap_next_ex(pcap, &header, &data) == 1) {
      unsigned length = header->caplen < 65535 ? header->caplen : 65535;
      std::memcpy(buffer, data, length);
      first_bytes += buffer[0];
      ++frames;
      bytes += header->len;
    }
    pcap_close(pcap);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("frames %llu bytes %llu seconds %.3f frames_per_second %.0f check %llu\n", frames,
              bytes, seconds, seconds > 0 ? frames / seconds : 0.0, first_bytes);
  return 0;
}
