/*
 * Makes a run's draw and its tickets from generators keyed by seed and run, then tallies one
 * against the other. GameTickets adds the span of prize classes to the shape worked out from the
 * drums; gameTicketsOfRun reads that shape and fills two parallel arrays, which
 * tallyGameTicketsPlainly compares with the draw. No generator outlives a call, so equal arguments
 * give equal numbers.
 */
#include "engine/simulation/game_runs.h"

#include "engine/simulation/builtin_streams.h"

#include <array>
#include <vector>

namespace engine {

namespace {

// `count` numbers of 1 .. numbers by the partial shuffle of a fresh pool, added to the sets in
// turn: the first `first` to one set, the rest to the other.
void shuffleDraw(Xoshiro256& generator, int numbers, int first, NumberSet& firstSet, int count,
                 NumberSet& restSet) {
    std::array<int, lottery::maxDrumNumbers> pool;
    for (int slot = 0; slot < numbers; ++slot)
        pool[static_cast<std::size_t>(slot)] = slot + 1;
    // The live part of the pool shrinks by one each time and its last number fills the hole, so no
    // number comes twice. With 5 numbers, slot 1 gives 2 and leaves 1 5 3 4 for the next pick
    // below 4.
    for (int i = 0; i < count; ++i) {
        const int last = numbers - 1 - i;
        const auto slot = static_cast<std::size_t>(pickBelow(generator, last + 1));
        (i < first ? firstSet : restSet).insert(pool[slot]);
        pool[slot] = pool[static_cast<std::size_t>(last)];
    }
}

} // namespace

GameDraw drawOfGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run) {
    Xoshiro256 generator = drawGenerator(seed, run);
    GameDraw draw;
    shuffleDraw(generator, game.mainNumbers, game.mainPick, draw.winning,
                game.mainPick + game.special, draw.special);
    // Continues the main drum's generator, so swapping the two calls would change the draws.
    if (game.secondNumbers > 0)
        shuffleDraw(generator, game.secondNumbers, game.secondPick, draw.second, game.secondPick,
                    draw.second);
    return draw;
}

GameTickets::GameTickets(const GameModel& model)
    : TicketShape(ticketShape(model.mainNumbers, model.mainPick, model.special, model.secondNumbers,
                              model.secondPick)),
      game(&model), firstPrizeClass(0), prizeClasses(0), prizeClassTier{} {
    // Classes without a prize inside the span stay in it with tier 0: classTier {0, 0, 3, 0, 2}
    // gives firstPrizeClass 2 and prizeClasses 3.
    for (int index = 0; index < static_cast<int>(model.classTier.size()); ++index) {
        if (model.classTier[static_cast<std::size_t>(index)] == 0)
            continue;
        if (prizeClasses == 0)
            firstPrizeClass = index;
        prizeClasses = index - firstPrizeClass + 1;
    }
    if (prizeClasses <= maxPackedPrizeClasses)
        for (int c = 0; c < prizeClasses; ++c)
            prizeClassTier[c] = model.classTier[static_cast<std::size_t>(firstPrizeClass + c)];
}

std::int64_t gameTicketsOfRun(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                              std::int64_t tickets, NumberSet* main, NumberSet* second) {
    std::uint32_t picks[maxTicketPicks];
    std::int64_t rejected = 0;
    for (int lane = 0; lane < ticketLanes; ++lane) {
        Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, run, 1 + lane));
        for (std::int64_t t = lane; t < tickets; t += ticketLanes) {
            // The ticket's words, until every half passes.
            for (bool accepted = false; !accepted;) {
                // A failed half doesn't end the pass, so each attempt takes the same number of
                // words from the lane.
                accepted = true;
                std::uint64_t word = 0;
                int pick = 0;
                for (int half = 0; half < game.halves; ++half) {
                    if (half % 2 == 0)
                        word = generator();
                    std::uint64_t fraction = half % 2 == 0 ? word & 0xFFFFFFFF : word >> 32;
                    for (; pick < game.halfEnds[half]; ++pick) {
                        // The high 32 bits are a pick below the range, the low 32 the fraction for
                        // the next pick: 0x80000000 times 45 gives pick 22 and leaves 0x80000000.
                        const std::uint64_t scaled = fraction * game.ranges[pick];
                        picks[pick] = static_cast<std::uint32_t>(scaled >> 32);
                        fraction = scaled & 0xFFFFFFFF;
                    }
                    accepted &= fraction >= game.rejectBelow[half];
                }
                rejected += !accepted;
            }
            // Floyd's sampling in each drum.
            NumberSet drums[2];
            for (int pick = 0; pick < game.picks; ++pick) {
                NumberSet& drum = drums[pick < game.mainPick ? 0 : 1];
                const int number = static_cast<int>(picks[pick]) + 1;
                // Ranges rise within a drum, so the range itself can't be held yet: if 6 is taken,
                // a pick of 5 at range 45 adds 45.
                drum.insert(drum.holds(number) ? static_cast<int>(game.ranges[pick]) : number);
            }
            main[t] = drums[0];
            second[t] = drums[1];
        }
    }
    return rejected;
}

void tallyGameTicketsPlainly(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                             std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts) {
    // A negative count would turn into a huge vector size.
    if (tickets <= 0)
        return;
    std::vector<NumberSet> main(static_cast<std::size_t>(tickets));
    std::vector<NumberSet> second(static_cast<std::size_t>(tickets));
    gameTicketsOfRun(game, seed, run, tickets, main.data(), second.data());
    for (std::size_t t = 0; t < main.size(); ++t)
        ++tierCounts[game.game->tierOf(main[t].common(draw.winning), main[t].common(draw.special),
                                       second[t].common(draw.second))];
}

} // namespace engine
