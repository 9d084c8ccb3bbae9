// Holds the console until a key is pressed, as the command interpreter's "pause" does.
#pragma once

// Flushes stdout, prints "Press any key to continue . . . ", waits for one key and ends the line.
// On a terminal the key is read at once, without Enter or echo, and whole: an escape sequence
// (an arrow, F1) or a character of several bytes in the terminal's encoding, and nothing typed
// after it. The terminal's settings are put back on every path: at the end, on any signal that
// ends the process, and while Ctrl-Z has it stopped (key by key again when it goes on). Any other
// stdin gives up one byte; end of input, or no stdin at all, ends the wait.
void pauseForKey();
