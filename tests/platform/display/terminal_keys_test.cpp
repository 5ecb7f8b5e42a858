// The terminal key decoder: byte sequences of the common terminals to the
// keyboard's bytes.
#include "platform/display/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds byte strings to a fresh TerminalKeyDecoder one byte at a time and compares the keys that
// come out with an expected list. Decode flattens the decoder's results to ints: a scan key
// becomes 0 and its code, while break and suspend become negative numbers that no byte can equal.
// The table of cases goes through Decode; the tests after it mostly call the decoder directly, to
// look at its state between bytes, such as the timeout it asks for and whether it is holding a
// sequence.
constexpr int kBreak = -1;
constexpr int kSuspend = -2;

// Feeds the bytes; a '|' in the input stands for the escape timeout passing.
std::vector<int> Decode(const std::string& input) {
  TerminalKeyDecoder decoder = {};
  std::vector<int> result;
  // Only the first n entries are read, since a call that is still collecting a sequence returns 0.
  // A scan key adds two ints, so F1 appears as 0, 0x3B.
  auto take = [&result](const TerminalKey* keys, int n) {
    for (int i = 0; i < n; ++i) {
      if (keys[i].kind == kTerminalKeyBreak) {
        result.push_back(kBreak);
      } else if (keys[i].kind == kTerminalKeySuspend) {
        result.push_back(kSuspend);
      } else if (keys[i].kind == kTerminalKeyScan) {
        result.push_back(0);
        result.push_back(keys[i].code);
      } else {
        result.push_back(keys[i].code);
      }
    }
  };
  for (char c : input) {
    // One call can give two keys: in "\x1b[|" neither the Esc nor the '[' yields a key when fed,
    // so both come out together at the flush.
    TerminalKey keys[2];
    if (c == '|') {
      take(keys, FlushTerminalKeys(decoder, keys));
    } else {
      take(keys, FeedTerminalKey(decoder, static_cast<uint8_t>(c), keys));
    }
  }
  // The end of the input counts as a timeout, so an Esc still held is not lost: "\x1b" gives 0x1B
  // without a '|'.
  TerminalKey keys[2];
  take(keys, FlushTerminalKeys(decoder, keys));
  return result;
}

// The input is a std::string because a case may contain NUL bytes, which then need an explicit
// length. It can't contain a literal '|', which Decode takes as the pause.
struct KeyCase {
  const char* what;
  std::string input;
  std::vector<int> bytes;
};

TEST(TerminalKeys, SequencesOfCommonTerminals) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x82a" would
  // be one escape, while "\x82" "a" is a byte and a letter. The same goes for an Esc followed by a
  // digit.
  const KeyCase cases[] = {
      // xterm, tmux, screen
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 0x3B, 0, 0x3C, 0, 0x3D, 0, 0x3E}},
      {"xterm F5-F8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {0, 0x3F, 0, 0x40, 0, 0x41, 0, 0x42}},
      {"xterm F1 with modifier", "\x1b[1;2P\x1b[1;5S", {0, 0x3B, 0, 0x3E}},
      {"xterm F5 with modifier", "\x1b[15;2~", {0, 0x3F}},
      {"old xterm modifier in SS3", "\x1bO2Q", {0, 0x3C}},
      // VT220, rxvt
      {"VT220 F1-F5",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {0, 0x3B, 0, 0x3C, 0, 0x3D, 0, 0x3E, 0, 0x3F}},
      // Linux console
      {"Linux console F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {0, 0x3B, 0, 0x3C, 0, 0x3D, 0, 0x3E, 0, 0x3F}},
      {"Linux console F6-F8", "\x1b[17~\x1b[18~\x1b[19~", {0, 0x40, 0, 0x41, 0, 0x42}},
      // Cursor keys and pages
      {"arrows normal", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 0x48, 0, 0x50, 0, 0x4D, 0, 0x4B}},
      {"arrows application", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 0x48, 0, 0x50, 0, 0x4D, 0, 0x4B}},
      {"arrow with modifier", "\x1b[1;5A", {0, 0x48}},
      {"PgUp PgDn", "\x1b[5~\x1b[6~", {0, 0x49, 0, 0x51}},
      // Plain keys
      {"Enter as CR, LF, keypad", "\r\n\x1bOM", {0x0D, 0x0D, 0x0D}},
      {"printable", "a Z~/1", {'a', ' ', 'Z', '~', '/', '1'}},
      {"backspace; tab gives nothing", "\x7f\x08\t", {0x08, 0x08}},
      {"Ctrl+C is break", "x\x03y", {'x', kBreak, 'y'}},
      {"NUL and other controls dropped", std::string("\x00\x01\x1c", 3) + "q", {'q'}},
      {"Ctrl+Z suspends", "\x1a", {kSuspend}},
      {"bytes of multibyte characters dropped",
       "\xe3\x81\x82"
       "a",
       {'a'}},
      // Esc
      {"lone Esc after the timeout", "\x1b|", {0x1B}},
      {"Esc at the end of input", "\x1b", {0x1B}},
      {"Esc Esc", "\x1b\x1b|", {0x1B, 0x1B}},
      {"Esc then a letter (Alt)", "\x1bx", {0x1B, 'x'}},
      {"Esc then '[' typed slowly", "\x1b[|", {0x1B, '['}},
      {"Esc then a sequence", "\x1b\x1bOP", {0x1B, 0, 0x3B}},
      // Sequences of other keys and reports, dropped whole
      {"Home End Insert Delete", "\x1b[H\x1b[F\x1b[1~\x1b[2~\x1b[3~\x1b[4~a", {'a'}},
      {"F9-F12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~b", {'b'}},
      {"focus reports", "\x1b[I\x1b[Oc", {'c'}},
      {"SGR mouse report", "\x1b[<0;10;5Md", {'d'}},
      {"private parameter",
       "\x1b[?1;2c"
       "e",
       {'e'}},
      {"broken sequence then key", "\x1b[1\x1bOP", {0, 0x3B}},
      // Esc then a digit, for terminals that keep the function keys.
      {"Esc 1..8",
       "\x1b"
       "1\x1b"
       "5\x1b"
       "8",
       {0, 0x3B, 0, 0x3F, 0, 0x42}},
      {"Esc 9, Esc 0 are Esc and the digit",
       "\x1b"
       "9\x1b"
       "0",
       {0x1B, '9', 0x1B, '0'}},
      {"Esc, the pause, then a digit", "\x1b|1", {0x1B, '1'}},
      {"sequence broken by a control byte", "\x1b[1\rz", {0x0D, 'z'}},
  };
  // Whole lists are compared, so a stray extra key fails a case just as a missing one does.
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(c.input), c.bytes) << c.what;
}

// After a bare Esc a person may still be about to type a digit for a function key, while the rest
// of a sequence comes from the terminal itself. The timeout follows the decoder's state, so it has
// to be asked for again after each byte.
TEST(TerminalKeys, ALoneEscWaitsLongerThanASequence) {
  TerminalKeyDecoder decoder = {};
  TerminalKey keys[2];
  FeedTerminalKey(decoder, 0x1B, keys);
  EXPECT_EQ(TerminalKeysTimeoutMs(decoder), kLoneEscapeTimeoutMs);
  FeedTerminalKey(decoder, '[', keys);
  EXPECT_EQ(TerminalKeysTimeoutMs(decoder), kEscapeTimeoutMs);
  EXPECT_GT(kLoneEscapeTimeoutMs, kEscapeTimeoutMs);
}

TEST(TerminalKeys, HeldOnlyInsideASequence) {
  TerminalKeyDecoder decoder = {};
  TerminalKey keys[2];
  EXPECT_EQ(FeedTerminalKey(decoder, 0x1B, keys), 0);
  EXPECT_TRUE(TerminalKeysHeld(decoder));
  EXPECT_EQ(FeedTerminalKey(decoder, '[', keys), 0);
  EXPECT_EQ(FeedTerminalKey(decoder, '1', keys), 0);
  EXPECT_EQ(FeedTerminalKey(decoder, '9', keys), 0);
  // The '~' completes F8, and only now is there a key. The count is asserted first because keys[0]
  // holds nothing to check otherwise.
  ASSERT_EQ(FeedTerminalKey(decoder, '~', keys), 1);
  EXPECT_EQ(keys[0].kind, kTerminalKeyScan);
  EXPECT_EQ(keys[0].code, 0x42);
  EXPECT_FALSE(TerminalKeysHeld(decoder));
}

TEST(TerminalKeys, OverlongSequenceIsDropped) {
  // Parameters without end never grow past the decoder's buffer.
  std::string input = "\x1b[";
  for (int i = 0; i < 40; ++i) input += ";";
  input += "A";
  // The 'A' must come out as a plain letter. Taken as the end of the sequence it would be the up
  // arrow, 0 and 0x48, which is why no 0 may appear in the result.
  std::vector<int> bytes = Decode(input);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 'A');
  for (int b : bytes) EXPECT_NE(b, 0);
}

}  // namespace
