#include "apps/study/game_choice.h"

#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <algorithm>
#include <filesystem>

namespace {

// The terms the options give for how prizes are paid.
lottery::PaymentTerms paymentTerms(const StudyOptions& options) {
    lottery::PaymentTerms terms;
    terms.cashValue = options.cash;
    terms.tax = options.tax;
    terms.taxFree = options.taxFree;
    terms.sold = options.sold;
    terms.draws = options.draws;
    return terms;
}

} // namespace

std::optional<engine::GameModel> chooseGame(const StudyOptions& options, std::string& error) {
    const lottery::PaymentTerms terms = paymentTerms(options);
    if (options.game.empty() && options.prizes.empty() && !options.jackpot &&
        terms == lottery::PaymentTerms{})
        return engine::builtinModel();
    lottery::Game game;
    const std::string name = options.game.empty() ? "builtin" : options.game;
    if (const lottery::BuiltinGame* shipped = lottery::findBuiltinGame(name)) {
        game = shipped->game;
    } else if (auto read = lottery::readGameFile(name, error)) {
        game = std::move(*read);
    } else {
        if (name.find_first_of("./\\") == std::string::npos && !std::filesystem::exists(name))
            error = "--game " + name +
                    ": no shipped game has this name, and no file either (lotteryStudy "
                    "--list-games lists the shipped games)";
        return std::nullopt;
    }
    if (error = lottery::termsIssue(game, terms); !error.empty())
        return std::nullopt;
    if (options.jackpot && !lottery::setJackpot(game, *options.jackpot, error)) {
        error = "--jackpot: " + error;
        return std::nullopt;
    }
    for (const std::string& prize : options.prizes) {
        // A tier's name may hold '=' itself: the amount is what follows the last one.
        const std::size_t equals = prize.rfind('=');
        if (!lottery::setPrize(game, std::string_view(prize).substr(0, equals),
                               std::string_view(prize).substr(equals + 1), error)) {
            error = "--prize " + prize + ": " + error;
            return std::nullopt;
        }
    }
    engine::GameModel model = engine::modelOf(game, terms);
    if (error = model.poolsIssue(); !error.empty())
        return std::nullopt;
    return model;
}

std::string shippedGamesText() {
    std::size_t width = 0;
    for (const lottery::BuiltinGame& game : lottery::builtinGames())
        width = std::max(width, game.name.size());
    std::string text;
    for (const lottery::BuiltinGame& game : lottery::builtinGames()) {
        text += std::string(game.name) + std::string(width - game.name.size() + 2, ' ') +
                game.description + (game.name == "builtin" ? " (the default)" : "") + "\n";
    }
    return text;
}
