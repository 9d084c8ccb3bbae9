// Two doubles side by side, as one 128-bit vector: SSE2 natively, WebAssembly's 128-bit SIMD in
// the page. Every operation on it is the same IEEE operation on each lane, the very one the scalar
// code would do, so a loop written on pairs gives the same bits as one value at a time, in half
// the instructions.
#pragma once

#include <cstring>

namespace engine {

using DoublePair = double __attribute__((vector_size(16)));

inline DoublePair loadPair(const double* from) {
    DoublePair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
}

inline void storePair(double* to, DoublePair pair) {
    std::memcpy(to, &pair, sizeof pair);
}

inline DoublePair splat(double value) {
    return DoublePair{value, value};
}

} // namespace engine
