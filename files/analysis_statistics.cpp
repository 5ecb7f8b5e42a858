// The analysis statistics file: start, length, totals and peaks, the frames of
// each protocol and size class, and one line per station.
#include "files/analysis_statistics.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "accounting/frame_accounting.h"
#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "analysis/analysis_result.h"
#include "files/capture_file.h"
#include "files/save_name.h"
#include "files/text_file.h"
#include "platform/services/host_services.h"
#include "screen/graphics.h"
#include "screen/message_box.h"

namespace {
// Saves the last analysis result as a text file and, when asked, the captured frames beside it
// under the same stem. SaveAnalysisStatistics chooses a stem, lets WriteAnalysisFile write the
// report and chooses again if the name was taken in the meantime. The stem is noted only once the
// report is complete, and the capture file comes after that. Each outcome goes both to the host
// services and to a message box.
unsigned long Long(uint32_t value) { return value; }
}  // namespace

void AnalysisFileName(char* name) {
  const AnalysisResult& r = GetAnalysisResult();
  // The remainders hold each number to two digits, so the name always fits its 13 bytes: 7 March,
  // 14:05 gives "03071405.ALG".
  std::snprintf(name, 13, "%02u%02u%02u%02u.ALG", r.start_month % 100u, r.start_day % 100u,
                r.start_hour % 100u, r.start_minute % 100u);
}

void WriteNodeStatisticsRow(TextFile& out, unsigned index) {
  const NodeEntry& entry = GetNodeTable()[index];
  uint8_t mac[6];
  // The two slots yield three address bytes each, joined here into the six in written order.
  MacSlotBytes(entry.address_first, mac);
  MacSlotBytes(entry.address_second, mac + 3);
  WriteTextFormat(out, "%5u,", index + 1);
  WriteTextFormat(out, "%02x:%02x:%02x:%02x:%02x:%02x,", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
  if (entry.ip_count != 0) {
    const uint8_t* ip = entry.ip_address;
    WriteTextFormat(out, "%3u.%3u.%3u.%3u,", ip[0], ip[1], ip[2], ip[3]);
    WriteText(out, entry.ip_count > 1 ? " 有り," : "  ,");
  } else {
    // Fills both the address and the multiple-address column, so the frame count stays in the
    // fifth.
    WriteText(out, " ----  ,  ,");
  }
  WriteTextFormat(out, "%10lu\n", Long(entry.frames_sent));
}

namespace {
// Writes the statistics to `name`: 0; -1 when the file can't be created, -2
// when writing it failed, -3 when its free name was taken meanwhile (`fresh`:
// the name was chosen because it was free, and is never replaced).
int WriteAnalysisFile(const char* name, bool fresh) {
  const AnalysisResult& r = GetAnalysisResult();
  TextFile out;
  if ((fresh ? CreateNewTextFile(out, name) : CreateTextFile(out, name)) != 0)
    return out.name_taken ? -3 : -1;
  uint32_t protocol[8];
  uint32_t size[7];
  CopyProtocolCounters(protocol);
  CopySizeCounters(size);

  WriteText(out, "ＴＯＲＭＡ for DOS/V  ");
  WriteText(out, kVersionText);
  WriteText(out, "  ");
  WriteText(out, kMakerNotice);
  WriteText(out, "\n");
  WriteText(out, "解析測定モード 統計データ\n\n");
  WriteTextFormat(out, "測定開始時：, %02u/%02u/%02u, ", r.start_year, r.start_month, r.start_day);
  WriteTextFormat(out, "%02u:%02u:%02u\n", r.start_hour, r.start_minute, r.start_second);
  WriteTextFormat(out, "測定時間[s]：, %lu\n\n", Long(r.elapsed_seconds));
  // Read once, so the number printed here and the number of station lines agree.
  const unsigned count = GetNodeCount();
  WriteTextFormat(out, "稼動ノード数：, %u\n\n", count);
  WriteTextFormat(out, "合計フレーム数：, %lu\n", Long(r.total_frames));
  WriteTextFormat(out, "最大フレーム数：, %u\n", r.peak_frames);
  // The peak is held in tenths of a percent: 873 prints as 87.3.
  WriteTextFormat(out, "最大使用率[%%]：, %u.%1u\n", r.peak_utilisation / 10u,
                  r.peak_utilisation % 10u);
  WriteText(out, "\nプロトコル割合\n");
  WriteText(out, "プロトコル,IP, ARP, IPX, AppleTalk, NetBEUI, IEEE802.3, Other\n");
  // The counters are not stored in the order of the heading, so the indexes follow the heading:
  // IEEE802.3 is counter 0 and Other is counter 7.
  WriteTextFormat(out, "フレーム数, %lu, %lu, %lu, %lu, %lu, %lu, %lu\n", Long(protocol[2]),
                  Long(protocol[3]), Long(protocol[4]), Long(protocol[5]), Long(protocol[6]),
                  Long(protocol[0]), Long(protocol[7]));
  WriteText(out, "\nフレームサイズ分類\n");
  WriteText(out, "サイズ, ～64, ～128, ～256, ～512, ～1024, ～1514\n");
  WriteTextFormat(out, "フレーム数,%lu,%lu,%lu,%lu,%lu,%lu\n", Long(size[0]), Long(size[1]),
                  Long(size[2]), Long(size[3]), Long(size[4]), Long(size[5]));
  WriteText(out, "\nノード統計情報\n");
  WriteText(out, "No, MACアドレス, IPアドレス, 複数IP送信, 送信フレーム数\n");
  for (unsigned i = 0; i < count; ++i) WriteNodeStatisticsRow(out, i);
  // The result of the writes above is only looked at here. A taken name can also show up at this
  // point, and is told apart so that the caller tries another.
  if (CloseTextFile(out) == 0) return 0;
  return out.name_taken ? -3 : -2;
}
}  // namespace

void SaveAnalysisStatistics() {
  const AnalysisResult& r = GetAnalysisResult();
  if (r.elapsed_seconds == 0) {
    CurrentHostServices().save_failed(" ", "nothing measured");
    ShowMessage(" ", "     データがありません", "");
    return;
  }
  char name[13];
  AnalysisFileName(name);
  char stem[kSaveStemSize];
  // With --save-capture the stem must be free for the capture file as well.
  static const char* const kExtensions[] = {"ALG", "PCA"};
  const bool with_capture = CurrentHostServices().save_capture;
  char base[13];
  // `name` is rewritten on each attempt, so the name made from the start time is kept as the basis
  // for every choice.
  std::memcpy(base, name, sizeof base);
  // Starting as "name taken" lets the loop run its first attempt.
  int result = -3;
  // A name another save took while this one was written: the next free one.
  for (int attempt = 0; result == -3 && attempt < kSaveNameAttempts; ++attempt) {
    // The count selects how much of kExtensions is checked: .ALG alone, or .PCA as well.
    const int chosen = ChooseSaveStem(SaveKind::kAnalysis, r.measurement, base, kExtensions,
                                      with_capture ? 2 : 1, stem);
    if (chosen < 0) {
      CurrentHostServices().save_failed(base, "every free name is taken");
      ShowMessage(base, "    ファイルが開けません", "");
      return;
    }
    std::snprintf(name, sizeof name, "%s.ALG", stem);
    // Only a result of 0 from ChooseSaveStem asks for a file that must not exist yet.
    result = WriteAnalysisFile(name, chosen == 0);
  }
  if (result == -1) {
    CurrentHostServices().save_failed(name, "the file can't be created");
    ShowMessage(name, "    ファイルが開けません", "");
    return;
  }
  // Covers a failed write and also a name that was still taken after the last attempt.
  if (result != 0) {
    CurrentHostServices().save_failed(name, "writing the file failed");
    ShowMessage(name, "    書き込みに失敗しました", "");
    return;
  }
  NoteSavedStem(SaveKind::kAnalysis, r.measurement, stem);
  CurrentHostServices().file_saved(name);
  if (with_capture) {
    char capture_name[13];
    std::snprintf(capture_name, sizeof capture_name, "%s.PCA", stem);
    // A failure here leaves the .ALG in place, already reported as saved and its stem noted.
    if (WriteCaptureFile(capture_name) != 0) {
      CurrentHostServices().save_failed(capture_name, "writing the file failed");
      ShowMessage(capture_name, "    書き込みに失敗しました", "");
      return;
    }
    CurrentHostServices().file_saved(capture_name);
    char both[24];
    // At most 12 + 7 characters and the terminator, which fits the 24 bytes.
    std::snprintf(both, sizeof both, "%s + .PCA", name);
    ShowMessage(both, "　　というファイル名で", "　　　　データをセーブしました");
    return;
  }
  ShowMessage(name, "　　というファイル名で", "　　　　データをセーブしました");
}
