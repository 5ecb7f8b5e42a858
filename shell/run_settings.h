// Settings shared by several screens, set once at start-up and kept for the
// whole run.
#pragma once

// Graph zoom level 0-5 of the monitor and analysis graphs.
extern int ZoomLevel;
// Address view 0-3 of the capture list and the node list (1: MAC addresses).
extern int AddressView;
