// The number type of the exact mathematics. Natively it is long double, which on x86-64 Linux is
// the x87 extended format. Where long double is something else (WebAssembly's binary128), the
// build defines LOTTERY_SOFT_EXTENDED and gets SoftExtended, the same format in software, so that
// every figure comes out with the very same bits. A native build may define it too, to test it.
//
// Code that is to work with both writes what both understand: unqualified fabs, sqrt, ldexp,
// frexp and floor after `using std::fabs;` and the like (found by argument-dependent lookup for
// SoftExtended), explicit conversions out (static_cast<double>, static_cast<std::int64_t>), and
// constants as hexadecimal long double literals, which are exact in both formats.
#pragma once

#ifdef LOTTERY_SOFT_EXTENDED
#include "engine/exact/soft_extended.h"
#endif

namespace engine {
#ifdef LOTTERY_SOFT_EXTENDED
using Real = SoftExtended;
#else
using Real = long double;
#endif
} // namespace engine
