// The main menu: F1 monitor mode, F2 analysis mode, F8 exit.
#pragma once

// Runs until F8; ends the program with exit code 0.
[[noreturn]] void RunMainMenu();
// Release the driver, beep, free the vendor table, leave graphics, exit 0.
[[noreturn]] void RunExitSequence();
