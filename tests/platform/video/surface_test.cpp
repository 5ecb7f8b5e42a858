// The graphics surface, read back from the framebuffer.
#include "platform/video/surface.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/console.h"
#include "platform/video/screen_font.h"

namespace {

// Draws through the surface's calls and compares the framebuffer with sets of coordinates worked
// out by hand, so missing pixels and stray ones fail the same check. The fixture resets the shared
// surface state and starts graphics before a test body runs. PixelsOf scans the screen for one
// colour, Rect builds the expected shape, and ExpectGlyphAt compares text with the font's own
// bitmaps. Later tests cover palette registers, saved image blocks, the change counter, forced
// start errors and a screenshot read back through libpng.
class Surface : public ::testing::Test {
 protected:
  void SetUp() override {
    // Surface state outlives a test, including colour registers and forced start errors, so it is
    // reset before graphics start. A failed ASSERT here makes googletest skip the test body.
    ResetSurface();
    ASSERT_EQ(InitGraphics(), 0);
  }
  void TearDown() override { ResetSurface(); }

  // Pixels of a colour, as (x, y) pairs.
  static std::set<std::pair<int, int>> PixelsOf(int colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (PixelAt(x, y) == colour) s.insert({x, y});
      }
    }
    return s;
  }
  // Both corners belong to the result: Rect(10, 20, 12, 21) gives 3 x 2 = 6 pixels. Corners must
  // come in ascending order, since a reversed pair gives an empty set, and nothing is clipped to
  // the screen.
  static std::set<std::pair<int, int>> Rect(int l, int t, int r, int b) {
    std::set<std::pair<int, int>> s;
    for (int y = t; y <= b; ++y) {
      for (int x = l; x <= r; ++x) s.insert({x, y});
    }
    return s;
  }
};

TEST_F(Surface, StartClearsAndMarksGraphicsActive) {
  // Leaves the framebuffer full of 5, so that finding 307,200 pixels of 0 after the restart shows
  // the old contents are gone.
  FillRect(0, 0, 639, 479, 5);
  CloseGraphicsMode();
  EXPECT_FALSE(GraphicsActive());
  ASSERT_EQ(InitGraphics(), 0);
  EXPECT_TRUE(GraphicsActive());
  EXPECT_EQ(PixelsOf(0).size(), 640u * 480u);
}

TEST_F(Surface, FillIncludesBothCornersAndClips) {
  // Expected sets hold only what lies on the screen: {-5, -3, 2, 1} keeps columns 0-2 and rows
  // 0-1, six pixels. The last two cases miss the screen on one side or the other and must draw
  // nothing.
  struct Case {
    int l, t, r, b;
    std::set<std::pair<int, int>> expected;
  } cases[] = {
      {10, 20, 12, 21, Rect(10, 20, 12, 21)},
      {12, 21, 10, 20, Rect(10, 20, 12, 21)},  // corners given the other way round
      {5, 5, 5, 5, Rect(5, 5, 5, 5)},
      {-5, -3, 2, 1, Rect(0, 0, 2, 1)},
      {637, 477, 700, 900, Rect(637, 477, 639, 479)},
      {640, 0, 700, 10, {}},
      {-10, -10, -1, -1, {}},
  };
  for (const Case& c : cases) {
    // PixelsOf looks at the whole screen, so pixels left by the previous case would be counted in
    // this one.
    ClearScreen();
    FillRect(c.l, c.t, c.r, c.b, 9);
    EXPECT_EQ(PixelsOf(9), c.expected) << c.l << "," << c.t << "-" << c.r << "," << c.b;
  }
}

TEST_F(Surface, LinesIncludeBothEnds) {
  using P = std::set<std::pair<int, int>>;
  // Exact halves go to the larger coordinate: on 0,0-4,1 the height at x = 2 is 0.5 and the pixel
  // is (2, 1); the steep 0,0-1,4 does the same at y = 2. The far-ends case spans 3,000,000,000
  // columns, more than a 32-bit int holds.
  struct Case {
    int x1, y1, x2, y2;
    P expected;
  } cases[] = {
      {3, 7, 9, 7, Rect(3, 7, 9, 7)},
      {9, 7, 3, 7, Rect(3, 7, 9, 7)},
      {4, 2, 4, 6, Rect(4, 2, 4, 6)},
      {4, 4, 4, 4, Rect(4, 4, 4, 4)},
      {0, 0, 3, 3, P{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, P{{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {0, 0, 4, 1, P{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 1, 4, P{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {-2, 5, 2, 5, Rect(0, 5, 2, 5)},
      {638, 479, 645, 479, Rect(638, 479, 639, 479)},
      {-1000000000, 8, 2000000000, 8, Rect(0, 8, 639, 8)},  // far ends: walks only the screen
      {-5, -5, 2, 2, P{{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    ClearScreen();
    DrawLine(c.x1, c.y1, c.x2, c.y2, 12);
    EXPECT_EQ(PixelsOf(12), c.expected) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

TEST_F(Surface, LineIsTheSameEitherWay) {
  // Shallow and steep slopes, two of them running leftwards, so that swapping the ends is tried
  // for both the main and the minor direction.
  const int ends[][4] = {{0, 0, 7, 2}, {10, 3, 1, 20}, {5, 5, 300, 77}, {600, 1, 3, 470}};
  for (const auto& e : ends) {
    ClearScreen();
    DrawLine(e[0], e[1], e[2], e[3], 3);
    auto forward = PixelsOf(3);
    ClearScreen();
    DrawLine(e[2], e[3], e[0], e[1], 3);
    EXPECT_EQ(PixelsOf(3), forward);
    // Two empty sets would also compare equal; requiring both ends to be lit rules that out.
    EXPECT_TRUE(forward.count({e[0], e[1]}) && forward.count({e[2], e[3]}));
  }
}

TEST_F(Surface, RectangleOutlineOnly) {
  DrawRect(10, 460, 80, 479, 15);
  // The four edges share their corners, and the set drops the duplicates: 2 x 71 + 2 x 18 = 178
  // pixels. A filled box would hold 1,420 and fail.
  auto expected = Rect(10, 460, 80, 460);
  for (auto p : Rect(10, 479, 80, 479)) expected.insert(p);
  for (auto p : Rect(10, 460, 10, 479)) expected.insert(p);
  for (auto p : Rect(80, 460, 80, 479)) expected.insert(p);
  EXPECT_EQ(PixelsOf(15), expected);
  ClearScreen();
  DrawRect(630, -5, 700, 5, 15);  // clipped: only the left edge and the bottom remain
  expected = Rect(630, 0, 630, 5);
  for (auto p : Rect(630, 5, 639, 5)) expected.insert(p);
  EXPECT_EQ(PixelsOf(15), expected);
}

// The screen font's pixels of a glyph at (x, y), transparent elsewhere.
void ExpectGlyphAt(int x, int y, const uint8_t* bits, int width, int colour, int background) {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < width; ++col) {
      // Glyph rows are packed width / 8 bytes each, the leftmost pixel in the top bit. Column 10
      // of a 16-wide glyph is in the row's second byte under mask 0x20.
      bool set = bits[row * (width / 8) + col / 8] & (0x80 >> (col % 8));
      ASSERT_EQ(PixelAt(x + col, y + row), set ? colour : background)
          << "glyph pixel " << col << "," << row;
    }
  }
}

TEST_F(Surface, TextPlacementAndTransparency) {
  // A background other than 0 shows that the unset pixels of a glyph leave what is under them
  // alone.
  FillRect(0, 0, 639, 479, 1);
  // The literal is split because a hex escape takes as many hex digits as follow, and B is one.
  // The advances are 8, 16 and 8, so the characters start at 100, 108 and 124 and the text ends
  // before 132.
  DrawText(100, 50,
           "A\x91\x53"
           "B",
           15);  // A 全 B
  ExpectGlyphAt(100, 50, SingleByteGlyph('A'), 8, 15, 1);
  ExpectGlyphAt(108, 50, DoubleByteGlyph(0x9153), 16, 15, 1);
  ExpectGlyphAt(124, 50, SingleByteGlyph('B'), 8, 15, 1);
  // Nothing outside the text's box.
  for (auto [x, y] : PixelsOf(15)) {
    EXPECT_TRUE(x >= 100 && x < 132 && y >= 50 && y < 66) << x << "," << y;
  }
  EXPECT_EQ(TextWidth("A\x91\x53"
                      "B"),
            32);
  EXPECT_EQ(TextWidth(""), 0);
  // Clipped at the screen's edge.
  ClearScreen();
  // The first A shows 4 columns and 10 rows, and the second starts at 644, off the screen. The
  // next call leaves the right 4 columns and lower 8 rows of its A in the top left corner.
  DrawText(636, 470, "AA", 15);
  DrawText(-4, -8, "A", 15);
  for (auto [x, y] : PixelsOf(15)) EXPECT_TRUE((x >= 636 && y >= 470) || (x < 4 && y < 8));
  // Far positions draw nothing and do not overflow.
  ClearScreen();
  // Adding an 8-pixel advance to INT_MAX - 5 would overflow an int, so clipping has to cope
  // without forming such a sum. Both fonts are tried on both axes.
  for (int far : {INT_MIN, INT_MIN + 5, INT_MAX - 5, INT_MAX}) {
    DrawText(far, 10, "AB\x91\x53", 15);
    DrawText(10, far, "AB\x91\x53", 15);
    DrawText(far, 10, "100", 15, kSmallFont);
    DrawText(10, far, "100", 15, kSmallFont);
  }
  EXPECT_TRUE(PixelsOf(15).empty());
  // A text starting left of the screen shows its visible part.
  DrawText(-8, 200, "AB", 15);
  // The A covers columns -8 to -1, yet its advance still counts, which puts the B at 0.
  ExpectGlyphAt(0, 200, SingleByteGlyph('B'), 8, 15, 0);
}

TEST_F(Surface, InvalidShiftJisDrawsTheReplacementGlyph) {
  // A bad lead byte costs one 8-wide replacement, and the byte after it is looked at afresh: 81 30
  // gives a replacement and then a normal 0. F0 40 is taken as a pair instead, and its replacement
  // sits (16 - 8) / 2 = 4 pixels into a 16-wide cell.
  struct Case {
    const char* text;
    int width;
    std::vector<std::pair<int, const uint8_t*>> glyphs;  // x offset, 8-wide glyph
  } cases[] = {
      {"\x81", 8, {{0, ReplacementGlyph()}}},                               // lead at the end
      {"A\x91", 16, {{0, SingleByteGlyph('A')}, {8, ReplacementGlyph()}}},  // name cut
      {"\x81"
       "0",
       16,
       {{0, ReplacementGlyph()}, {8, SingleByteGlyph('0')}}},  // bad trail
      {"\x81\x7F"
       "A",
       24,  // 7F: no glyph
       {{0, ReplacementGlyph()}, {8, ReplacementGlyph()}, {16, SingleByteGlyph('A')}}},
      {"\x80\xFD", 16, {{0, ReplacementGlyph()}, {8, ReplacementGlyph()}}},
      {"\xF0\x40", 16, {{4, ReplacementGlyph()}}},  // a character without a glyph: centred
  };
  for (const Case& c : cases) {
    // An exact-size copy, so that reading past the NUL is caught.
    size_t n = std::strlen(c.text) + 1;
    std::unique_ptr<char[]> text(new char[n]);
    std::memcpy(text.get(), c.text, n);
    ClearScreen();
    DrawText(200, 100, text.get(), 14);
    EXPECT_EQ(TextWidth(text.get()), c.width);
    auto expected_count = 0u;
    for (auto [dx, bits] : c.glyphs) {
      ExpectGlyphAt(200 + dx, 100, bits, 8, 14, 0);
      for (int i = 0; i < 16; ++i) expected_count += __builtin_popcount(bits[i]);
    }
    // ExpectGlyphAt looks only inside the 8 columns it is given. The total of lit bits catches
    // pixels anywhere else, such as in the margins of the centred glyph.
    EXPECT_EQ(PixelsOf(14).size(), expected_count) << testing::PrintToString(std::string(c.text));
  }
}

TEST_F(Surface, PaletteFollowsTheVgaDefaults) {
  // A colour is found in two steps, from index to register and from register to RGB. Index 6 goes
  // to register 20 and 8-15 go to 56-63, so index and register numbers must not be mixed.
  const int registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteRegister(i), registers[i]);
  struct Case {
    int index;
    uint8_t rgb[3];
  } defaults[] = {
      {0, {0, 0, 0}},       {1, {0, 0, 170}},     {6, {170, 85, 0}},     {7, {170, 170, 170}},
      {8, {85, 85, 85}},    {9, {85, 85, 255}},   {10, {85, 255, 85}},   {12, {255, 85, 85}},
      {13, {255, 85, 255}}, {14, {255, 255, 85}}, {15, {255, 255, 255}},
  };
  for (const Case& c : defaults) {
    uint8_t rgb[3];
    IndexColour(c.index, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(c.rgb, c.rgb + 3)) << c.index;
  }
  uint8_t raw[3];
  // Register 57 belongs to index 9. Registers hold 0-63 per channel, so 21, 21, 63 here is the 85,
  // 85, 255 of the table above.
  GetColourRegister(57, raw);
  EXPECT_EQ(std::vector<int>(raw, raw + 3), (std::vector<int>{21, 21, 63}));
  // A register set as 0-63 shows expanded as the DAC does.
  SetColourRegister(PaletteRegister(1), 0, 28, 28);
  SetColourRegister(PaletteRegister(6), 20, 20, 20);
  uint8_t rgb[3];
  IndexColour(1, rgb);
  // 28 becomes 28 * 4 + 28 / 16 = 113, and by the same sum 20 becomes 81 and 63 becomes 255, so
  // full scale stays full scale.
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 113, 113}));
  IndexColour(6, rgb);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{81, 81, 81}));
  GetColourRegister(20, raw);
  EXPECT_EQ(std::vector<int>(raw, raw + 3), (std::vector<int>{20, 20, 20}));
}

TEST_F(Surface, ImageRoundTrip) {
  // The message box's outer extent fits the 16,000-byte save area.
  EXPECT_LE(ImageSize(148, 144, 484, 232), 16000u);
  for (int y = 140; y < 240; ++y) {
    // Neighbours differ by 7 across and 3 down, modulo 16, so a block put back one column or row
    // out of place cannot match.
    for (int x = 140; x < 490; ++x) FillRect(x, y, x, y, (x * 7 + y * 3) % 16);
  }
  // The block is 337 x 89 = 29,993 pixels, so fitting it in 16,000 bytes takes less than a byte
  // per pixel.
  std::vector<uint8_t> saved(ImageSize(148, 144, 484, 232));
  GetImage(148, 144, 484, 232, saved.data());
  std::vector<uint8_t> before(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  FillRect(100, 100, 500, 300, 4);
  PutImage(148, 144, saved.data());
  std::vector<uint8_t> after(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  // The check spans the whole area painted with 4, so it also shows that PutImage wrote nothing
  // beyond the block's edges.
  for (int y = 100; y <= 300; ++y) {
    for (int x = 100; x <= 500; ++x) {
      bool inside = x >= 148 && x <= 484 && y >= 144 && y <= 232;
      ASSERT_EQ(after[y * kScreenWidth + x], inside ? before[y * kScreenWidth + x] : 4)
          << x << "," << y;
    }
  }
}

TEST_F(Surface, ImageOffTheScreenAndPutElsewhere) {
  FillRect(0, 0, 2, 2, 6);
  FillRect(1, 1, 1, 1, 11);
  std::vector<uint8_t> block(ImageSize(-2, -2, 2, 2));
  GetImage(-2, -2, 2, 2, block.data());  // pixels off the screen are saved as 0
  ClearScreen();
  // The 5 x 5 block holds the square from its column and row 2 on. That corner lands on (638, 478)
  // and the 11 on (639, 479), leaving three pixels of 6 and one of 11 visible.
  PutImage(636, 476, block.data());  // lands half off the screen: that part is dropped
  EXPECT_EQ(PixelAt(636, 476), 0);
  EXPECT_EQ(PixelAt(638, 478), 6);
  EXPECT_EQ(PixelAt(639, 479), 11);
  EXPECT_EQ(PixelsOf(6).size() + PixelsOf(11).size(), 4u);
}

TEST_F(Surface, GenerationCountsChanges) {
  // Only a difference is required, not a step of one, so a call may raise the count more than
  // once. The value is read again before each step to test that step alone.
  uint32_t g = SurfaceGeneration();
  FillRect(0, 0, 1, 1, 2);
  EXPECT_NE(SurfaceGeneration(), g);
  g = SurfaceGeneration();
  SetColourRegister(1, 1, 2, 3);
  EXPECT_NE(SurfaceGeneration(), g);
  g = SurfaceGeneration();
  ConsoleGotoXY(1, 1);
  ConsolePuts("x");
  EXPECT_NE(SurfaceGeneration(), g);
  g = SurfaceGeneration();
  FillRect(700, 700, 800, 800, 1);  // wholly off the screen
  EXPECT_EQ(SurfaceGeneration(), g);
}

TEST_F(Surface, StartErrorsAndTheirTexts) {
  EXPECT_EQ(RegisterGraphicsDriver(), 0);
  EXPECT_EQ(RegisterSmallFont(), 0);
  // The first argument picks the step that fails: 1 the driver registration, 2 the small font, 3
  // InitGraphics.
  SetGraphicsStartError(1, kGraphDriverInvalid);
  SetGraphicsStartError(2, kGraphFontMissing);
  SetGraphicsStartError(3, kGraphNoHardware);
  EXPECT_EQ(RegisterGraphicsDriver(), kGraphDriverInvalid);
  EXPECT_EQ(RegisterSmallFont(), kGraphFontMissing);
  // SetUp has already started graphics, so they are closed first; otherwise the inactive state
  // after the failed start would prove nothing.
  CloseGraphicsMode();
  EXPECT_EQ(InitGraphics(), kGraphNoHardware);
  EXPECT_FALSE(GraphicsActive());
  std::set<std::string> texts;
  for (int code = 0; code >= -8; --code) {
    std::string text = GraphErrorText(code);
    EXPECT_FALSE(text.empty());
    texts.insert(text);
  }
  // Codes 0 to -8 are nine values, and the set reaches nine only if no two share a text.
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_STRNE(GraphErrorText(-99), "");
  ResetSurface();
  EXPECT_EQ(RegisterGraphicsDriver(), 0);
}

TEST_F(Surface, ScreenshotShowsThePaletteColours) {
  for (int i = 0; i < 16; ++i) FillRect(i * 40, 0, i * 40 + 39, 479, i);
  // Changes index 3 away from its default, so a picture written from a fixed table would not
  // match.
  SetColourRegister(PaletteRegister(3), 60, 60, 20);
  DrawLine(0, 479, 639, 0, 15);
  std::string path = ::testing::TempDir() + "surface_test_shot.png";
  ASSERT_EQ(WriteScreenshot(path.c_str()), 0);

  png_image image;
  // libpng's simplified API needs the structure zeroed and its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // The format is chosen between begin and finish, and before PNG_IMAGE_SIZE, which depends on it:
  // 640 x 480 x 3 = 921,600 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint8_t want[3];
      IndexColour(PixelAt(x, y), want);
      ASSERT_EQ(std::memcmp(&rgb[(y * kScreenWidth + x) * 3], want, 3), 0) << x << "," << y;
    }
  }
  std::remove(path.c_str());
  EXPECT_EQ(WriteScreenshot("/nonexistent-dir/x.png"), -1);
}

}  // namespace
