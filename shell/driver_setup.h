// Opening the packet driver at start-up.
#pragma once

// Resets the accounting, reads the driver's information and parameters,
// registers the refusing receiver with receive mode 0, and reads the station
// address and the first statistics baseline. Only a failing get_parameters
// is reported, with the driver's error code.
void OpenPacketDriver();
