// The capture filter expression of the command line (as tcpdump takes it),
// compiled by libpcap for the link type of the frame source. Frames that don't
// pass are dropped before the packet driver sees them, as if they had never
// been on the wire: the kernel drops them for live capture, the sources here
// drop them for a file and the demo segment.
#pragma once
#include <cstdint>
#include <string>

// The pcap link type of Ethernet, which every frame source hands on, and the
// longest frame a source hands on.
constexpr int kEthernetLinkType = 1;
constexpr uint32_t kFilterSnapLength = 65535;

// Compiles `expression` for frames of the pcap link type `link_type` (1 for
// Ethernet) of at most `snap_length` bytes. An empty expression takes every
// frame. Returns 0, or -1 with libpcap's message in `error`.
int CompileFrameFilter(const std::string& expression, int link_type, uint32_t snap_length,
                       std::string& error);
// Back to no filter.
void ClearFrameFilter();

// Whether a filter other than the empty one is in force.
bool FrameFilterActive();
// The expression in force, "" for none.
const std::string& FrameFilterExpression();

// Whether a frame of `wire_length` bytes of which `held` are at `data`
// passes. Every frame passes without a filter. Any thread, once compiled.
bool FramePassesFilter(const uint8_t* data, uint32_t wire_length, uint32_t held);

// The compiled program, for a live capture that hands it to the kernel
// (a struct bpf_program*); null without a filter.
const void* FrameFilterProgram();
