// Host side of the keyboard: the byte queue, Ctrl-Break, and key scripts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void PushKeyBytes(const uint8_t* bytes, size_t count);  // any thread
void PushKeyByte(uint8_t byte);
void PushFunctionKey(uint8_t scan);  // 0 then the scan code, together
void RaiseBreak();                   // Ctrl-Break from any thread or a signal
bool BreakPending();
void ResetKeyboard();  // tests

// Key scripts. Returns 0 or -1 with a reason.
int LoadKeyScript(const std::string& script, std::string& error);
bool KeyScriptActive();
// Counts foreground polls; the lockstep source uses it to know that the
// foreground has gone round its loop.
uint64_t KeyPollCount();
// While held, the keyboard poll never sleeps: a host device waits for the
// foreground to go round its loop (the lockstep replay at a whole second).
void HoldForegroundAwake(bool hold);
