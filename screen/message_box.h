// The modal three-line message box.
#pragma once

// Shows the three lines in the message box, beeps, waits for one key and puts
// the screen back as it was. Before graphics have started the lines go to the
// console instead, and it returns at once.
void ShowMessage(const char* line1, const char* line2, const char* line3);
