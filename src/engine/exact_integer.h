// Exact sums of prizes and returns, and of their squares, need more than 64 bits.
#pragma once

namespace engine {

__extension__ using int128 = __int128;

} // namespace engine
