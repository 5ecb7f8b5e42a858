// The protocol rule as a plain procedure, for the capture list.
#include "accounting/protocol_class.h"

ProtocolClass ClassifyProtocol(const uint8_t* frame) { return ClassifyFrame(frame).protocol; }
