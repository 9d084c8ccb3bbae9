// libFuzzer target: no text may crash or hang the game file reader, and what it returns must
// hold together (game_file_invariants.h). scripts/fuzz_game_file.sh builds and runs it.
#include "lottery/game_file_invariants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken =
        lottery::brokenInvariant(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
