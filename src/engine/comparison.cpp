/*
 * Computes the same study for each shipped game in turn and returns a row for each, holding either
 * its report or the problem that left it out. comparisonProblem is the check to make first: it
 * refuses the settings that belong to a single game, which compareGames itself doesn't test for. A
 * refused game or a law out of reach costs one row, while a stop or another exception ends the
 * comparison.
 */
#include "engine/comparison.h"

#include "lottery/builtin_games.h"

#include <algorithm>

namespace engine {

// Returns the first refusal in the order tested: with both prizes and sales typed in, the prizes
// are the ones reported.
std::optional<SetupProblem> comparisonProblem(const SetupText& setup) {
    const auto refused = [](const char* field, const char* what) {
        return SetupProblem{field, std::string("each game keeps its own ") + what +
                                       " in a comparison: leave it out"};
    };
    if (!setup.jackpot.empty())
        return refused("jackpot", "jackpot");
    if (!setup.prizes.empty())
        return refused("prize", "prizes");
    if (!setup.taxFree.empty())
        return refused("tax_free", "tax-free amount, in its own currency");
    if (!setup.sold.empty())
        return refused("sold", "sales");
    return std::nullopt;
}

std::vector<ComparedGame> compareGames(const SetupText& setup, std::int64_t tickets,
                                       const WorkControl& work) {
    const std::vector<lottery::BuiltinGame>& games = lottery::builtinGames();
    std::vector<ComparedGame> rows;
    constexpr std::int64_t step = 1000; // of progress, a game
    const std::int64_t all = static_cast<std::int64_t>(games.size()) * step;
    for (const lottery::BuiltinGame& shipped : games) {
        work.checkStop();
        ComparedGame& row = rows.emplace_back();
        row.name = shipped.name;
        // A copy for this game, since clearing the cash value for one without an annuity tier must
        // not take it from the games that follow.
        SetupText own = setup;
        const bool annuity = std::any_of(shipped.game.tiers.begin(), shipped.game.tiers.end(),
                                         [](const lottery::Tier& tier) { return tier.annuity; });
        if (!annuity)
            own.cash.clear();
        GameSetup game = setUpGame(shipped.game, own);
        // A number of tickets from the setup, such as a budget's at this game's price, goes before
        // the caller's, so rows can differ in tickets.
        const std::int64_t bought = game.tickets.value_or(tickets);
        if (game.model)
            if (auto tooMany = ticketsProblem(bought, game.model->terms.draws)) {
                // Dropping the model sends the game down the same path as one that setUpGame
                // refused.
                game.problem = std::move(*tooMany);
                game.model.reset();
            }
        if (!game.model) {
            row.problem = std::move(game.problem);
        } else {
            StudyRequest request;
            request.game = std::move(*game.model);
            request.tickets = bought;
            // Each game's own progress is a part of one step.
            StudyControl control;
            control.work.stop = work.stop;
            // This game's row is already in the list, hence the minus one. In the third game done
            // is 2, so 50 of 200 values reports 2 * 1000 + 50 * 1000 / 200 = 2250.
            const std::int64_t done = static_cast<std::int64_t>(rows.size()) - 1;
            if (work.progress)
                control.work.progress = [&](std::int64_t part, std::int64_t whole) {
                    work.report(
                        done * step + (whole > 0 ? std::min(part, whole) * step / whole : 0), all);
                };
            try {
                row.report = computeStudy(request, control);
            } catch (const OutOfReach& reason) {
                row.problem = {"tickets",
                               std::string("the exact law is out of reach: it ") + reason.what()};
            }
        }
        // Reported for refused games too, so that progress ends at its full amount whichever games
        // were left out.
        work.report(static_cast<std::int64_t>(rows.size()) * step, all);
    }
    return rows;
}

} // namespace engine
