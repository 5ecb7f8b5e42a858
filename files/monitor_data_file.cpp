// The monitor data file: seven header lines and one line for each second, in
// Shift-JIS with CR LF line ends. The text file writer puts the file in place
// only once all of it has been written.
#include "files/monitor_data_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "accounting/monitor_series.h"
#include "files/save_name.h"
#include "files/text_file.h"
#include "platform/services/host_services.h"
#include "screen/graphics.h"
#include "screen/message_box.h"

namespace {
void WriteHeader(TextFile& out, const MonitorSeries& series, uint32_t count) {
  WriteTextFormat(out, "ＴＯＲＭＡ for DOS/V  %s  %s\n", kVersionText, kMakerNotice);
  WriteText(out, "モニタモード データ\n");
  WriteText(out, "\n");
  WriteTextFormat(out, "測定開始時：, %02u/%02u/%02u, %02u:%02u:%02u\n",
                  unsigned(series.start_year), unsigned(series.start_month),
                  unsigned(series.start_day), unsigned(series.start_hour),
                  unsigned(series.start_minute), unsigned(series.start_second));
  WriteTextFormat(out, "測定時間[s]：, %u\n", unsigned(count));
  WriteText(out, "\n");
  WriteText(out, "データ番号[s], フレーム数[/s], 使用率[%], エラー数[/s]\n");
}

void WriteSeconds(TextFile& out, const MonitorSeries& series, uint32_t count) {
  for (uint32_t i = 0; i < count && !out.failed; i++) {
    const unsigned utilisation = series.utilisation[i];
    WriteTextFormat(out, "%u, %u, %u.%1u, %u\n", unsigned(i + 1), unsigned(series.frames[i]),
                    utilisation / 10, utilisation % 10, unsigned(series.errors[i]));
  }
}
}  // namespace

void BuildMonitorFileName(char name[13]) {
  const MonitorSeries& series = GetMonitorSeries();
  std::snprintf(name, 13, "%02d%02d%02d%02d.FLG", int(series.start_month % 100),
                int(series.start_day % 100), int(series.start_hour % 100),
                int(series.start_minute % 100));
}

namespace {
int WriteMonitorFileAs(const char* name, bool fresh) {
  const MonitorSeries& series = GetMonitorSeries();
  const uint32_t count = series.count < kMonitorSeriesLength ? series.count : kMonitorSeriesLength;
  TextFile out;
  if ((fresh ? CreateNewTextFile(out, name) : CreateTextFile(out, name)) != 0)
    return out.name_taken ? -3 : -1;
  WriteHeader(out, series, count);
  WriteSeconds(out, series, count);
  if (CloseTextFile(out) == 0) return 0;
  return out.name_taken ? -3 : -2;
}
}  // namespace

int WriteMonitorFile(const char* name) { return WriteMonitorFileAs(name, false); }

int WriteNewMonitorFile(const char* name) { return WriteMonitorFileAs(name, true); }

void SaveMonitorData() {
  if (GetMonitorSeries().count == 0) {
    CurrentHostServices().save_failed(" ", "nothing measured");
    ShowMessage(" ", "     データがありません", "");
    return;
  }
  const MonitorSeries& series = GetMonitorSeries();
  char name[13];
  BuildMonitorFileName(name);
  char stem[kSaveStemSize];
  static const char* const kExtensions[] = {"FLG"};
  char base[13];
  std::memcpy(base, name, sizeof base);
  int result = -3;
  // A name another save took while this one was written: the next free one.
  for (int attempt = 0; result == -3 && attempt < kSaveNameAttempts; ++attempt) {
    const int chosen =
        ChooseSaveStem(SaveKind::kMonitor, series.measurement, base, kExtensions, 1, stem);
    if (chosen < 0) {
      CurrentHostServices().save_failed(base, "every free name is taken");
      ShowMessage(base, "    ファイルが開けません", "");
      return;
    }
    std::snprintf(name, sizeof name, "%s.FLG", stem);
    result = chosen == 0 ? WriteNewMonitorFile(name) : WriteMonitorFile(name);
  }
  if (result == 0) NoteSavedStem(SaveKind::kMonitor, series.measurement, stem);
  if (result == -1) {
    CurrentHostServices().save_failed(name, "the file can't be created");
    ShowMessage(name, "    ファイルが開けません", "");
  } else if (result != 0) {
    CurrentHostServices().save_failed(name, "writing the file failed");
    ShowMessage(name, "    書き込みに失敗しました", "");
  } else {
    CurrentHostServices().file_saved(name);
    ShowMessage(name, "　　というファイル名で", "　　　　データをセーブしました");
  }
}
