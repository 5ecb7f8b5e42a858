// Linked into every test binary: the binary's temporary files (TempDir()) go
// to a folder of its own, made at start and removed with everything in it at
// the end, so runs side by side never meet and nothing is left behind.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string g_scratch;
pid_t g_owner = 0;

void RemoveScratch() {
  if (getpid() != g_owner) return;  // a forked child ending leaves it alone
  std::error_code ec;
  std::filesystem::remove_all(g_scratch, ec);
}

struct ScratchTmpdir {
  ScratchTmpdir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/torma-test-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    g_scratch = pattern;
    g_owner = getpid();
    setenv("TEST_TMPDIR", g_scratch.c_str(), 1);
    atexit(RemoveScratch);
  }
} g_scratch_tmpdir;

}  // namespace
