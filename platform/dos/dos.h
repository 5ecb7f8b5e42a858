// platform/dos owns the DOS services: hooks, clock, memory, exit, keyboard, speaker and delays.
//
// DOS services: break and critical-error hooks, date and time, memory, exit.
#pragma once
#include <cstdint>

using BreakHook = void (*)();
using CriticalErrorHook = void (*)();

void SetBreakHook(BreakHook hook);                  // INT 23h
void SetCriticalErrorHook(CriticalErrorHook hook);  // INT 24h

struct DosDate {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t weekday;  // 0 = Sunday
};

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

void GetDosDate(DosDate& date);
void GetDosTime(DosTime& time);

// Memory blocks, counted against the host's memory limit.
void* AllocBlock(uint32_t size);
void FreeBlock(void* block);

// Ends the program with an exit code; puts the host machine back first.
[[noreturn]] void ExitProgram(int code);

// Host side.
// Memory limit for AllocBlock (0 = none).
void SetMemoryLimit(unsigned long long bytes);
// The break hook that the system installed (nullptr: none yet).
BreakHook CurrentBreakHook();
// What ExitProgram runs first, with the exit code: the host's shutdown
// (nullptr: nothing).
void SetExitHook(void (*hook)(int code));
// What every keyboard poll and every step of DelayMs runs first: the
// display's events and presenting (nullptr: nothing).
void SetForegroundService(void (*service)());
void ServiceForeground();
