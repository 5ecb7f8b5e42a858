// The function-key bar, read back pixel by pixel.
#include "screen/key_bar.h"

#include <gtest/gtest.h>

#include "platform/video/surface.h"
#include "screen/catalogue.h"
#include "tests/support/screen_check.h"

namespace {
// Draws a key bar on a screen of one colour and checks the full picture: white outlines, label
// pixels, box background and untouched surroundings. ExpectKeyBar works out the label pixels from
// the bar's texts and leaves the box edges to the table of left and right columns. The catalogue's
// bars and two bars without labels go through it, and a last test measures the label widths.
constexpr int kUntouched = 13;
// F1 to F8: left and right edge of each box.
constexpr int kBoxes[8][2] = {{10, 80},   {85, 155},  {160, 230}, {235, 305},
                              {330, 400}, {405, 475}, {480, 550}, {555, 625}};

void ExpectKeyBar(const KeyBar& bar) {
  std::set<std::pair<int, int>> labels;
  for (int i = 0; i < 8; i++) {
    // A null label and an empty one both mean a box without text, so neither adds expected pixels.
    if (bar.labels[i] == nullptr || bar.labels[i][0] == '\0') continue;
    // Labels start 2 pixels in from the left edge and 2 below the top one, so 16 rows of text end
    // at 477, clear of the bottom edge at 479.
    auto pixels = TextPixels(kBoxes[i][0] + 2, 462, bar.labels[i]);
    labels.insert(pixels.begin(), pixels.end());
  }
  StartTestScreen(kUntouched);
  DrawKeyBar(bar);
  EXPECT_TRUE(RegionMatches(0, 0, kScreenWidth - 1, kScreenHeight - 1, [&](int x, int y) {
    if (y < 460) return kUntouched;
    for (const auto& box : kBoxes) {
      if (x < box[0] || x > box[1]) continue;
      // Edges are tested before labels, so a label that ran over its outline would fail.
      if (x == box[0] || x == box[1] || y == 460 || y == 479) return 15;
      return labels.count({x, y}) ? 3 : 2;
    }
    // Reached in the gaps between boxes, such as columns 81-84 and the wider 306-329 between F4
    // and F5.
    return kUntouched;
  }));
}

TEST(KeyBar, BoxesAndLabels) {
  const struct {
    const char* name;
    const KeyBar* bar;
  } cases[] = {
      {"main menu", &kMainMenuKeys},
      {"monitor idle", &kMonitorIdleKeys},
      {"monitor measure", &kMonitorMeasureKeys},
      {"analysis idle", &kAnalysisIdleKeys},
      {"analysis measure", &kAnalysisMeasureKeys},
      {"capture list", &kCaptureListKeys},
      {"node list", &kNodeListKeys},
      {"filter settings", &kFilterSettingsKeys},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectKeyBar(*c.bar);
  }
}

TEST(KeyBar, AllLabelsEmptyGivesEightEmptyBoxes) {
  const KeyBar empty = {{"", "", "", "", "", "", "", ""}};
  ExpectKeyBar(empty);
  const KeyBar null_labels = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
  ExpectKeyBar(null_labels);
}

// Each label keeps to its box: 8 half-width or 4 full-width characters.
TEST(KeyBar, CatalogueLabelsFitTheirBoxes) {
  const KeyBar* bars[] = {&kMainMenuKeys,     &kMonitorIdleKeys,     &kMonitorMeasureKeys,
                          &kAnalysisIdleKeys, &kAnalysisMeasureKeys, &kCaptureListKeys,
                          &kNodeListKeys,     &kFilterSettingsKeys};
  for (const KeyBar* bar : bars) {
    for (const char* label : bar->labels) {
      // From 2 pixels in, 64 more end at offset 65, short of the right edge at offset 70.
      EXPECT_LE(TextWidth(label), 64) << label;
    }
  }
}
}  // namespace
