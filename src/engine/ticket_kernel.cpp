// Chooses the ticket kernel at run time by asking the processor what it has. No ifunc or
// target_clones: Windows has no ifunc, and the check works the same everywhere GCC does.
#include "engine/ticket_kernel.h"

#include "engine/ticket_kernel_targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool hasPopcnt() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

} // namespace

std::vector<BuiltTicketKernel> builtTicketKernels() {
    std::vector<BuiltTicketKernel> kernels;
    // The portable kernel uses the population count instruction wherever the processor has it.
    kernels.push_back(
        {{"portable", hasPopcnt() ? tallyTicketsPortablePopcnt : tallyTicketsPortable},
         "nothing",
         true});
#if defined(__x86_64__)
    __builtin_cpu_init();
    kernels.push_back({{"avx2", tallyTicketsAvx2}, "AVX2", __builtin_cpu_supports("avx2") != 0});
    kernels.push_back(
        {{"avx512", tallyTicketsAvx512},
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

const TicketKernel& activeKernel() {
    static const TicketKernel& active = []() -> const TicketKernel& {
        const char* requested = std::getenv("LOTTERY_KERNEL");
        if (const TicketKernel* kernel = chooseKernel(requested))
            return *kernel;
        const TicketKernel& widest = *chooseKernel(nullptr);
        std::fprintf(stderr, "LOTTERY_KERNEL=%s: no such kernel runs on this processor; using %s\n",
                     requested, widest.name);
        return widest;
    }();
    return active;
}

} // namespace engine
