// torma-export [--csv [--table NAME] | --json] FILE...: the files to standard
// output, only once all of them have been read; a damaged or foreign file gets
// one line naming it and the line, and exit code 1, with nothing written. CSV
// is one table under one header line, the rows of each file in turn.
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
  // Room for four output bytes for each input byte, plus one: a name of 5 bytes gets 21. The
  // returned count then cuts the string to what was written.
  std::string line(text.size() * 4 + 1, '\0');
  line.resize(EscapeControlCharacters(text.data(), text.size(), line.data(), line.size()));
  return line;
}

// What a file is, for a message.
const char* KindDescription(ExportKind kind) {
  // The phrases carry their article because the messages in main set them straight after a file
  // name or inside a sentence, as in "a node list has no table seconds".
  switch (kind) {
    case ExportKind::kMonitor:
      return "a monitor data file";
    case ExportKind::kAnalysis:
      return "an analysis statistics file";
    case ExportKind::kNodes:
      break;
  }
  return "a node list";
}

// The caller picks the stream: standard output for --help, which exits 0, and standard error for a
// usage error, so the text can't end up in redirected data.
void PrintUsage(FILE* out) {
  std::fputs(
      "usage: torma-export [--csv [--table NAME] | --json] FILE...\n"
      "  FILE          a monitor data file (.FLG), an analysis statistics file\n"
      "                (.ALG) or a node list (NODE.INI), as the analyser writes them\n"
      "  --csv         comma-separated values (the default): one table, one header\n"
      "                line, the rows of every file in turn\n"
      "  --table NAME  the table CSV holds: summary, protocols, sizes or stations\n"
      "                of an .ALG (stations unless told), seconds of an .FLG,\n"
      "                stations of NODE.INI; every file must hold the same table\n"
      "  --json        one JSON object a file with every table of it, under the\n"
      "                same names (an array of them for several files)\n"
      "Output is UTF-8 on standard output: unpadded fields, ISO 8601 times (the\n"
      "files' local time), plain numbers. Exit 0, 1 for a file that can't be\n"
      "read or isn't one of these, 255 for a usage error.\n",
      out);
}
}  // namespace

// All output is gathered in `out`, and its one write stands after the loop over the files. Each
// early return for a bad file therefore leaves standard output empty; a new error path must keep
// to that order.
int main(int argc, char** argv) {
  bool json = false;
  bool table_asked = false;
  ExportTable asked = ExportTable::kStations;
  std::vector<std::string> paths;
  // Set by "--"; every argument after it is a file name, even one such as "--json".
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      PrintUsage(stdout);
      return 0;
    } else if (!options_done && arg == "--csv") {
      // The last of --csv and --json wins: "--json --csv" gives CSV.
      json = false;
    } else if (!options_done && arg == "--json") {
      json = true;
    } else if (!options_done && (arg == "--table" || arg.rfind("--table=", 0) == 0)) {
      // Two spellings: "--table sizes" takes the next argument and moves i past it, so the name
      // isn't read as a file, while "--table=sizes" drops the 8 characters up to the equals sign.
      std::string name;
      if (arg == "--table") {
        if (i + 1 >= argc) {
          std::fputs("torma-export: --table needs a table name\n", stderr);
          PrintUsage(stderr);
          return 255;
        }
        name = argv[++i];
      } else {
        name = arg.substr(8);
      }
      if (ParseExportTable(name, asked) != 0) {
        std::fprintf(stderr,
                     "torma-export: no table %s (summary, protocols, sizes, stations, seconds)\n",
                     Printable(name).c_str());
        PrintUsage(stderr);
        return 255;
      }
      table_asked = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "torma-export: unknown option %s\n", Printable(arg).c_str());
      PrintUsage(stderr);
      return 255;
    } else {
      // A lone "-" lands here too, since an option needs more than one character; it is an
      // ordinary path, not standard input.
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fputs("torma-export: no file named\n", stderr);
    PrintUsage(stderr);
    return 255;
  }
  // Tested after all arguments are seen, so the order of --json and --table doesn't matter.
  if (json && table_asked) {
    std::fputs("torma-export: --table is for CSV; JSON holds every table\n", stderr);
    PrintUsage(stderr);
    return 255;
  }
  std::string out;
  if (json && paths.size() > 1) out += "[\n";
  // The CSV's one table: of the kind and name the first file gives.
  ExportKind csv_kind = ExportKind::kNodes;
  ExportTable csv_table = asked;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Declared inside the loop, so only one file's records are held at a time; of the earlier ones
    // just their text in `out` remains.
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
      // WriteJson gives one object, so the array's brackets and commas are added here. Three files
      // get a comma after the first and second and none after the third; a single file stays a
      // bare object.
      if (paths.size() > 1) out += i + 1 < paths.size() ? ",\n" : "\n";
    } else {
      const ExportTable table = table_asked ? asked : DefaultExportTable(file.kind);
      // Must come before any rows are written, as WriteCsvRows requires a file that holds the
      // table.
      if (!KindHasTable(file.kind, table)) {
        std::fprintf(stderr, "torma-export: %s: %s has no table %s (it has %s)\n",
                     Printable(paths[i]).c_str(), KindDescription(file.kind),
                     ExportTableName(table), KindTableNames(file.kind).c_str());
        return 255;
      }
      if (i == 0) {
        csv_kind = file.kind;
        csv_table = table;
        WriteCsvHeader(csv_kind, csv_table, out);
      } else if (file.kind != csv_kind || table != csv_table) {
        // The kind counts as well as the table: an .ALG and a NODE.INI both default to stations,
        // yet the header line depends on the kind, so they can't share one.
        std::fprintf(stderr,
                     "torma-export: %s: the %s of %s can't follow the %s of %s in one CSV "
                     "table (--json holds both)\n",
                     Printable(paths[i]).c_str(), ExportTableName(table),
                     KindDescription(file.kind), ExportTableName(csv_table),
                     KindDescription(csv_kind));
        return 255;
      }
      WriteCsvRows(file, table, out);
    }
  }
  if (json && paths.size() > 1) out += "]\n";
  // fwrite may only fill the stream's buffer, so an error such as a full disk can first show at
  // fflush; both must succeed for exit code 0.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("torma-export: can't write the output\n", stderr);
    return 1;
  }
  return 0;
}
