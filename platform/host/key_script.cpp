// Key scripts: key names, waits, screenshots and text dumps that drive a run
// without a person.
#include "platform/host/key_script.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "files/text_file.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/idle_wait.h"
#include "platform/net/host_driver.h"
#include "platform/pc/clock_model.h"
#include "platform/video/console.h"
#include "platform/video/screen_files.h"
#include "platform/video/sjis.h"
#include "platform/video/surface.h"

namespace {

struct NamedKey {
  const char* name;
  uint8_t scan;  // 0: a plain byte in `plain`
  uint8_t plain;
};

constexpr NamedKey kNamedKeys[] = {
    {"F1", 0x3B, 0},   {"F2", 0x3C, 0},   {"F3", 0x3D, 0},    {"F4", 0x3E, 0},
    {"F5", 0x3F, 0},   {"F6", 0x40, 0},   {"F7", 0x41, 0},    {"F8", 0x42, 0},
    {"Up", 0x48, 0},   {"Down", 0x50, 0}, {"Left", 0x4B, 0},  {"Right", 0x4D, 0},
    {"PgUp", 0x49, 0}, {"PgDn", 0x51, 0}, {"Enter", 0, 0x0D}, {"Esc", 0, 0x1B},
};

bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool ParseCount(const std::string& text, unsigned& out) {
  if (text.empty() || text.size() > 9) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  out = value;
  return true;
}

// Splits a quoted text into the characters offered one by one (a double-byte
// Shift-JIS character as one offer). False when a character has no
// Shift-JIS code: it can't be typed.
bool AddTextItems(const std::string& utf8, std::vector<ScriptItem>& items) {
  std::string sjis;
  if (!Utf8ToSjis(utf8, sjis)) return false;
  for (size_t i = 0; i < sjis.size();) {
    ScriptItem item{ScriptItemKind::kKeys, {}, 0, {}};
    auto lead = static_cast<uint8_t>(sjis[i]);
    bool two =
        ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && i + 1 < sjis.size();
    item.bytes.push_back(lead);
    if (two) item.bytes.push_back(static_cast<uint8_t>(sjis[i + 1]));
    i += two ? 2 : 1;
    items.push_back(item);
  }
  return true;
}

}  // namespace

int ParseKeyScript(const std::string& script, std::vector<ScriptItem>& items, std::string& error) {
  items.clear();
  size_t i = 0;
  while (i < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[i])) || script[i] == ',') {
      ++i;
      continue;
    }
    if (script[i] == '\'') {
      size_t end = script.find('\'', i + 1);
      if (end == std::string::npos) {
        error = "key script: unterminated quoted text";
        return -1;
      }
      std::string text = script.substr(i + 1, end - i - 1);
      if (!AddTextItems(text, items)) {
        error = "key script: a character of '" + text + "' has no Shift-JIS code";
        return -1;
      }
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end])) &&
           script[end] != ',')
      ++end;
    std::string word = script.substr(i, end - i);
    i = end;

    ScriptItem item{ScriptItemKind::kKeys, {}, 0, {}};
    size_t colon = word.find(':');
    std::string head = colon == std::string::npos ? word : word.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : word.substr(colon + 1);
    if (colon != std::string::npos && SameName(head, "wait")) {
      item.kind = ScriptItemKind::kWait;
      if (!ParseCount(arg, item.count)) {
        error = "key script: bad wait count in '" + word + "'";
        return -1;
      }
    } else if (colon != std::string::npos && (SameName(head, "shot") || SameName(head, "text"))) {
      item.kind = SameName(head, "shot") ? ScriptItemKind::kShot : ScriptItemKind::kText;
      item.path = arg;
      if (arg.empty()) {
        error = "key script: missing file name in '" + word + "'";
        return -1;
      }
    } else if (colon == std::string::npos && SameName(word, "eof")) {
      item.kind = ScriptItemKind::kEof;
    } else if (colon == std::string::npos && SameName(word, "break")) {
      item.kind = ScriptItemKind::kBreak;
    } else {
      bool found = false;
      for (const NamedKey& key : kNamedKeys) {
        if (colon == std::string::npos && SameName(word, key.name)) {
          if (key.scan != 0) {
            item.bytes = {0, key.scan};
          } else {
            item.bytes = {key.plain};
          }
          found = true;
          break;
        }
      }
      if (!found) {
        error = "key script: unknown item '" + word + "'";
        return -1;
      }
    }
    items.push_back(item);
  }
  return 0;
}

namespace {
std::vector<ScriptItem> script_items;
size_t next_item = 0;
bool script_loaded = false;

// State of the item being waited on.
bool waiting = false;
uint64_t wait_target = 0;
bool wait_in_steps = false;
std::chrono::steady_clock::time_point wait_until;

// An eof is over once the capture has played out. A capture plays only while
// a measurement runs: outside one, or once it has ended, nothing more will
// play, and the wait is over too.
bool EofDone() {
  if (SourcePlayedOut()) return true;
  if (PeriodicInterruptEnabled()) return false;
  ReportHostMessage("key script: eof outside a measurement, where the capture doesn't play");
  return true;
}

bool WaitDone(const ScriptItem& item) {
  if (item.kind == ScriptItemKind::kEof) return EofDone();
  if (!waiting) {
    waiting = true;
    wait_in_steps = PeriodicInterruptEnabled();
    if (wait_in_steps) {
      wait_target = PeriodicSecondsDelivered() + item.count;
    } else {
      wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(item.count);
    }
  }
  if (wait_in_steps) {
    // The measurement may end meanwhile; then the wait is over. So it is when
    // a lockstep replay has played out: its time has stopped for good.
    return !PeriodicInterruptEnabled() || PeriodicSecondsDelivered() >= wait_target ||
           (VirtualClockDriveInUse() && SourcePlayedOut());
  }
  if (std::chrono::steady_clock::now() >= wait_until) return true;
  PollAgainBy(wait_until);
  return false;
}

// An item done that gave no key: the poll doesn't idle before the next one.
void ComeRoundAgain() { PollAgainBy(std::chrono::steady_clock::now()); }

// The feeder's horizon: while the script waits for steps, the seconds up to
// the one it waits for may come at once; while it waits for the end of the
// capture, any; before every other item, one at a time, so that the item
// sees the step it would see after single steps.
uint64_t ScriptHorizon() {
  if (next_item >= script_items.size()) return 1;
  const ScriptItem& item = script_items[next_item];
  if (item.kind == ScriptItemKind::kEof) return UINT64_MAX;
  if (item.kind != ScriptItemKind::kWait || !waiting || !wait_in_steps) return 1;
  uint64_t delivered = PeriodicSecondsDelivered();
  return wait_target > delivered ? wait_target - delivered : 1;
}

// The keyboard's feeder: the player, and a word when it has run out.
bool FeedScriptKeys() {
  if (StepKeyScript()) return true;
  ReportHostMessage("the key script has run out; ending the run");
  return false;
}
}  // namespace

namespace {
// The script's shots and text dumps are written as the saves are: beside the
// target and put in place whole, a device or pipe written directly, a write
// past the file size limit a failure rather than the end of the run.
int WriteScriptFile(const char* path, const void* data, size_t size) {
  TextFile out;
  if (CreateTextFile(out, path) != 0) return -1;
  WriteData(out, data, size);
  return CloseTextFile(out);
}
}  // namespace

int LoadKeyScript(const std::string& script, std::string& error) {
  if (ParseKeyScript(script, script_items, error) != 0) return -1;
  SetScreenFileWriter(WriteScriptFile);
  next_item = 0;
  waiting = false;
  script_loaded = true;
  SetKeyFeeder(FeedScriptKeys);
  SetKeyFeederHorizon(ScriptHorizon);
  return 0;
}

bool KeyScriptActive() { return script_loaded; }

// A replay played from the keyboard poll (lockstep) moves on only while the
// script waits, has run out or has handed a key on: after a finished wait,
// and through the dumps after it, it is held, so that every item up to the
// next key or wait sees the step the wait ended at.
bool StepKeyScript() {
  while (next_item < script_items.size()) {
    const ScriptItem& item = script_items[next_item];
    switch (item.kind) {
      case ScriptItemKind::kKeys:
        HoldPollDrive(false);
        PushKeyBytes(item.bytes.data(), item.bytes.size());
        ++next_item;
        return true;
      case ScriptItemKind::kWait:
      case ScriptItemKind::kEof:
        if (!WaitDone(item)) {
          HoldPollDrive(false);
          return true;
        }
        waiting = false;
        ++next_item;
        // A finished wait lets the system go round its loop once more
        // before the next item, so the step it waited for is complete.
        HoldPollDrive(true);
        ComeRoundAgain();
        return true;
      case ScriptItemKind::kShot:
        if (WriteScreenshot(item.path.c_str()) != 0)
          ReportHostMessage("could not write screenshot %s", item.path.c_str());
        ++next_item;
        ComeRoundAgain();
        return true;
      case ScriptItemKind::kText:
        if (WriteConsoleText(item.path.c_str()) != 0)
          ReportHostMessage("could not write text dump %s", item.path.c_str());
        ++next_item;
        ComeRoundAgain();
        return true;
      case ScriptItemKind::kBreak:
        HoldPollDrive(false);
        ++next_item;
        RaiseBreak();
        return true;
    }
  }
  HoldPollDrive(false);
  return false;
}
