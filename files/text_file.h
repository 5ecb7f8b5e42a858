// Writing a DOS text file safely: each line feed becomes CR LF, every write,
// flush and close error is noticed, and the text goes to a temporary file
// beside the target that replaces the target only once it is complete. A
// failed save therefore never destroys the earlier file nor leaves half a
// file under its name.
//
// The temporary file has a name of its own that no existing file has, so a
// save never removes anything but what it wrote itself; the replaced file's
// permissions (and, where allowed, its owner) carry over. Only a regular file
// is ever replaced: a device or a pipe under the name is written directly,
// without waiting for a reader, and the target's type is checked again just
// before the rename. While the file is open, exceeding the file size limit
// makes the writes fail instead of ending the process.
//
// A symbolic link under the name is followed only where the kernel's
// protected-symlinks rule would follow it: the link belongs to the user
// running the program, or to the owner of its folder when that folder isn't
// writable by everyone. Anyone else's link there (planted to redirect a save
// made as root) is refused. A name that was free when the file was opened is
// claimed without replacing anything: when another file has taken it by the
// close, the save fails and says so in `name_taken`, and that file stays.
#pragma once
#include <signal.h>

#include <cstdio>
#include <string>

struct TextFile {
  FILE* file = nullptr;
  int failed = 0;       // a write failed; the file will not be put in place
  int in_place = 0;     // the target is a device or pipe: written directly, no rename
  int fresh = 0;        // the name was free: it is claimed, never replaced
  int name_taken = 0;   // CloseTextFile found the free name taken by another file
  std::string target;   // the file to replace (a symbolic link's target)
  std::string partial;  // the temporary file being written
  int size_signal_saved = 0;
  struct sigaction size_signal {};  // SIGXFSZ as it was before the file was opened
};

// Opens `name` in the current directory for writing. Returns 0, or -1 when
// the file can't be created (no directory entry can be made, an existing
// file of that name is read-only or a directory, a pipe of that name has no
// reader, the name is a symbolic link to nothing, or a link that may not be
// followed); nothing is changed then.
int CreateTextFile(TextFile& out, const char* name);

// Opens `name` as CreateTextFile does, for a name chosen because it was free
// (a new save's): one that holds anything by now is not replaced but fails
// at once with `name_taken` set, as it fails at the close when another file
// takes it meanwhile.
int CreateNewTextFile(TextFile& out, const char* name);

// Writes plain text; each "\n" is written as "\r\n". The text is never
// interpreted as a format.
void WriteText(TextFile& out, const char* text);
// Formats with a literal format and writes the result as WriteText does.
void WriteTextFormat(TextFile& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes and closes. 0 when everything was written and the file is in place
// under its name; -1 after any write, flush, close or rename error, or when
// the target is no longer a regular file, with the temporary file removed
// and the earlier file untouched. A name that was free at the start and is
// taken now sets `name_taken`: the save may try again under another name.
int CloseTextFile(TextFile& out);

// Writes `size` bytes as they are, for a file that is not text.
void WriteData(TextFile& out, const void* data, size_t size);
