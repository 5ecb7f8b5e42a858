// torma-export [--csv | --json] FILE...: each file to standard output, only
// once all of them have been read; a damaged or foreign file gets one line
// naming it and the line, and exit code 1, with nothing written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "platform/dos/host_messages.h"

namespace {
// A file name or an argument in a message, its control characters escaped as
// the analyser's own messages escape them: a name can't forge a second line.
std::string Printable(const std::string& text) {
  std::string line(text.size() * 4 + 1, '\0');
  line.resize(EscapeControlCharacters(text.data(), text.size(), line.data(), line.size()));
  return line;
}

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: torma-export [--csv | --json] FILE...\n"
      "  FILE    a monitor data file (.FLG), an analysis statistics file (.ALG)\n"
      "          or a node list (NODE.INI), as the analyser writes them\n"
      "  --csv   comma-separated values, one header line a table (the default)\n"
      "  --json  one JSON object a file (an array of them for several files)\n"
      "Output is UTF-8 on standard output: unpadded fields, ISO 8601 times (the\n"
      "files' local time), plain numbers. Exit 0, 1 for a file that can't be\n"
      "read or isn't one of these, 255 for a usage error.\n",
      out);
}
}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> paths;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      PrintUsage(stdout);
      return 0;
    } else if (!options_done && arg == "--csv") {
      json = false;
    } else if (!options_done && arg == "--json") {
      json = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "torma-export: unknown option %s\n", Printable(arg).c_str());
      PrintUsage(stderr);
      return 255;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fputs("torma-export: no file named\n", stderr);
    PrintUsage(stderr);
    return 255;
  }
  std::string out;
  if (json && paths.size() > 1) out += "[\n";
  for (size_t i = 0; i < paths.size(); ++i) {
    ExportFile file;
    int line = 0;
    std::string reason;
    if (ReadExportFile(paths[i], file, line, reason) != 0) {
      if (line > 0) {
        std::fprintf(stderr, "torma-export: %s: line %d: %s\n", Printable(paths[i]).c_str(), line,
                     Printable(reason).c_str());
      } else {
        std::fprintf(stderr, "torma-export: %s: %s\n", Printable(paths[i]).c_str(),
                     Printable(reason).c_str());
      }
      return 1;
    }
    if (json) {
      WriteJson(file, out, paths.size() > 1 ? 2 : 0);
      if (paths.size() > 1) out += i + 1 < paths.size() ? ",\n" : "\n";
    } else {
      if (i > 0) out += "\n";
      WriteCsv(file, out);
    }
  }
  if (json && paths.size() > 1) out += "]\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("torma-export: can't write the output\n", stderr);
    return 1;
  }
  return 0;
}
