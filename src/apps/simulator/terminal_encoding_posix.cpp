#include "apps/simulator/terminal_encoding.h"

#include "lottery/prize_table.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>

const char* const* tierNamesForStdout() {
    if (!isatty(STDOUT_FILENO))
        return lottery::tierNames;
    // The locale is looked at, then put back: nothing else the program prints depends on it.
    const bool readsLocale = std::setlocale(LC_CTYPE, "") != nullptr;
    // BIG5 and BIG5-HKSCS (Big5 and Big5HKSCS elsewhere) encode the names alike.
    const bool big5 = readsLocale && strncasecmp(nl_langinfo(CODESET), "BIG5", 4) == 0;
    std::setlocale(LC_CTYPE, "C");
    return big5 ? lottery::tierNames : lottery::tierNamesUtf8;
}
