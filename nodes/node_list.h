// The node list: the stations of the last measurement with their shares.
#pragma once

// Runs the list until F8; returns at once while there is no list to show.
void RunNodeList();
