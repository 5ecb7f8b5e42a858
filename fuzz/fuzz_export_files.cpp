// torma-export's readers on one file: taken as a monitor data file, an
// analysis statistics file or a node list by what it holds, as the program
// does, and what is read written out as every CSV table it holds and as JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/export_files.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile("INPUT.ALG", data, size);
  ExportFile file;
  int line = -1;
  std::string reason;
  if (ReadExportFile("INPUT.ALG", file, line, reason) != 0) {
    if (reason.empty() || line < 0) std::abort();  // every refusal says where and why
    return 0;
  }
  if (file.kind == ExportKind::kMonitor && file.samples.size() > file.seconds) std::abort();
  std::string out;
  for (ExportTable table : {ExportTable::kSummary, ExportTable::kProtocols, ExportTable::kSizes,
                            ExportTable::kStations, ExportTable::kSeconds}) {
    if (!KindHasTable(file.kind, table)) continue;
    WriteCsvHeader(file.kind, table, out);
    WriteCsvRows(file, table, out);
  }
  WriteJson(file, out, 2);
  WriteJson(file, out, 0);
  return 0;
}
