#include "apps/simulator/terminal_pause.h"

#include <cstdio>
#include <cstdlib>

void pauseForKey() {
    std::fflush(stdout);
    // The command interpreter's own prompt and wait; its result changes nothing.
    (void)std::system("pause");
}
