// The capture list: the captured frames, decoded, twenty rows at a time.
#pragma once

// Runs the list until F8; returns at once while there is no list to show.
void RunCaptureList();
