/*
 * Turns the game files compiled into the program into Game values and finds one by its name. The
 * first call of builtinGames parses each embedded file and writes its description from the drums
 * and the price; later calls, findBuiltinGame's among them, get the same list, so references and
 * pointers into it hold until the program ends.
 */
#include "lottery/builtin_games.h"

#include <algorithm>

#include "lottery/game_check.h"
#include "lottery/game_file.h"
#include "lottery/game_files.h"

#include <stdexcept>

namespace lottery {

std::string describeDrums(const Game& game) {
    std::string drums =
        std::to_string(game.main.pick) + " of 1.." + std::to_string(game.main.numbers);
    if (game.main.special > 0)
        drums += " and " + std::to_string(game.main.special) + " special number" +
                 (game.main.special == 1 ? "" : "s");
    if (game.hasSecondDrum())
        drums += " and " + std::to_string(game.second.pick) + " of 1.." +
                 std::to_string(game.second.numbers);
    return drums;
}

std::string describeGame(const Game& game) {
    return game.name + ": " + describeDrums(game) + ", " + amountText(game, game.ticketPrice) +
           " a ticket";
}

const std::vector<BuiltinGame>& builtinGames() {
    static const std::vector<BuiltinGame> games = [] {
        std::vector<BuiltinGame> read;
        for (const shipped::EmbeddedFile& file : shipped::embeddedFiles) {
            std::string error;
            auto game = readGame(file.text, std::string(file.name) + ".toml", error);
            // The tests read every shipped file: a refusal here is a broken build.
            if (!game)
                throw std::logic_error("shipped game " + error);
            // Written before the game is moved into the list on the next line: a moved-from game
            // may have lost its name and currency.
            std::string description = describeGame(*game);
            read.push_back({file.name, std::move(description), file.text, std::move(*game)});
        }
        return read;
    }();
    return games;
}

const BuiltinGame* findBuiltinGame(std::string_view name) {
    // Folds ASCII letters only, whatever the locale. The sizes are compared first because
    // std::equal reads as many characters of the game's name as the asked name has.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const BuiltinGame& game : builtinGames())
        if (game.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), game.name.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return &game;
    return nullptr;
}

} // namespace lottery
