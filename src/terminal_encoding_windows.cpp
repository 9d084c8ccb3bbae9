#include "terminal_encoding.h"

#include "prize_table.h"

// The console the names were written for reads Big5 (code page 950).
const char* const* tierNamesForStdout() {
    return tierNames;
}
