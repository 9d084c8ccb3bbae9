// A digest of every bit the exact engine computes for a fixed set of games and tickets: each
// method's laws (every tail they hold, their bounds and moments), the whole law of a run and its
// summary, and the exact odds. Built natively, for Windows and for WebAssembly, it must print the
// same lines everywhere: scripts/law_digest_wasm.sh and the Windows check compare them.
//
// Usage: law_digest
#include "engine/exact/characteristic_power.h"
#include "engine/exact/convolution_power.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/power_recurrence.h"
#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace engine;

// FNV-1a over 64-bit words.
struct Digest {
    std::uint64_t state = 0xcbf29ce484222325;
    std::uint64_t words = 0;
    void add(std::uint64_t word) {
        for (int byte = 0; byte < 8; ++byte, word >>= 8) {
            state ^= word & 0xff;
            state *= 0x100000001b3;
        }
        ++words;
    }
    void add(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    void add(std::int64_t value) { add(static_cast<std::uint64_t>(value)); }
    void add(Real value) {
        add(value.high());
        add(value.low());
    }
};

void addTails(Digest& digest, const TailStore& tails) {
    double values[TailStore::block];
    for (std::size_t b = 0; b * TailStore::block < tails.size(); ++b) {
        tails.decodeBlock(b, values);
        for (std::size_t i = 0; i < std::min(TailStore::block, tails.size() - b * TailStore::block);
             ++i)
            digest.add(values[i]);
    }
}

void addLaw(Digest& digest, const OtherTiersLaw& law) {
    digest.add(law.lowest);
    digest.add(law.median);
    addTails(digest, law.lowerTails);
    addTails(digest, law.upperTails);
    digest.add(law.mass);
    digest.add(law.sum);
    digest.add(law.squareSum);
    digest.add(law.errorBound);
}

void print(const std::string& what, const Digest& digest) {
    std::printf("%-44s %016" PRIx64 " over %" PRIu64 " words\n", what.c_str(), digest.state,
                digest.words);
}

GameModel game(const char* name) {
    return std::strcmp(name, "builtin") == 0 ? builtinModel()
                                             : modelOf(lottery::findBuiltinGame(name)->game);
}

// Most tickets win something: the laws follow one ticket more at a time, and repeated
// convolution serves it too.
constexpr const char* mostWin = R"(name = "6 of 20, most tickets win"
ticket_price = 2
[main]
numbers = 20
pick = 6
[[tiers]]
name = "Six"
main = 6
prize = 18808
[[tiers]]
name = "Five"
main = 5
prize = 170
[[tiers]]
name = "Four"
main = 4
prize = 15
[[tiers]]
name = "Three"
main = 3
prize = 1
[[tiers]]
name = "Two"
main = 2
prize = 1
[[tiers]]
name = "One"
main = 1
prize = 1
)";

} // namespace

int main() {
    std::string error;
    const GameModel mostWinGame = modelOf(*lottery::readGame(mostWin, "most_win.toml", error));
    const std::vector<double> tolerances = {1e-15, 1e-13, 1e-9};

    // Each method alone, on laws it serves.
    const struct {
        const char* method;
        const GameModel* game;
        std::int64_t tickets;
    } methods[] = {{"recurrence", &builtinModel(), 6000},
                   {"transform", &builtinModel(), 1000000},
                   {"transform", &mostWinGame, 100000},
                   {"convolution", &mostWinGame, 3000}};
    for (const auto& m : methods) {
        const OtherTiers tiers = otherTiers(*m.game);
        std::vector<OtherTiersLaw> laws;
        const std::string method = m.method;
        if (method == "recurrence")
            laws = recurrenceLaws(tiers, m.tickets, tolerances, {});
        else if (method == "transform")
            laws = characteristicLaws(tiers, m.tickets, tolerances,
                                      characteristicPlan(tiers, m.tickets, 3), HUGE_VAL, {});
        else
            laws = convolutionLaws(tiers, m.tickets, tolerances, {});
        Digest digest;
        for (const OtherTiersLaw& law : laws)
            addLaw(digest, law);
        print(method + " " + (m.game == &builtinModel() ? "builtin" : "most win") + " " +
                  std::to_string(m.tickets),
              digest);
    }

    // The whole law of a run, its summary and the exact odds, as a study takes them.
    const struct {
        const char* game;
        std::int64_t tickets;
    } runs[] = {{"builtin", 1},         {"builtin", 100},        {"builtin", 100000},
                {"powerball", 1000000}, {"franceloto", 1000000}, {"uklotto", 6000}};
    for (const auto& run : runs) {
        const GameModel model = game(run.game);
        const ReturnLaw law = returnLaw(model, run.tickets);
        Digest digest;
        for (const OtherTiersLaw& rest : law.rests)
            addLaw(digest, rest);
        for (const ReturnLaw::Piece& piece : law.pieces) {
            digest.add(piece.weight);
            digest.add(piece.shift);
        }
        digest.add(law.mean);
        digest.add(law.standardDeviation);
        digest.add(law.errorBound);
        const LawSummary summary = summarizeLaw(law);
        digest.add(summary.atLeastStake);
        digest.add(summary.topPrize);
        for (const std::int64_t quantile : summary.quantiles)
            digest.add(quantile);
        const ExactOdds odds = exactOdds(model, run.tickets);
        for (const Real probability : odds.probability)
            digest.add(probability);
        digest.add(odds.expectedReturn);
        digest.add(odds.roiStandardDeviation);
        digest.add(odds.refusalProbability);
        digest.add(odds.refusalErrorBound);
        print(std::string("law ") + run.game + " " + std::to_string(run.tickets), digest);
    }
    return 0;
}
