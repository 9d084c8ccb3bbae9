/*
 * Resolves the options to one game model. A name is looked up among the shipped games first and
 * read as a game file only if none matches; the prize settings then change a local copy, in
 * command-line order, before it becomes a model.
 */
#include "apps/study/game_choice.h"

#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <algorithm>

std::optional<engine::GameModel> chooseGame(const StudyOptions& options, std::string& error) {
    if (options.game.empty() && options.prizes.empty())
        return engine::builtinModel();
    lottery::Game game;
    // Prize settings without a game still need one to change, so they apply to the built-in game.
    const std::string name = options.game.empty() ? "builtin" : options.game;
    if (const lottery::BuiltinGame* shipped = lottery::findBuiltinGame(name)) {
        game = shipped->game;
    } else if (auto read = lottery::readGameFile(name, error)) {
        game = std::move(*read);
    } else {
        return std::nullopt;
    }
    for (const std::string& prize : options.prizes) {
        // A tier's name may hold '=' itself: the amount is what follows the last one.
        const std::size_t equals = prize.rfind('=');
        // For "A=B=5" the tier is "A=B" and the amount "5".
        if (!lottery::setPrize(game, std::string_view(prize).substr(0, equals),
                               std::string_view(prize).substr(equals + 1), error)) {
            error = "--prize " + prize + ": " + error;
            return std::nullopt;
        }
    }
    return engine::modelOf(game);
}

std::string shippedGamesText() {
    std::size_t width = 0;
    for (const lottery::BuiltinGame& game : lottery::builtinGames())
        width = std::max(width, game.name.size());
    std::string text;
    for (const lottery::BuiltinGame& game : lottery::builtinGames()) {
        // Pads the descriptions into one column: the longest name gets two spaces, a name three
        // bytes shorter gets five.
        text += std::string(game.name) + std::string(width - game.name.size() + 2, ' ') +
                game.description + (game.name == "builtin" ? " (the default)" : "") + "\n";
    }
    return text;
}
