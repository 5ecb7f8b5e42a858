// The terminal device of the terminal display and its modes: keys byte by
// byte, the alternate screen, and putting the terminal back as it was on
// every way out (close, exit, std::terminate, a fatal signal) and on a stop
// (SIGTSTP, whoever sent it).
#pragma once
#include <string>

// Opens the device ("" = /dev/tty), saves its modes, installs the signal
// handlers and takes keys byte by byte (signals still as usual). 0, or -1
// with a reason.
int OpenTerminalDevice(const std::string& path, std::string& error);
// Puts the terminal back and closes it.
void CloseTerminalDevice();
// The terminal has gone (hang-up): close it without writing to it.
void DropTerminalDevice();
int TerminalFd();  // -1 when closed

// The alternate screen, cursor hidden, no autowrap, colours reset, cleared;
// Ctrl+C, Ctrl+Z and Ctrl+\ arrive as bytes.
void EnterTerminalScreen();
// Back to the normal screen and the key mode of the text console.
void LeaveTerminalScreen();
bool TerminalScreenActive();

// Ctrl+Z: gives the terminal back and stops the program as the shell's
// Ctrl+Z would; a continue finds the key mode again (TakeContinued).
void SuspendProgram();
// Read-and-clear flags set by the signal handlers.
bool TakeTerminalResized();    // SIGWINCH
bool TakeTerminalContinued();  // SIGCONT; the key mode is taken again, the screen has to be entered
                               // anew

// Columns and rows; 80 x 25 when the device does not tell.
void TerminalSize(int& columns, int& rows);
// Writes all of the bytes (waiting while the terminal is slow); gives up when
// the terminal has gone.
void WriteToTerminal(const char* data, size_t length);
