// A small model of a terminal for tests of the terminal display: interprets
// the subset of escape sequences the display writes (cursor placement, SGR
// colours, the private modes, erase) and UTF-8 text, into a grid of cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/terminal_text.h"

// Replays the bytes a display wrote into a grid, so that a test can ask what a cell shows instead
// of comparing escape sequences. Feed runs each byte through a state machine: text is assembled
// into code points and put at the cursor in the current colours, while a sequence's parameters are
// gathered until its final byte has Csi apply them. Everything persists between calls, so a
// sequence may be split across two feeds and a later frame draws over an earlier one. Cells never
// drawn keep the default colours, which lets tests recognise untouched areas.
struct ModelCell {
  uint32_t code = ' ';
  uint32_t fg = 0xFFFFFFFF;  // 0xRRGGBB, or 0xFFFFFFFF for the default
  uint32_t bg = 0xFFFFFFFF;
  bool covered = false;  // right half of a double-width character
};

class TerminalScreenModel {
 public:
  TerminalScreenModel(int columns, int rows) : columns_(columns), rows_(rows) { Clear(); }

  void Feed(const std::string& bytes) {
    for (char c : bytes) FeedByte(static_cast<uint8_t>(c));
  }

  // There is no range check: the column must be 1 to columns_ and the row 1 to rows_. With 80
  // columns, At(3, 2) reads index 82.
  const ModelCell& At(int column, int row) const {  // from 1
    return cells_[(row - 1) * columns_ + (column - 1)];
  }
  // The characters of a row from a column, as UTF-8, the covered halves left out.
  std::string Text(int column, int row, int count) const {
    std::string out;
    // The count is in cells, not characters: "Ab漢ｱ" takes five cells for its four characters. A
    // range past the right edge stops there.
    for (int c = column; c < column + count && c <= columns_; ++c) {
      const ModelCell& cell = At(c, row);
      if (cell.covered) continue;
      char bytes[4];
      out.append(bytes, Utf8Bytes(cell.code, bytes));
    }
    return out;
  }

  bool alternate = false;
  bool cursor_visible = true;
  bool autowrap = true;
  int bells = 0;
  int unknown_sequences = 0;

 private:
  void Clear() { cells_.assign(columns_ * rows_, ModelCell{}); }

  void FeedByte(uint8_t b) {
    if (state_ == kEscape) {
      if (b == '[') {
        state_ = kCsi;
        params_.clear();
        return;
      }
      state_ = kText;
      ++unknown_sequences;
      return;
    }
    if (state_ == kCsi) {
      // Digits, ';' and '?' lie below 0x40, so they are collected as parameters and the first byte
      // in this range ends the sequence.
      if (b >= 0x40 && b <= 0x7E) {
        state_ = kText;
        Csi(b);
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    }
    if (b == 0x1B) {
      state_ = kEscape;
      return;
    }
    if (b == 0x07) {
      ++bells;
      return;
    }
    if (utf8_left_ > 0) {
      // Each continuation byte adds six bits: for E2 94 80 the code goes from 2 to 0x94 to 0x2500.
      code_ = (code_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) Put(code_);
      return;
    }
    if (b >= 0xF0) {
      code_ = b & 0x07;
      utf8_left_ = 3;
    } else if (b >= 0xE0) {
      code_ = b & 0x0F;
      utf8_left_ = 2;
    } else if (b >= 0xC0) {
      code_ = b & 0x1F;
      utf8_left_ = 1;
    } else if (b >= 0x20) {
      Put(b);
    }
  }

  // An empty parameter becomes -1 so that the caller can choose its default: "5;" gives 5 and -1.
  // The result has at least one entry, and a leading '?' is skipped.
  std::vector<int> Numbers() const {
    std::vector<int> n;
    int value = -1;
    for (char c : params_) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
      } else if (c == ';') {
        n.push_back(value);
        value = -1;
      }
    }
    n.push_back(value);
    return n;
  }

  // The reverse of the palette lookup, for n from 16 up: 67 leaves 51, which splits into levels 1,
  // 2 and 3, giving 0x5F87AF.
  static uint32_t Xterm256(int n) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (n >= 232) {
      uint32_t g = 8 + 10 * (n - 232);
      return g << 16 | g << 8 | g;
    }
    n -= 16;
    return uint32_t(kLevels[n / 36]) << 16 | uint32_t(kLevels[(n / 6) % 6]) << 8 |
           uint32_t(kLevels[n % 6]);
  }

  void Csi(uint8_t final) {
    if (!params_.empty() && params_[0] == '?') {
      bool set = final == 'h';
      for (int mode : Numbers()) {
        if (mode == 1049) {
          alternate = set;
          // Only entering the alternate screen clears the grid; after leaving it, the last cells
          // can still be read.
          if (set) Clear();
        } else if (mode == 25) {
          cursor_visible = set;
        } else if (mode == 7) {
          autowrap = set;
        }
      }
      return;
    }
    std::vector<int> n = Numbers();
    // A parameter that is absent and one left empty both take the default, so a bare 'H' moves to
    // row 1, column 1.
    auto arg = [&n](size_t i, int missing) { return i < n.size() && n[i] >= 0 ? n[i] : missing; };
    switch (final) {
      case 'H':
        row_ = arg(0, 1);
        column_ = arg(1, 1);
        break;
      case 'G':
        column_ = arg(0, 1);
        break;
      case 'J':
        if (arg(0, 0) == 2) Clear();
        break;
      case 'm':
        for (size_t i = 0; i < n.size(); ++i) {
          int p = n[i] < 0 ? 0 : n[i];
          if (p == 0) {
            fg_ = bg_ = 0xFFFFFFFF;
          } else if ((p == 38 || p == 48) && i + 1 < n.size()) {
            uint32_t colour = 0;
            if (n[i + 1] == 2 && i + 4 < n.size()) {
              colour = uint32_t(n[i + 2]) << 16 | uint32_t(n[i + 3]) << 8 | uint32_t(n[i + 4]);
              // Steps over the colour's own numbers; otherwise a 0 among them would be read as a
              // reset.
              i += 4;
            } else if (n[i + 1] == 5 && i + 2 < n.size()) {
              colour = Xterm256(n[i + 2]);
              colour_256_ = true;
              i += 2;
            }
            (p == 38 ? fg_ : bg_) = colour;
          }
        }
        break;
      default:
        ++unknown_sequences;
    }
  }

  void Put(uint32_t code) {
    if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) return;
    bool wide = AlwaysWide(code);
    ModelCell& cell = cells_[(row_ - 1) * columns_ + (column_ - 1)];
    cell = {code, fg_, bg_, false};
    // The right half takes the same background and is marked covered, so Text doesn't report it as
    // a space. In the last column there is no cell for it.
    if (wide && column_ < columns_) cells_[(row_ - 1) * columns_ + column_] = {' ', fg_, bg_, true};
    column_ += wide ? 2 : 1;
    if (column_ > columns_) column_ = columns_;  // no autowrap: held at the margin
  }

  enum State { kText, kEscape, kCsi };
  int columns_;
  int rows_;
  std::vector<ModelCell> cells_;
  State state_ = kText;
  std::string params_;
  int row_ = 1;
  int column_ = 1;
  uint32_t fg_ = 0xFFFFFFFF;
  uint32_t bg_ = 0xFFFFFFFF;
  uint32_t code_ = 0;
  int utf8_left_ = 0;

 public:
  bool colour_256_ = false;
};
