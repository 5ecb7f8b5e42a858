// Writing a DOS text file through a temporary file beside the target.
#include "files/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// SIGXFSZ ignored while the file is open: a write past the file size limit
// then fails with EFBIG and the save is reported as failed.
void HoldSizeSignal(TextFile& out) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  out.size_signal_saved = sigaction(SIGXFSZ, &ignore, &out.size_signal) == 0;
}

void ReleaseSizeSignal(TextFile& out) {
  if (out.size_signal_saved) sigaction(SIGXFSZ, &out.size_signal, nullptr);
  out.size_signal_saved = 0;
}

// Creates a temporary file beside `target` under a name no file has yet:
// TARGET.$ and six letters or digits. `mode` as for open(2). Returns the
// descriptor, or -1.
int CreatePartial(const std::string& target, mode_t mode, std::string& partial) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    partial = target + ".$";
    for (unsigned char r : random) partial += kLetters[r % (sizeof kLetters - 1)];
    int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The real path of `name`, following every symbolic link.
int ResolvePath(const char* name, std::string& real) {
  char buffer[PATH_MAX];
  if (realpath(name, buffer) == nullptr) return -1;
  real = buffer;
  return 0;
}

// The folder that holds `name`, as a path: what comes before its last "/".
std::string FolderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, static_cast<size_t>(slash - name));
}

// The kernel's protected-symlinks rule for the link `link` at `name`: it may
// be followed when it belongs to this user, or to the owner of its folder
// where that folder isn't writable by everyone.
bool LinkMayBeFollowed(const char* name, const struct stat& link) {
  if (link.st_uid == geteuid()) return true;
  struct stat folder {};
  if (stat(FolderOf(name).c_str(), &folder) != 0) return false;
  return link.st_uid == folder.st_uid && (folder.st_mode & S_IWOTH) == 0;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid;
}

// Puts the finished temporary file under `target`, which must still be
// free: it is never replaced. 0, or -1 (errno EEXIST when it was taken).
int ClaimFreeName(const char* partial, const char* target) {
  if (renameat2(AT_FDCWD, partial, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace rename: a hard link claims the
  // name just as surely, and the temporary name then goes.
  if (link(partial, target) != 0) return -1;
  unlink(partial);
  return 0;
}

int Fail(TextFile& out) {
  ReleaseSizeSignal(out);
  out.file = nullptr;
  return -1;
}

}  // namespace

namespace {
// The temporary file's descriptor as the stream the text is written to; one
// that can't be made removes the temporary file again.
int StreamPartial(TextFile& out, int fd) {
  out.file = fdopen(fd, "wb");
  if (out.file != nullptr) return 0;
  close(fd);
  unlink(out.partial.c_str());
  return Fail(out);
}

int OpenTextFile(TextFile& out, const char* name, bool must_be_new) {
  out = TextFile{};
  out.target = name;
  if (struct stat there; must_be_new && lstat(name, &there) == 0) {
    out.name_taken = 1;
    return -1;
  }
  if (must_be_new) {
    // A free name is claimed only when the file is closed, without replacing
    // (ClaimFreeName): another instance may take it meanwhile, and then this
    // save is told so rather than replacing that file or failing.
    if (errno != ENOENT) return -1;
    HoldSizeSignal(out);
    out.fresh = 1;
    int fd = CreatePartial(out.target, 0666, out.partial);
    if (fd < 0) return Fail(out);
    return StreamPartial(out, fd);
  }
  // A link under the name is checked before it is followed, and found the
  // same once it has been, so that no other link is followed in between.
  struct stat link {};
  const bool is_link = lstat(name, &link) == 0 && S_ISLNK(link.st_mode);
  if (is_link && !LinkMayBeFollowed(name, link)) return -1;
  HoldSizeSignal(out);
  // What is under the name now. Opened without creating or truncating and
  // without waiting: a pipe with no reader refuses at once instead of
  // blocking, and the type is that of what was opened, not of a name that
  // might change in between.
  int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (is_link ? 0 : O_NOFOLLOW));
  struct stat existing {};
  bool exists = false;
  if (fd >= 0) {
    struct stat again {};
    if (fstat(fd, &existing) != 0 ||
        (is_link && (lstat(name, &again) != 0 || !SameEntry(again, link)))) {
      close(fd);
      return Fail(out);
    }
    if (!S_ISREG(existing.st_mode)) {
      // A device or pipe keeps no earlier contents: written directly, and
      // a write that would wait counts as a failed one.
      out.in_place = 1;
      out.file = fdopen(fd, "wb");
      if (out.file == nullptr) {
        close(fd);
        return Fail(out);
      }
      return 0;
    }
    close(fd);  // a regular file that may be written: it will be replaced
    exists = true;
    if (ResolvePath(name, out.target) != 0) return Fail(out);
  } else if (errno != ENOENT) {
    // Read-only, a directory, a pipe without a reader, a link put there
    // since it was looked at, ...
    return Fail(out);
  } else if (is_link || lstat(name, &link) == 0) {
    return Fail(out);  // a symbolic link to nothing: not a file to replace
  }
  out.fresh = !exists;

  fd = CreatePartial(out.target, exists ? 0600 : 0666, out.partial);
  if (fd < 0) return Fail(out);
  if (exists) {
    // The new file gets the permissions and, where allowed, the owner of
    // the one it replaces.
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Not the owner's to give away: the file stays ours.
    }
    fchmod(fd, existing.st_mode & 07777);
  }
  return StreamPartial(out, fd);
}

}  // namespace

int CreateTextFile(TextFile& out, const char* name) { return OpenTextFile(out, name, false); }

int CreateNewTextFile(TextFile& out, const char* name) { return OpenTextFile(out, name, true); }

void WriteText(TextFile& out, const char* text) {
  if (out.file == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    const char* lf = std::strchr(p, '\n');
    size_t n = lf != nullptr ? static_cast<size_t>(lf - p) : std::strlen(p);
    if (n > 0 && std::fwrite(p, 1, n, out.file) != n) out.failed = 1;
    if (lf == nullptr) break;
    if (std::fwrite("\r\n", 1, 2, out.file) != 2) out.failed = 1;
    p = lf + 1;
  }
}

void WriteTextFormat(TextFile& out, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof text)) out.failed = 1;
  WriteText(out, text);
}

int CloseTextFile(TextFile& out) {
  if (out.file == nullptr) return -1;
  if (std::fflush(out.file) != 0 || std::ferror(out.file) != 0) out.failed = 1;
  if (!out.in_place && fsync(fileno(out.file)) != 0) out.failed = 1;
  if (std::fclose(out.file) != 0) out.failed = 1;
  out.file = nullptr;
  ReleaseSizeSignal(out);
  if (out.in_place) return out.failed ? -1 : 0;
  // Only a regular file is replaced, or a name that is free again; anything
  // else put there meanwhile stays.
  if (!out.failed && out.fresh) {
    if (ClaimFreeName(out.partial.c_str(), out.target.c_str()) == 0) return 0;
    out.name_taken = errno == EEXIST;
    unlink(out.partial.c_str());
    return -1;
  }
  struct stat now {};
  bool replaceable = lstat(out.target.c_str(), &now) == 0 ? S_ISREG(now.st_mode) : errno == ENOENT;
  if (!out.failed && replaceable && rename(out.partial.c_str(), out.target.c_str()) == 0) return 0;
  unlink(out.partial.c_str());
  return -1;
}

void WriteData(TextFile& out, const void* data, size_t size) {
  if (out.file == nullptr || size == 0) return;
  if (std::fwrite(data, 1, size, out.file) != size) out.failed = 1;
}
