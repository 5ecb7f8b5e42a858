// Line reader of the configuration files (NODE.INI, HOSTS, VENDOR.INI): DOS
// text with carriage returns dropped, Ctrl-Z as the end of the file, comments
// from "#" or ";", at most 127 characters kept, tokens split at blanks.
#pragma once
#include <cstdio>

constexpr int kConfigLineSize = 128;  // 127 characters and the zero byte
constexpr int kMaxConfigTokens = 64;  // a stored line has at most 64 tokens

constexpr int kConfigNameSize = 256;  // a name of the current directory and its zero byte

// Opens a configuration file of the current directory for reading, or gives
// nullptr when it can't be read. The name is found whatever its case, as DOS
// finds it; the name spelt as given wins where several exist. Only ordinary
// files are read: a device such as /dev/zero under the name would never end.
//
// At most the first kMostConfigBytes of a file are read: past them it reads
// as ended, and the host is told (its file_cut service). A pending Ctrl-Break
// (the host's break_pending) ends a read at once as well, so a run is never
// kept from ending by a huge file; `whole` asks for a read that
// a break doesn't cut (the save that writes NODE.INI back). Close it with
// CloseConfigFile.
FILE* OpenConfigFile(const char* name, bool whole = false);
constexpr long long kMostConfigBytes = 16LL << 20;
// True when the read of `file` was cut, by the size bound or a break, before
// the end of the file.
bool ConfigFileCut(FILE* file);
void CloseConfigFile(FILE* file);

// The next byte of `file` as it is (no text-mode rules), within the bound;
// EOF past it. For the readers that keep a configuration file's raw lines.
int ReadConfigByte(FILE* file);
// Where the next byte of `file` comes from, and a move back to such a place.
long long ConfigFileOffset(FILE* file);
int SeekConfigFile(FILE* file, long long offset);

// Reads one line into `line` (room for kConfigLineSize bytes). Returns 1 when
// the file ended during this line (end of file or Ctrl-Z), 0 when a line feed
// ended it. Every line is handed over, also a last one without a line feed.
int ReadConfigLine(FILE* file, char* line);

// Splits a stored line in place at runs of spaces and tabs. Stores up to
// `max_tokens` token pointers and returns how many were stored.
int SplitConfigLine(char* line, char** tokens, int max_tokens);
