// Chooses the ticket kernel at run time by asking the processor what it has. No ifunc or
// target_clones: Windows has no ifunc, and the check works the same everywhere GCC does.
#include "engine/simulation/ticket_kernel.h"

#include "engine/simulation/ticket_kernel_targets.h"

#include <atomic>
#include <cstring>

namespace engine {

#if defined(__x86_64__)
namespace {

bool hasPopcnt() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
}

} // namespace
#endif

std::vector<BuiltTicketKernel> builtTicketKernels() {
    std::vector<BuiltTicketKernel> kernels;
    // The portable kernel uses the population count instruction wherever the processor has it.
#if defined(__x86_64__)
    const TicketKernel portable =
        hasPopcnt()
            ? TicketKernel{"portable", tallyTicketsPortablePopcnt, tallyGameTicketsPortablePopcnt,
                           tallyAnyGameTicketsPortablePopcnt}
            : TicketKernel{"portable", tallyTicketsPortable, tallyGameTicketsPortable,
                           tallyAnyGameTicketsPortable};
#else
    // WebAssembly counts bits in one instruction.
    const TicketKernel portable{"portable", tallyTicketsPortable, tallyGameTicketsPortable,
                                tallyAnyGameTicketsPortable};
#endif
    kernels.push_back({portable, "nothing", true});
#if defined(__x86_64__)
    __builtin_cpu_init();
    kernels.push_back({{"avx2", tallyTicketsAvx2, tallyGameTicketsAvx2, tallyAnyGameTicketsAvx2},
                       "AVX2",
                       __builtin_cpu_supports("avx2") != 0});
    kernels.push_back(
        {{"avx512", tallyTicketsAvx512, tallyGameTicketsAvx512, tallyAnyGameTicketsAvx512},
         "AVX512F and AVX512-VPOPCNTDQ",
         __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq")});
#endif
    return kernels;
}

std::vector<TicketKernel> kernelsThisCpuRuns() {
    std::vector<TicketKernel> kernels;
    for (const BuiltTicketKernel& built : builtTicketKernels())
        if (built.runsHere)
            kernels.push_back(built.kernel);
    return kernels;
}

const TicketKernel* chooseKernel(const char* requested) {
    static const std::vector<TicketKernel> kernels = kernelsThisCpuRuns();
    if (requested == nullptr || *requested == '\0')
        return &kernels.back();
    for (const TicketKernel& kernel : kernels)
        if (std::strcmp(kernel.name, requested) == 0)
            return &kernel;
    return nullptr;
}

namespace {

std::atomic<const TicketKernel*> chosen{nullptr};

} // namespace

void useKernel(const TicketKernel& kernel) {
    chosen.store(&kernel);
}

const TicketKernel& activeKernel() {
    const TicketKernel* kernel = chosen.load(std::memory_order_relaxed);
    return kernel != nullptr ? *kernel : *chooseKernel(nullptr);
}

} // namespace engine
