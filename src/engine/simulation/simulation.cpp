#include "engine/simulation/simulation.h"

#include "engine/parallel.h"
#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/cycle_draws.h"
#include "engine/simulation/game_runs.h"
#include "engine/simulation/pool_winners.h"
#include "engine/simulation/ticket_kernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace engine {

namespace {

// Tallies runs of one game: by the built-in game's kernels for its draws, else by any game's,
// with the game's tickets worked out once. A run of D draws is the draws r D .. r D + D - 1 of
// the streams, each valued on its own: a pool is shared among the winners of its draw.
// A player's own lines as bits of their numbers, each drum's, for tallying against draws.
class LineTallier {
  public:
    LineTallier(const GameModel& game, const std::vector<lottery::Line>& lines) : game_(game) {
        for (const lottery::Line& line : lines) {
            Bits main{}, second{};
            for (const int number : line.main)
                main[static_cast<std::size_t>(number / 64)] |= std::uint64_t{1} << (number % 64);
            for (const int number : line.second)
                second[static_cast<std::size_t>(number / 64)] |= std::uint64_t{1} << (number % 64);
            main_.push_back(main);
            second_.push_back(second);
        }
    }

    // Each line's tier in the draw of this index, counted into counts.
    void tally(std::uint64_t seed, std::uint64_t index, std::int64_t* counts) const {
        const DrawnNumbers draw = drawnNumbers(game_, seed, static_cast<std::int64_t>(index));
        const Bits winning = bitsOf(draw.winning), special = bitsOf(draw.special),
                   second = bitsOf(draw.second);
        for (std::size_t i = 0; i < main_.size(); ++i)
            ++counts[game_.tierOf(common(main_[i], winning), common(main_[i], special),
                                  common(second_[i], second))];
    }

  private:
    using Bits = std::array<std::uint64_t, 2>; // numbers 0 .. 127
    static Bits bitsOf(const std::vector<int>& numbers) {
        Bits bits{};
        for (const int number : numbers)
            bits[static_cast<std::size_t>(number / 64)] |= std::uint64_t{1} << (number % 64);
        return bits;
    }
    static int common(const Bits& a, const Bits& b) {
        return std::popcount(a[0] & b[0]) + std::popcount(a[1] & b[1]);
    }
    const GameModel& game_;
    std::vector<Bits> main_, second_;
};

class RunTallier {
  public:
    explicit RunTallier(const GameModel& game, const std::vector<lottery::Line>* lines = nullptr)
        : game_(game), poolWinners_(game) {
        if (lines != nullptr)
            lines_.emplace(game, *lines);
        else if (!game.builtinDraws)
            gameTickets_.emplace(game);
        if (game.cycle)
            cycle_.emplace(game);
    }

    RunTally operator()(std::uint64_t seed, std::int64_t run, std::int64_t tickets) const {
        RunTally tally;
        const std::int64_t draws = game_.terms.draws;
        int level = cycle_ ? cycle_->first() : 0;
        for (std::int64_t draw = run * draws; draw < (run + 1) * draws; ++draw) {
            const auto index = static_cast<std::uint64_t>(draw);
            std::int64_t counts[maxTierSlots] = {}, otherWinners[maxTierSlots] = {};
            if (lines_)
                lines_->tally(seed, index, counts);
            else if (gameTickets_)
                activeKernel().tallyGame(*gameTickets_, seed, index, tickets,
                                         drawOfGameRun(game_, seed, index), counts);
            else
                activeKernel().tally(seed, index, tickets, drawOfRun(seed, index), counts);
            RunTally one;
            if (cycle_) {
                one = drawTally(game_, counts);
                one.returns = cycle_->draw(seed, index, counts, level);
            } else {
                poolWinners_.draw(seed, index, otherWinners);
                one = drawTally(game_, counts, otherWinners);
            }
            for (std::size_t tier = 0; tier < tally.tiers.size(); ++tier)
                tally.tiers[tier] += one.tiers[tier];
            tally.returns += one.returns;
            tally.accepted = tally.accepted && one.accepted;
        }
        return tally;
    }

  private:
    const GameModel& game_;
    std::optional<GameTickets> gameTickets_;
    std::optional<LineTallier> lines_;
    PoolWinners poolWinners_;
    std::optional<CycleDraws> cycle_; // along the jackpot's cycle
};

} // namespace

RunTally tallyRun(const GameModel& game, std::uint64_t seed, std::int64_t run, std::int64_t tickets,
                  const std::vector<lottery::Line>* lines) {
    return RunTallier(game, lines)(seed, run, tickets);
}

namespace {

std::vector<int> numbersOf(const NumberSet& set, int highest) {
    std::vector<int> numbers;
    for (int number = 1; number <= highest; ++number)
        if (set.holds(number))
            numbers.push_back(number);
    return numbers;
}

std::vector<int> numbersOf(std::uint64_t bits) {
    std::vector<int> numbers;
    for (int number = 1; number < 64; ++number)
        if ((bits >> number) & 1)
            numbers.push_back(number);
    return numbers;
}

} // namespace

DrawnNumbers drawnNumbers(const GameModel& game, std::uint64_t seed, std::int64_t run) {
    DrawnNumbers draw;
    if (game.builtinDraws) {
        const RunDraw numbers = drawOfRun(seed, static_cast<std::uint64_t>(run));
        draw.winning = numbersOf(numbers.winningSet);
        draw.special = {numbers.special};
    } else {
        const GameDraw numbers = drawOfGameRun(game, seed, static_cast<std::uint64_t>(run));
        draw.winning = numbersOf(numbers.winning, game.mainNumbers);
        draw.special = numbersOf(numbers.special, game.mainNumbers);
        draw.second = numbersOf(numbers.second, game.secondNumbers);
    }
    return draw;
}

RunCounts simulatePart(const GameModel& game, std::uint64_t seed, std::int64_t tickets,
                       std::int64_t firstRun, std::int64_t runs,
                       const std::vector<lottery::Line>* lines) {
    SimulationPlan plan;
    plan.lines = lines;
    plan.game = &game;
    plan.seed = seed;
    plan.tickets = tickets;
    plan.runs = runs;
    plan.firstRun = firstRun;
    return simulateRuns(plan).counts;
}

std::int64_t runsPerBlock(std::int64_t tickets) {
    return std::clamp<std::int64_t>((std::int64_t{1} << 20) / std::max<std::int64_t>(tickets, 1), 1,
                                    4096);
}

namespace {

// Hands blocks to the sink in order. The thread that completes the block next in line writes it,
// and any that have queued up behind it, outside the lock; the others leave theirs and go on.
// A thread waits before starting a block that lies too far ahead of the writing.
class OrderedBlocks {
  public:
    OrderedBlocks(const RunSink& sink, std::int64_t firstRun, std::int64_t runsPerBlock,
                  std::int64_t aheadLimit)
        : sink_(sink), firstRun_(firstRun), runsPerBlock_(runsPerBlock), aheadLimit_(aheadLimit) {}

    void waitForRoom(std::int64_t block) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return abandoned_ || block < nextToWrite_ + aheadLimit_; });
    }

    // After a failure no block waits for room any more.
    void abandon() {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        room_.notify_all();
    }

    void deliver(std::int64_t block, std::vector<RunTally> tallies) {
        std::unique_lock lock(mutex_);
        waiting_.emplace(block, std::move(tallies));
        if (writing_)
            return; // the writer picks it up in turn
        writing_ = true;
        for (auto next = waiting_.find(nextToWrite_); next != waiting_.end();
             next = waiting_.find(nextToWrite_)) {
            const std::vector<RunTally> ready = std::move(next->second);
            waiting_.erase(next);
            lock.unlock();
            sink_(firstRun_ + nextToWrite_ * runsPerBlock_, ready.data(),
                  static_cast<std::int64_t>(ready.size()));
            lock.lock();
            ++nextToWrite_;
            room_.notify_all();
        }
        writing_ = false;
    }

  private:
    const RunSink& sink_;
    const std::int64_t firstRun_, runsPerBlock_, aheadLimit_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::map<std::int64_t, std::vector<RunTally>> waiting_;
    std::int64_t nextToWrite_ = 0;
    bool writing_ = false;
    bool abandoned_ = false;
};

} // namespace

SimulatedRuns simulateRuns(const SimulationPlan& plan, const SimulationControl& control) {
    const std::int64_t perBlock = runsPerBlock(plan.tickets * plan.game->terms.draws);
    const std::int64_t blocks = (plan.runs + perBlock - 1) / perBlock;
    const int threads = std::max(1, plan.threads);
    const RunSink& sink = control.sink;
    std::atomic<std::int64_t> nextBlock{0}, runsDone{0};
    OrderedBlocks ordered(sink, plan.firstRun, perBlock, 4 * static_cast<std::int64_t>(threads));
    std::vector<RunCounts> counts(static_cast<std::size_t>(threads), RunCounts(*plan.game));
    const RunTallier tallier(*plan.game, plan.lines);
    auto stopped = [&] { return control.work.stopRequested(); };

    // A worker that fails (out of memory, a sink that throws) stops the others, and waiting ones
    // wake up; its failure is thrown again once all have ended.
    SimulatedRuns result{0, RunCounts(*plan.game), 0};
    result.threads = runInParallel(
        threads,
        [&](int thread, const std::atomic<bool>& failed) {
            RunCounts& mine = counts[static_cast<std::size_t>(thread)];
            std::vector<RunTally> tallies;
            while (!stopped() && !failed.load()) {
                const std::int64_t block = nextBlock.fetch_add(1);
                if (block >= blocks)
                    return;
                if (sink)
                    ordered.waitForRoom(block);
                const std::int64_t first = plan.firstRun + block * perBlock;
                const std::int64_t last = std::min(first + perBlock, plan.firstRun + plan.runs);
                tallies.clear();
                for (std::int64_t run = first; run < last; ++run) {
                    tallies.push_back(tallier(plan.seed, run, plan.tickets));
                    mine.add(tallies.back());
                }
                const std::int64_t done =
                    runsDone.fetch_add(last - first, std::memory_order_relaxed) + last - first;
                control.work.report(done, plan.runs);
                if (sink)
                    ordered.deliver(block, tallies);
            }
        },
        [&] { ordered.abandon(); }, control.startThread);
    // Blocks are claimed in order and every claimed block is finished, so the completed runs are
    // exactly the first ones.
    result.completed = std::min(nextBlock.load() * perBlock, plan.runs);
    for (const RunCounts& part : counts)
        result.counts.merge(part);
    return result;
}

} // namespace engine
