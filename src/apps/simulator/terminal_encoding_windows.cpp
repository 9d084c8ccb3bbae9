#include "apps/simulator/terminal_encoding.h"

#include "lottery/prize_table.h"

// The console the names were written for reads Big5 (code page 950).
const char* const* tierNamesForStdout() {
    return lottery::tierNames;
}
