// Holds the exact law against the references over many random games, and prints every game that
// fails as a game file, with the tickets and what failed as comments before it: a file to keep in
// tests/engine/exact/law_games/. Game i of seed S is the suite's game of seed S + i, so the
// suite's games are those of seed 20240601. Beside the suite's checks (with FFT windows up to
// 2^18 values rather than 2^16), a quarter of the games are also tried at 10^5 or 10^6 tickets,
// where only the exact figures are known.
//
//   fuzz_law [COUNT [SEED]] [--guard SECONDS] [--window VALUES]
//   fuzz_law --file GAME.toml TICKETS...     one game at the tickets given
//
// A summary goes to stderr. Exit status: 0 when every law holds, 1 when one fails, 2 for a usage
// error.
#include "law_check.h"
#include "random_games.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lawtest;

int usage() {
    std::fputs("usage: fuzz_law [COUNT [SEED]] [--guard SECONDS] [--window VALUES]\n"
               "       fuzz_law --file GAME.toml TICKETS...\n",
               stderr);
    return 2;
}

bool parse(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

struct Tally {
    int games = 0, failedGames = 0, laws = 0, byFft = 0, outOfReach = 0;
    double lawSeconds = 0; // of the engine's work, the rest being the references' and the checks'
    std::int64_t mostFftTickets = 0;
    std::map<std::string_view, int> failures; // laws failing so, by kind
};

void count(Tally& tally, const std::vector<LawCheck>& checks) {
    ++tally.games;
    tally.failedGames += failed(checks);
    for (const LawCheck& check : checks) {
        ++tally.laws;
        tally.outOfReach += check.outOfReach;
        tally.lawSeconds += check.seconds;
        if (check.reference.starts_with("FFT")) {
            ++tally.byFft;
            tally.mostFftTickets = std::max(tally.mostFftTickets, check.tickets);
        }
        std::map<std::string_view, bool> kinds;
        for (const LawFailure& failure : check.failures)
            kinds[kindName(failure.kind)] = true;
        for (const auto& [kind, yes] : kinds)
            ++tally.failures[kind];
    }
}

void report(const GameCase& game, const std::vector<LawCheck>& checks) {
    if (failed(checks))
        std::printf("%s\n", failureReport(game, checks).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    CheckSettings settings;
    settings.maxWindow = std::int64_t{1} << 18;
    settings.largeShare = 0.25;
    settings.largeTickets = {100000, 1000000};
    long long games = 1000, seed = 20240601;
    std::string file;
    std::vector<std::int64_t> tickets;
    std::vector<long long> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        long long value = 0;
        if (args[i] == "--file" && i + 1 < args.size()) {
            file = args[++i];
        } else if ((args[i] == "--guard" || args[i] == "--window") && i + 1 < args.size() &&
                   parse(args[i + 1].c_str(), value) && value > 0) {
            if (args[i] == "--guard")
                settings.guardSeconds = static_cast<double>(value);
            else
                settings.maxWindow = value;
            ++i;
        } else if (parse(args[i].c_str(), value)) {
            positional.push_back(value);
        } else {
            return usage();
        }
    }

    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        const std::optional<GameCase> game = gameCase(text.str(), error);
        if (!in || !game) {
            std::fprintf(stderr, "fuzz_law: %s: %s\n", file.c_str(),
                         in ? error.c_str() : "cannot be read");
            return 2;
        }
        if (positional.empty())
            return usage();
        std::vector<LawCheck> checks;
        for (const long long n : positional) {
            if (n < 1 || n > 1000000)
                return usage();
            for (LawCheck& check : checkAtTickets(*game, n, settings))
                checks.push_back(std::move(check));
        }
        count(tally, checks);
        report(*game, checks);
    } else {
        if (positional.size() > 2)
            return usage();
        if (!positional.empty())
            games = positional[0];
        if (positional.size() > 1)
            seed = positional[1];
        for (long long i = 0; i < games; ++i) {
            const auto gameSeed = static_cast<std::uint64_t>(seed + i);
            const RandomGame random = randomGame(gameSeed);
            std::string error;
            const std::optional<GameCase> game = gameCase(random.text, error);
            if (!game) {
                std::printf("# The game file is refused: %s\n%s\n", error.c_str(),
                            random.text.c_str());
                ++tally.failedGames;
                continue;
            }
            const std::vector<LawCheck> checks = checkRandomGame(*game, gameSeed, settings);
            count(tally, checks);
            report(*game, checks);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "fuzz_law: %d games, %d laws (%d against the FFT, up to %lld tickets) in %.1f s, "
                 "%.1f s of it the laws': %d games failed",
                 tally.games, tally.laws, tally.byFft, static_cast<long long>(tally.mostFftTickets),
                 seconds, tally.lawSeconds, tally.failedGames);
    for (const auto& [kind, laws] : tally.failures)
        std::fprintf(stderr, "; %d laws %s", laws, std::string(kind).c_str());
    std::fprintf(stderr, "; %d laws out of reach\n", tally.outOfReach);
    return tally.failedGames > 0 ? 1 : 0;
}
