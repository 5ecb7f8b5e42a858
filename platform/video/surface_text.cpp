// Text on the graphics surface: the Shift-JIS screen font and the small
// stroked font.
#include <algorithm>
#include <cstdint>

#include "platform/video/console.h"
#include "platform/video/screen_font.h"
#include "platform/video/sjis.h"
#include "platform/video/small_font.h"
#include "platform/video/surface.h"

int TextWidth(const char* text, GraphFont font) {
  if (font == kSmallFont) return SmallFontWidth(text);
  int width = 0;
  for (const char* p = text; size_t n = SjisCharLength(p); p += n) width += n == 2 ? 16 : 8;
  return width;
}

void DrawText(int x, int y, const char* text, int colour, GraphFont font) {
  int width = TextWidth(text, font);
  int height = font == kSmallFont ? kSmallFontHeight : 16;
  // Nothing of the text's box on the screen: nothing to draw or note.
  int64_t right = static_cast<int64_t>(x) + width - 1,
          bottom = static_cast<int64_t>(y) + height - 1;
  if (width == 0 || right < 0 || bottom < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  if (font == kSmallFont) {
    PaintSmallFontText(x, y, text, colour);
  } else {
    int pen = x;
    for (const char* p = text; size_t n = SjisCharLength(p); p += n) {
      ScreenGlyph g = ScreenFontGlyph(p, n);
      if (pen + g.advance > 0) PaintGlyph(pen + g.offset, y, g.bits, g.width, colour);
      pen += g.advance;
      if (pen >= kScreenWidth) break;
    }
  }
  // The console loses the cells under the text's box; the graphics text then
  // takes their place in the grid.
  int l = x, t = y, r = static_cast<int>(std::min<int64_t>(right, kScreenWidth - 1));
  int b = static_cast<int>(std::min<int64_t>(bottom, kScreenHeight - 1));
  if (ClipRect(l, t, r, b)) {
    ForgetCells(l, t, r, b);
    MarkSurfaceChanged();
  }
  if (font == kScreenFont) {
    NoteGraphicsText(x, y, text);
  } else {
    NoteSmallFontText(x, y, text, colour);
  }
}
