// Key scripts: the parsed form and the player that the keyboard poll runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ScriptItemKind { kKeys, kWait, kEof, kShot, kText, kBreak };

struct ScriptItem {
  ScriptItemKind kind;
  std::vector<uint8_t> bytes;  // kKeys: bytes offered together
  unsigned count = 0;          // kWait
  std::string path;            // kShot, kText
};

// Parses a script. Returns 0, or -1 with a reason naming the bad item.
int ParseKeyScript(const std::string& script, std::vector<ScriptItem>& items, std::string& error);

// Loads a script and makes its player the keyboard's key feeder. Returns 0 or
// -1 with a reason.
int LoadKeyScript(const std::string& script, std::string& error);
bool KeyScriptActive();

// Runs the script from the keyboard poll, which calls it whenever the system
// has found the queue empty on two polls in a row. Returns true while items
// remain (the player may have pushed keys); false once it has run out.
bool StepKeyScript();
