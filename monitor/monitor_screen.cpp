// The monitor screen: panels, labels, scale labels and the graph lines.
#include "monitor/monitor_screen.h"

#include <cstdio>

#include "platform/services/host_services.h"
#include "platform/video/surface.h"
#include "screen/catalogue.h"
#include "screen/colours.h"
#include "screen/shown_figures.h"
#include "screen/texts.h"
#include "shell/run_settings.h"

namespace {
constexpr int kColourFramesBar = 10;
constexpr int kColourUtilisationBar = 9;
constexpr int kColourErrorsBar = 12;
constexpr int kColourScaleLabel = 0;
constexpr int kColourLabel = 15;

constexpr int kFramesLeft = 30, kFramesRight = 230;
constexpr int kUtilisationLeft = 245, kUtilisationRight = 445;
constexpr uint32_t kFullBar = 200;

// Scale labels sit in the band under each graph.
constexpr int kScaleTop = 431;
constexpr int kFramesMiddleX = 112, kFramesEndX = 206;
constexpr int kUtilisationMiddleX = 333, kUtilisationEndX = 427;
// The part of the band that DrawMonitorScreen (5) paints over.
constexpr int kBandTop = 432, kBandBottom = 441;

const MonitorScaleLabels kScaleLabels[6] = {
    {"  50", " 100", "  5", " 10"}, {" 100", " 200", " 10", " 20"}, {" 200", " 400", " 20", " 40"},
    {" 400", " 800", " 40", " 80"}, {" 800", "1600", " 50", "100"}, {"1600", "3200", " 50", "100"},
};

// A fixed label at a text cell, in the screen font.
struct CellLabel {
  int column, row;
  const char* text;
};

const CellLabel kModeLabels[] = {{62, 4, "開始時 |"}, {62, 5, " 経過  |"}, {62, 6, "CPU空き|"}};
const CellLabel kFramesLabels[] = {{62, 10, "毎秒 |"}, {62, 11, "最大 |"}, {62, 12, "合計 |"}};
const CellLabel kUtilisationLabels[] = {{62, 15, "毎秒 |"}, {62, 16, "最大 |"}, {62, 17, "Bytes|"}};
const CellLabel kErrorsLabels[] = {{62, 20, "毎秒 |"}, {62, 21, "最大 |"}, {62, 22, "合計 |"}};

void DrawCellLabels(const CellLabel (&labels)[3]) {
  for (const CellLabel& label : labels) {
    DrawText(8 * (label.column - 1), 19 * (label.row - 1) + 1, Tr(label.text), kColourLabel,
             kScreenFont);
  }
}

int CurrentZoom() {
  if (ZoomLevel < 0) return 0;
  if (ZoomLevel > 5) return 5;
  return ZoomLevel;
}

// The frames graph's full scale at a zoom level, on a 10 Mbit/s line, is
// 100 << level frames a second.
uint64_t BaseFramesFullScale(int zoom) { return uint64_t(100) << zoom; }

// A frames scale value in at most five characters of the small font:
// " 800", "5000", "16k", "12.5k", "320k", "1.6M", "128M".
void FormatScaleValue(uint64_t n, char* out, size_t size) {
  if (n < 10000) {
    std::snprintf(out, size, "%4llu", static_cast<unsigned long long>(n));
    return;
  }
  const uint64_t unit = n < 1'000'000 ? 1000 : 1'000'000;
  const char suffix = unit == 1000 ? 'k' : 'M';
  const uint64_t whole = n / unit, tenth = n % unit * 10 / unit;
  if (tenth == 0 || whole >= 100) {
    std::snprintf(out, size, "%llu%c", static_cast<unsigned long long>(whole), suffix);
  } else {
    std::snprintf(out, size, "%llu.%llu%c", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(tenth), suffix);
  }
}

void DrawMiddleAndEndLabels() {
  const MonitorScaleLabels& labels = MonitorScaleLabelsFor(CurrentZoom());
  DrawText(kFramesMiddleX, kScaleTop, labels.frames_middle, kColourScaleLabel, kSmallFont);
  // A longer end label keeps its right edge at the graph's.
  const int end_width = TextWidth(labels.frames_end, kSmallFont);
  const int end_x = end_width > 24 ? kFramesRight - end_width : kFramesEndX;
  DrawText(end_x, kScaleTop, labels.frames_end, kColourScaleLabel, kSmallFont);
  DrawText(kUtilisationMiddleX, kScaleTop, labels.utilisation_middle, kColourScaleLabel,
           kSmallFont);
  DrawText(kUtilisationEndX, kScaleTop, labels.utilisation_end, kColourScaleLabel, kSmallFont);
}

void DrawWholeScreen() {
  DrawPixelPanel(kMonitorFramesGraphPanel);
  DrawPixelPanel(kMonitorUtilisationGraphPanel);
  DrawText(kFramesLeft, kScaleTop, "0", kColourScaleLabel, kSmallFont);
  DrawText(kUtilisationLeft, kScaleTop, "0", kColourScaleLabel, kSmallFont);
  DrawMiddleAndEndLabels();
  DrawPanel(kMonitorModePanel);
  DrawCellLabels(kModeLabels);
  DrawPanel(kMonitorFramesPanel);
  DrawCellLabels(kFramesLabels);
  DrawPanel(kMonitorUtilisationPanel);
  DrawCellLabels(kUtilisationLabels);
  DrawPanel(kMonitorErrorsPanel);
  DrawCellLabels(kErrorsLabels);
}

void RedrawScaleLabels() {
  FillRect(kFramesMiddleX, kBandTop, kFramesRight, kBandBottom, kColourBand);
  FillRect(kUtilisationMiddleX, kBandTop, kUtilisationRight, kBandBottom, kColourBand);
  DrawMiddleAndEndLabels();
}

void EraseWholeScreen() {
  ErasePixelPanel(kMonitorFramesGraphPanel);
  ErasePixelPanel(kMonitorUtilisationGraphPanel);
  ErasePanel(kMonitorModePanel);
  ErasePanel(kMonitorFramesPanel);
  ErasePanel(kMonitorUtilisationPanel);
  ErasePanel(kMonitorErrorsPanel);
}

uint32_t AtMostFullBar(uint32_t length) { return length > kFullBar ? kFullBar : length; }
}  // namespace

const MonitorScaleLabels& MonitorScaleLabelsFor(int zoom) {
  if (zoom < 0) zoom = 0;
  if (zoom > 5) zoom = 5;
  const uint64_t link = CurrentHostServices().link_bits_per_second();
  if (link == kDefaultLinkBits) return kScaleLabels[zoom];
  // On another link the frames scale grows with it, while the utilisation
  // scale stays as it is, being a share of the link.
  static char middle[24], end[24];
  static MonitorScaleLabels scaled;
  FormatScaleValue(BaseFramesFullScale(zoom) / 2 * link / kDefaultLinkBits, middle, sizeof middle);
  FormatScaleValue(BaseFramesFullScale(zoom) * link / kDefaultLinkBits, end, sizeof end);
  scaled = kScaleLabels[zoom];
  scaled.frames_middle = middle;
  scaled.frames_end = end;
  return scaled;
}

void DrawMonitorScreen(int16_t what) {
  if (what != 5) ForgetShownFigures();
  if (what == 1) {
    DrawWholeScreen();
  } else if (what == 5) {
    RedrawScaleLabels();
  } else {
    EraseWholeScreen();
  }
}

// Lengths are worked out in 32 bits and cut to the full bar afterwards, so a
// huge figure can't wrap round to a short bar.
uint32_t FramesBarLength(uint32_t frames, int zoom) {
  const uint64_t link = CurrentHostServices().link_bits_per_second();
  if (link != kDefaultLinkBits) {
    // The full scale, which grows with the link, is 200 pixels long.
    if (zoom < 0) zoom = 0;
    if (zoom > 5) zoom = 5;
    const uint64_t length =
        uint64_t(frames) * kFullBar * kDefaultLinkBits / (BaseFramesFullScale(zoom) * link);
    return length > kFullBar ? kFullBar : uint32_t(length);
  }
  if (zoom <= 0) return AtMostFullBar(frames > kFullBar ? kFullBar : 2 * frames);
  return AtMostFullBar(frames >> (zoom - 1));
}

uint32_t UtilisationBarLength(uint32_t utilisation, int zoom) {
  if (zoom <= 0) return AtMostFullBar(utilisation > kFullBar ? kFullBar : 2 * utilisation);
  if (zoom <= 3) return AtMostFullBar(utilisation >> (zoom - 1));
  return AtMostFullBar(utilisation / 5);
}

uint32_t ErrorsBarLength(uint32_t errors) {
  return AtMostFullBar(errors > kFullBar ? kFullBar : 2 * errors);
}

int DrawMonitorGraphLine(int y, uint32_t frames, uint32_t utilisation, uint32_t errors) {
  const int zoom = CurrentZoom();
  if (y < kLastGraphLine) {
    // The mark shows where the next line will be drawn.
    FillRect(kFramesLeft, y + 1, kFramesRight, y + 3, kColourErrorsBar);
    FillRect(kUtilisationLeft, y + 1, kUtilisationRight, y + 3, kColourErrorsBar);
  }
  FillRect(kFramesLeft, y, kFramesRight, y + 1, kColourInterior);
  FillRect(kUtilisationLeft, y, kUtilisationRight, y + 1, kColourInterior);
  const int f = int(FramesBarLength(frames, zoom));
  const int u = int(UtilisationBarLength(utilisation, zoom));
  const int e = int(ErrorsBarLength(errors));
  FillRect(kFramesLeft, y, kFramesLeft + f, y + 1, kColourFramesBar);
  FillRect(kUtilisationLeft, y, kUtilisationLeft + u, y + 1, kColourUtilisationBar);
  if (e > 0) FillRect(kFramesLeft, y, kFramesLeft + e, y + 1, kColourErrorsBar);
  y += 2;
  if (y > kLastGraphLine + 1) y = kFirstGraphLine;
  return y;
}

// An empty line looks the same whenever it is drawn, and each line hides the
// mark the line before it left: of a long stretch only the last round of the
// graphs shows, and the lines of a round up to the bottom, or from the top,
// are one fill in each graph.
int DrawEmptyMonitorGraphLines(int y, uint32_t count) {
  constexpr uint32_t kLines = (kLastGraphLine - kFirstGraphLine) / 2 + 1;
  if (count == 0) return y;
  const int zoom = CurrentZoom();
  const int f = int(FramesBarLength(0, zoom));
  const int u = int(UtilisationBarLength(0, zoom));
  uint32_t left = count < kLines ? count : kLines;
  uint32_t line = (uint32_t(y - kFirstGraphLine) / 2 + (count - left)) % kLines;
  int last = y;
  while (left > 0) {
    const uint32_t lines = left < kLines - line ? left : kLines - line;
    const int top = kFirstGraphLine + 2 * int(line);
    last = top + 2 * int(lines - 1);
    FillRect(kFramesLeft, top, kFramesRight, last + 1, kColourInterior);
    FillRect(kUtilisationLeft, top, kUtilisationRight, last + 1, kColourInterior);
    FillRect(kFramesLeft, top, kFramesLeft + f, last + 1, kColourFramesBar);
    FillRect(kUtilisationLeft, top, kUtilisationLeft + u, last + 1, kColourUtilisationBar);
    left -= lines;
    line = (line + lines) % kLines;
  }
  if (last < kLastGraphLine) {
    FillRect(kFramesLeft, last + 2, kFramesRight, last + 3, kColourErrorsBar);
    FillRect(kUtilisationLeft, last + 2, kUtilisationRight, last + 3, kColourErrorsBar);
  }
  return kFirstGraphLine + 2 * int(line);
}
