#include "engine/simulation/game_runs.h"

#include "engine/simulation/builtin_streams.h"

#include <vector>

namespace engine {

namespace {

// `count` numbers of 1 .. numbers by the partial shuffle of a fresh pool, added to the sets in
// turn: the first `first` to one set, the rest to the other.
void shuffleDraw(Xoshiro256& generator, int numbers, int first, NumberSet& firstSet, int count,
                 NumberSet& restSet) {
    std::vector<int> pool(static_cast<std::size_t>(numbers));
    for (int slot = 0; slot < numbers; ++slot)
        pool[static_cast<std::size_t>(slot)] = slot + 1;
    for (int i = 0; i < count; ++i) {
        const int last = numbers - 1 - i;
        const auto slot = static_cast<std::size_t>(pickBelow(generator, last + 1));
        (i < first ? firstSet : restSet).insert(pool[slot]);
        pool[slot] = pool[static_cast<std::size_t>(last)];
    }
}

NumberSet floydTicket(Xoshiro256& generator, int numbers, int pick) {
    NumberSet set;
    for (int j = numbers - pick + 1; j <= numbers; ++j) {
        const int number = pickBelow(generator, j) + 1;
        set.insert(set.holds(number) ? j : number);
    }
    return set;
}

} // namespace

GameDraw drawOfGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run) {
    Xoshiro256 generator = drawGenerator(seed, run);
    GameDraw draw;
    shuffleDraw(generator, game.mainNumbers, game.mainPick, draw.winning,
                game.mainPick + game.special, draw.special);
    if (game.secondNumbers > 0)
        shuffleDraw(generator, game.secondNumbers, game.secondPick, draw.second, game.secondPick,
                    draw.second);
    return draw;
}

RunTally tallyGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run,
                      std::int64_t tickets) {
    const GameDraw draw = drawOfGameRun(game, seed, run);
    Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, run, 1));
    RunTally tally{};
    for (std::int64_t ticket = 0; ticket < tickets; ++ticket) {
        const NumberSet main = floydTicket(generator, game.mainNumbers, game.mainPick);
        int secondHits = 0;
        if (game.secondNumbers > 0)
            secondHits =
                floydTicket(generator, game.secondNumbers, game.secondPick).common(draw.second);
        ++tally[static_cast<std::size_t>(
            game.tierOf(main.common(draw.winning), main.common(draw.special), secondHits))];
    }
    return tally;
}

} // namespace engine
