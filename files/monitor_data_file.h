// The monitor data file MMDDhhmm.FLG: the last monitor measurement, one line
// a second.
#pragma once

// Writes the file from the monitor series and tells the outcome in the
// message box.
void SaveMonitorData();

// The file name from the series' start fields: "MMDDhhmm.FLG" (13 bytes with
// the terminating zero).
void BuildMonitorFileName(char name[13]);

// Writes the series to `name`. 0; -1 when the file can't be created (nothing
// is changed); -2 when a write, the close or putting the file in place failed
// (an earlier file of that name is kept); -3 when the name was free at the
// start and another file took it meanwhile (that file is kept).
int WriteMonitorFile(const char* name);
// The same for a name chosen because it was free: one taken by now is never
// replaced (-3).
int WriteNewMonitorFile(const char* name);
