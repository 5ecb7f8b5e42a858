// Which frames the capture takes: a protocol class (0 = all) and a station
// address in the two-slot form, tested against source and destination. The
// node test is off when either slot is 0.
#pragma once
#include <cstdint>

#include "accounting/protocol_class.h"

ProtocolClass GetFilterProtocol();
void SetFilterProtocol(ProtocolClass protocol);
// out[0] the first slot, out[1] the second.
void GetFilterNode(uint32_t out[2]);
void SetFilterNode(uint32_t first, uint32_t second);

// True if the frame of class `protocol` passes the filter.
bool CaptureFilterPasses(const uint8_t* frame, ProtocolClass protocol);
