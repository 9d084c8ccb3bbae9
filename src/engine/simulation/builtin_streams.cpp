#include "engine/simulation/builtin_streams.h"

namespace engine {

TicketLanes ticketLanesOfRun(std::uint64_t seed, std::uint64_t run) {
    TicketLanes lanes{};
    for (int lane = 0; lane < ticketLanes; ++lane) {
        const Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, run, 1 + lane));
        for (int word = 0; word < xoshiroStateWords; ++word)
            lanes.lanes[word][lane] = generator.s[word];
    }
    return lanes;
}

int pickBelow(Xoshiro256& generator, int slots) {
    // Lemire's method: the high half of x * n is uniform below n once the low halves below
    // 2^32 mod n are rejected; that test is only needed when the low half is below n.
    const auto n = static_cast<std::uint32_t>(slots);
    std::uint64_t scaled = (generator() >> 32) * n;
    if (static_cast<std::uint32_t>(scaled) < n) {
        const std::uint32_t rejectBelow = static_cast<std::uint32_t>(-n) % n;
        while (static_cast<std::uint32_t>(scaled) < rejectBelow)
            scaled = (generator() >> 32) * n;
    }
    return static_cast<int>(scaled >> 32);
}

RunDraw drawOfRun(std::uint64_t seed, std::uint64_t run) {
    Xoshiro256 generator = drawGenerator(seed, run);
    int numbers[lottery::drawSize];
    lottery::drawNumbers(lottery::drawSize, numbers, [&generator](int slotsInPlay) {
        return pickBelow(generator, slotsInPlay);
    });
    return {lottery::numberSet(numbers, ticketSize), numbers[ticketSize]};
}

void ticketSetsOfRun(std::uint64_t seed, std::uint64_t run, std::int64_t tickets,
                     std::uint64_t* sets) {
    for (int lane = 0; lane < ticketLanes; ++lane) {
        Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, run, 1 + lane));
        for (std::int64_t t = lane; t < tickets; t += ticketLanes) {
            int picks[ticketSize];
            while (!ticketPicks(generator(), picks)) {
            }
            sets[t] = floydSet(picks);
        }
    }
}

} // namespace engine
