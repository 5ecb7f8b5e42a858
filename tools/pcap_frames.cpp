// Test helper: reads a capture file with libpcap and prints one line a frame,
// "SECONDS.MICROSECONDS CAPLEN LEN HEX", after a first line "link LINKTYPE
// snaplen SNAPLEN". Exit 1 when libpcap can't open or read the file.
#include <pcap/pcap.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcap_frames FILE\n");
    return 2;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* pcap = pcap_open_offline(argv[1], errbuf);
  if (pcap == nullptr) {
    std::fprintf(stderr, "pcap_frames: %s\n", errbuf);
    return 1;
  }
  std::printf("link %d snaplen %d\n", pcap_datalink(pcap), pcap_snapshot(pcap));
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int got;
  while ((got = pcap_next_ex(pcap, &header, &data)) == 1) {
    std::printf("%lld.%06ld %u %u ", static_cast<long long>(header->ts.tv_sec),
                static_cast<long>(header->ts.tv_usec), header->caplen, header->len);
    for (unsigned i = 0; i < header->caplen; ++i) std::printf("%02x", data[i]);
    std::printf("\n");
  }
  const bool damaged = got == -1;
  if (damaged) std::fprintf(stderr, "pcap_frames: %s\n", pcap_geterr(pcap));
  pcap_close(pcap);
  return damaged ? 1 : 0;
}
