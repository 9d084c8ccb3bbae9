// Holds the console until a key is pressed, as the command interpreter's "pause" does.
#pragma once

// Flushes stdout, prints "Press any key to continue . . . ", waits for one key and ends the line.
// On a terminal the key is read at once, without Enter or echo, and the terminal's settings are
// put back on every path, a fatal signal included. Any other stdin gives up one byte; end of
// input, or no stdin at all, ends the wait.
void pauseForKey();
