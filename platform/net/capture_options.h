// How the host driver hands frames on: VLAN tags stripped as a network card's
// VLAN offload does, and which directions the live source captures. Set once
// before the driver is installed.
#pragma once
#include <cstdint>

void SetVlanStrip(bool strip);
bool VlanStripOn();
// Live capture: frames this host sends as well as those it receives, and its
// transmit counters added to its receive counters.
void SetLiveBothDirections(bool both);
bool LiveBothDirections();

// Removes the 802.1Q (8100), 802.1ad (88A8) and 9100 tags that follow the
// source address of the frame at `bytes` (`held` bytes kept of `wire_length`),
// stacked too, copying the frame without them into `buffer` (room for `room`
// bytes, at least 12): `held` and `wire_length` shrink by 4 a tag, `held` to
// at most `room`. Returns the number of tags removed; with 0 nothing is
// changed. A frame whose tags run past its end, or past what was kept of it,
// is left whole.
int StripVlanTags(const uint8_t* bytes, uint32_t& held, uint32_t& wire_length, uint8_t* buffer,
                  uint32_t room);
