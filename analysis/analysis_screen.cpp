// The analysis screen: panels, labels, scale labels, value cells and graph.
#include "analysis/analysis_screen.h"

#include <cstring>

#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/catalogue.h"
#include "screen/decimal_text.h"
#include "screen/shown_figures.h"
#include "screen/texts.h"
#include "shell/run_settings.h"

namespace {
constexpr int kLabelColour = 15;
constexpr int kHeaderColour = 3;
constexpr int kScaleColour = 0;
constexpr int kBandColour = 4;
constexpr int kGraphLeft = 30;
constexpr int kGraphRight = 230;
constexpr int kGraphLastLine = 430;
constexpr int kScaleTop = 431;

// The panels drawn with DrawPanel. The graph's panel is the seventh and is left out because it
// goes through DrawPixelPanel and ErasePixelPanel.
const Panel* const kCellPanels[] = {&kAnalysisModePanel,        &kAnalysisFramesPanel,
                                    &kAnalysisUtilisationPanel, &kAnalysisNodesPanel,
                                    &kProtocolSharePanel,       &kSizeClassPanel};

struct Label {
  int column, row;
  const char* text;
};

const Label kFigureLabels[] = {
    {62, 4, "開始時 |"}, {62, 5, " 経過  |"}, {62, 6, "CPU空き|"}, {62, 7, "ｷｬﾌﾟﾁｬ |"},
    {62, 10, "毎秒 |"},  {62, 11, "最大 |"},  {62, 12, "合計 |"},  {62, 15, "毎秒 |"},
    {62, 16, "最大 |"},  {62, 17, "Bytes|"},  {62, 21, "送信 |"},
};

const char* const kProtocolLabels[] = {"IP     |", "ARP    |", "IPX    |", "AppleTk|",
                                       "NetBEUI|", "IEEE   |", "Other  |"};
// Counter elements shown in the rows IP, ARP, IPX, AppleTalk, NetBEUI,
// IEEE802.3 and Other; element 1 (SNAP) is not shown.
const int kProtocolElements[] = {2, 3, 4, 5, 6, 0, 7};
// Row i shows size[i]. There are six rows for seven counters: frames above 1514 bytes have no row,
// so the shares shown can add up to less than 100.
const char* const kSizeLabels[] = {"     64|", "～  128|", "～  256|",
                                   "～  512|", "～ 1024|", "～ 1514|"};

struct ScaleLabels {
  const char* middle;
  const char* end;
};
// Indexed by the zoom level. The end label is the percentage at which GraphBarLength reaches 200
// pixels, so the two must change together: at level 2 the bar is u / 2, full at 400 tenths, hence
// 40.
const ScaleLabels kScaleLabels[6] = {{"  5", " 10"}, {" 10", " 20"}, {" 20", " 40"},
                                     {" 40", " 80"}, {" 50", "100"}, {" 50", "100"}};

// A fixed label: graphics text at the top-left of its cell, one pixel down.
void DrawLabel(int column, int row, const char* text, int colour) {
  // Cells are 8 by 19 pixels and counted from 1: column 62, row 4 starts at x = 488, y = 58.
  DrawText(8 * (column - 1), 19 * (row - 1) + 1, Tr(text), colour, kScreenFont);
}

// A value cell's text, from `text` to `end`, at the cell.
void WriteCell(int column, int row, const char* text, const char* end) {
  ConsoleGotoXY(column, row);
  ConsoleWrite(text, static_cast<size_t>(end - text));
}
void WriteCell(int column, int row, const char* text) {
  WriteCell(column, row, text, text + std::strlen(text));
}

// A figure and a text after it.
void WriteFigure(int column, int row, uint64_t value, int width, const char* after) {
  char text[64];
  WriteCell(column, row, text, PutText(PutDecimal(text, value, width), after));
}

// Keeps the level within 0 to 5, because it indexes kScaleLabels; the labels and the bars both
// take it from here and so agree.
int CurrentZoom() {
  if (ZoomLevel < 0) return 0;
  if (ZoomLevel > 5) return 5;
  return ZoomLevel;
}

void DrawMiddleAndEndLabels() {
  const ScaleLabels& labels = kScaleLabels[CurrentZoom()];
  DrawText(118, kScaleTop, labels.middle, kScaleColour, kSmallFont);
  DrawText(212, kScaleTop, labels.end, kScaleColour, kSmallFont);
}

// Truncated percentage; `total` must not be 0. The product is taken in 64 bits because count × 100
// passes 32 bits from 42949673 frames on.
unsigned Share(uint32_t count, uint32_t total) {
  return static_cast<unsigned>(static_cast<uint64_t>(count) * 100u / total);
}

// The figures shown in the value cells (see screen/shown_figures.h).
ShownFigure shown_idle, shown_second_frames, shown_peak_frames, shown_total_frames;
ShownFigure shown_second_utilisation, shown_peak_utilisation, shown_kilobytes, shown_nodes;
ShownFigure shown_protocol[7], shown_size[6];  // a row's count and share

}  // namespace

void DrawAnalysisScreen(int16_t what) {
  // Drawing or erasing the panels empties the cells, so the remembered figures must go too, or an
  // unchanged figure would not be written again. A zoom change leaves the cells alone and keeps
  // them.
  if (what != 5) ForgetShownFigures();
  if (what == 1) {
    DrawPixelPanel(kAnalysisUtilisationGraphPanel);
    DrawText(30, kScaleTop, "0", kScaleColour, kSmallFont);
    DrawMiddleAndEndLabels();
    for (const Panel* panel : kCellPanels) DrawPanel(*panel);
    for (const Label& label : kFigureLabels)
      DrawLabel(label.column, label.row, label.text, kLabelColour);
    DrawLabel(35, 5, "ﾌﾟﾛﾄｺﾙ  ﾌﾚｰﾑ数  割合[%]", kHeaderColour);
    for (int i = 0; i < 7; ++i) DrawLabel(35, 6 + i, kProtocolLabels[i], kLabelColour);
    DrawLabel(35, 15, "  ｻｲｽﾞ    ﾌﾚｰﾑ数   [%]", kHeaderColour);
    for (int i = 0; i < 6; ++i) DrawLabel(35, 16 + i, kSizeLabels[i], kLabelColour);
    return;
  }
  if (what == 5) {
    // Wipes the old middle and end labels. The "0" at x = 30 lies outside the rectangle and is the
    // same at every zoom level.
    FillRect(120, 432, 230, 441, kBandColour);
    DrawMiddleAndEndLabels();
    return;
  }
  ErasePixelPanel(kAnalysisUtilisationGraphPanel);
  for (const Panel* panel : kCellPanels) ErasePanel(*panel);
}

void ShowStartTime(unsigned hour, unsigned minute, unsigned second) {
  char text[64];
  WriteCell(70, 4, text, PutClockTime(text, hour, minute, second));
}

void ShowElapsedTime(uint32_t e) {
  char text[64];
  WriteCell(70, 5, text, PutElapsedTime(text, e));
}

void ShowIdlePasses(uint32_t idle_passes) {
  if (!FigureShown(shown_idle, idle_passes)) WriteFigure(70, 6, idle_passes, 7, " ");
}
void ShowSecondFrames(uint32_t frames) {
  if (!FigureShown(shown_second_frames, frames)) WriteFigure(68, 10, frames, 9, " ");
}
void ShowPeakFrames(uint32_t frames) {
  if (!FigureShown(shown_peak_frames, frames)) WriteFigure(68, 11, frames, 9, " ");
}
void ShowTotalFrames(uint32_t frames) {
  if (!FigureShown(shown_total_frames, frames)) WriteFigure(68, 12, frames, 9, " ");
}

void ShowSecondUtilisation(uint32_t u) {
  if (FigureShown(shown_second_utilisation, u)) return;
  char text[64];
  WriteCell(68, 15, text, PutTenths(text, u));
}
void ShowPeakUtilisation(uint32_t u) {
  if (FigureShown(shown_peak_utilisation, u)) return;
  char text[64];
  WriteCell(68, 16, text, PutTenths(text, u));
}
void ShowSecondKilobytes(uint64_t bytes) {
  // Compares the shifted value, the one on the screen, so a change within the same 1024 bytes
  // writes nothing; 1023 bytes show as 0.
  if (!FigureShown(shown_kilobytes, bytes >> 10)) WriteFigure(68, 17, bytes >> 10, 9, "k");
}
void ShowNodeCount(unsigned count) {
  if (FigureShown(shown_nodes, count)) return;
  char text[64];
  text[0] = ' ';
  WriteCell(68, 21, text, PutDecimal(text + 1, count, 7));
}

void ShowCaptureOff() { WriteCell(70, 7, "   OFF"); }
void ClearCaptureStatus() { WriteCell(70, 7, "        "); }
void ShowCaptureCount(unsigned count) { WriteFigure(73, 7, count, 4, ""); }
void ShowCaptureFull(unsigned count) { WriteFigure(70, 7, count, 4, "Full"); }
void ShowCaptureStopped(unsigned count) { WriteFigure(70, 7, count, 4, "Stop"); }
// The count lands at column 73, where ShowCaptureCount puts it, so a ring that wraps only gains
// the "L" in front.
void ShowRingWrapped(unsigned count) {
  char text[64];
  text[0] = 'L', text[1] = ' ';
  WriteCell(71, 7, text, PutDecimal(text + 2, count, 4));
}

void ShowShareTables(const uint32_t protocol[8], const uint32_t size[7], uint32_t total) {
  // Before the first frame there is no share to work out and Share would divide by zero; the rows
  // stay as they are.
  if (total == 0) return;
  // "%7lu  %3u": the count and its share, written where either changed.
  auto write_row = [](ShownFigure& shown, int column, int row, uint32_t count, unsigned share) {
    // Count and share are packed into one key, since the share can move while the count stands
    // still: 50 of 100 frames is 50, 50 of 200 is 25.
    if (FigureShown(shown, uint64_t{count} << 32 | share)) return;
    char text[64], *end = PutDecimal(text, count, 7);
    *end++ = ' ';
    *end++ = ' ';
    WriteCell(column, row, text, PutDecimal(end, share, 3));
  };
  for (int i = 0; i < 7; ++i) {
    uint32_t count = protocol[kProtocolElements[i]];
    write_row(shown_protocol[i], 44, 6 + i, count, Share(count, total));
  }
  for (int i = 0; i < 6; ++i) write_row(shown_size[i], 45, 16 + i, size[i], Share(size[i], total));
}

// `u` is in tenths of a per cent. For 150 (15 %) the bar is 200 pixels at level 0, 150 at level 1,
// 75 at level 2 and 30 from level 4 on.
uint32_t GraphBarLength(uint32_t u, int zoom_level) {
  uint32_t length;
  if (zoom_level <= 0) {
    // The limit is tested before doubling, because 2 * u would wrap for a very large `u` and give
    // a short bar.
    length = u > 100 ? 200 : 2 * u;
  } else if (zoom_level <= 3) {
    length = u >> (zoom_level - 1);
  } else {
    length = u / 5;
  }
  return length > 200 ? 200 : length;
}

void DrawGraphLine(int& y, uint32_t utilisation) {
  // The mark ahead of the line goes first: the next fill takes row y + 1 back for this line. The
  // bottom line, 430, has no row below it and gets no mark.
  if (y < kGraphLastLine) FillRect(kGraphLeft, y + 1, kGraphRight, y + 3, 12);
  FillRect(kGraphLeft, y, kGraphRight, y + 1, 0);
  int length = static_cast<int>(GraphBarLength(utilisation, CurrentZoom()));
  FillRect(kGraphLeft, y, kGraphLeft + length, y + 1, 9);
  y += 2;
  // Lines sit on every second row from 70 to 430; after 430, y becomes 432 and the graph starts
  // over at the top.
  if (y > kScaleTop) y = kGraphFirstLine;
}

// An empty line looks the same whenever it is drawn, and each line hides the
// mark the line before it left: of a long stretch only the last round of the
// graph shows, and the lines of a round up to the bottom, or from the top,
// are one fill.
void DrawEmptyGraphLines(int& y, uint32_t count) {
  // 181 lines, (430 - 70) / 2 + 1.
  constexpr uint32_t kLines = (kGraphLastLine - kGraphFirstLine) / 2 + 1;
  if (count == 0) return;
  uint32_t left = count < kLines ? count : kLines;
  uint32_t line = (static_cast<uint32_t>(y - kGraphFirstLine) / 2 + (count - left)) % kLines;
  int bar_end = kGraphLeft + static_cast<int>(GraphBarLength(0, CurrentZoom()));
  int last = y;
  while (left > 0) {
    uint32_t lines = left < kLines - line ? left : kLines - line;
    int top = kGraphFirstLine + 2 * static_cast<int>(line);
    last = top + 2 * static_cast<int>(lines - 1);
    FillRect(kGraphLeft, top, kGraphRight, last + 1, 0);
    // Utilisation 0 gives length 0 at every level, so this paints just the left edge, as
    // DrawGraphLine does for an empty bar.
    FillRect(kGraphLeft, top, bar_end, last + 1, 9);
    left -= lines;
    line = (line + lines) % kLines;
  }
  // Only the last line's mark survives, on the two rows below it; in the example the last line is
  // at 106 and the mark at 108 and 109.
  if (last < kGraphLastLine) FillRect(kGraphLeft, last + 2, kGraphRight, last + 3, 12);
  // `line` has already wrapped, so y is the row for the next second: 108 in the example, or 70
  // after the bottom line.
  y = kGraphFirstLine + 2 * static_cast<int>(line);
}
