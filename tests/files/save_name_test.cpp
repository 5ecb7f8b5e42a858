// Save names in a folder that can be written and searched but not listed
// (mode 333): the names already there are found in any case all the same,
// by name, so a save never takes a name beside one that differs only in case.
#include "files/save_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_names.h"
#include "tests/files/scratch_dir.h"

namespace {

// Runs `body` in a child process as the user nobody when this is root (who
// may list any folder), in `folder`; what it writes to its pipe comes back.
template <typename F>
std::string AsUserIn(const std::string& folder, F body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    if (chdir(folder.c_str()) != 0) _exit(101);
    const std::string text = body();
    if (write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(102);
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child failed with " + std::to_string(WEXITSTATUS(status));
  return text;
}

TEST(SaveName, AFolderThatCantBeListedIsProbedNameByName) {
  ScratchDir dir;
  chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(mkdir("wo", 0755), 0);
  WriteBytes("wo/11142213.alg", "someone's\r\n");
  WriteBytes("wo/Node.Ini", "x");
  WriteBytes("wo/node.ini", "x");
  WriteBytes("wo/111422~1.Alg", "x");
  ASSERT_EQ(chmod("wo", 0333), 0);
  struct Case {
    const char* name;
    const char* found;  // "-" for none
  };
  const Case cases[] = {
      {"11142213.ALG", "11142213.alg"}, {"NODE.INI", "Node.Ini"},
      {"node.ini", "node.ini"},         {"HOSTS", "-"},
      {"111422~1.alg", "111422~1.Alg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        AsUserIn(dir.path() + "/wo",
                 [&] {
                   char found[64];
                   return std::string(FindDosName(c.name, found, sizeof found) == 0 ? found : "-");
                 }),
        c.found)
        << c.name;
  }
  // The save's stem gives way past both names taken in small letters.
  EXPECT_EQ(AsUserIn(dir.path() + "/wo",
                     [] {
                       static const char* const kExtensions[] = {"ALG"};
                       char stem[kSaveStemSize];
                       return ChooseSaveStem(SaveKind::kAnalysis, 1, "11142213", kExtensions, 1,
                                             stem) >= 0
                                  ? std::string(stem)
                                  : std::string("none");
                     }),
            "111422~2");
  chmod("wo", 0755);
}

}  // namespace
