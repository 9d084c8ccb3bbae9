// The tier names in the encoding that standard output shows. The program's home console reads
// Big5 (code page 950), and pipes and files keep exactly those bytes; elsewhere a terminal reads
// its locale's character set in that console's place.
#pragma once

// The Big5 names, unless stdout is a terminal whose locale's character set (from LC_ALL,
// LC_CTYPE or LANG) is not Big5: such a terminal gets the UTF-8 names. That includes the "C" and
// POSIX locales, which say nothing about the terminal (they are what a program gets when nothing
// sets a locale, and today's terminals read UTF-8), and any other character set, to which the
// names are not converted.
const char* const* tierNamesForStdout();
