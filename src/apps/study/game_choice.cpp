/*
 * Turns the parsed options into the game model that a study runs on, and lists the shipped games.
 * The choice runs in order: find the game, load any file of lines, build the model, then check the
 * ticket count against its draws. Tickets and entry are written back into the options on the way,
 * so callers read them only after it succeeds.
 */
#include "apps/study/game_choice.h"

#include "lottery/builtin_games.h"
#include "lottery/game_check.h"
#include "lottery/game_file.h"

#include <algorithm>
#include <filesystem>

std::optional<engine::GameModel> chooseGame(StudyOptions& options, std::string& error) {
    lottery::Game game;
    const std::string name = options.game.empty() ? "builtin" : options.game;
    // Shipped names are tried first, so one hides a file of the same name.
    if (const lottery::BuiltinGame* shipped = lottery::findBuiltinGame(name)) {
        game = shipped->game;
    } else if (auto read = lottery::readGameFile(name, error)) {
        game = std::move(*read);
    } else {
        // A bare word such as "foo" that names no file gets this message instead of the reader's;
        // "foo.txt" or "./foo" keeps the reader's own.
        if (name.find_first_of("./\\") == std::string::npos && !std::filesystem::exists(name))
            error = "--game " + lottery::printable(name) +
                    ": no shipped game has this name, and no file either (lotteryStudy "
                    "--list-games lists the shipped games)";
        return std::nullopt;
    }
    if (!options.linesPath.empty()) {
        // A file of lines is a few bytes a line: 64 MiB hold far more lines than a draw takes.
        const auto text = lottery::readTextFile(options.linesPath, std::size_t{64} << 20, error);
        if (!text) {
            error = "--lines " + error;
            return std::nullopt;
        }
        options.setup.linesText = *text;
        options.setup.linesName = options.linesPath;
    }
    engine::GameSetup setup = engine::setUpGame(std::move(game), options.setup);
    if (!setup.model) {
        error = problemText(setup.problem);
        return std::nullopt;
    }
    // This must precede the check below, which judges the final count.
    if (setup.tickets)
        options.tickets = *setup.tickets;
    options.entry = setup.entry;
    if (const auto tooMany = engine::ticketsProblem(options.tickets, setup.model->terms.draws)) {
        // Blames the option that set the count: --system first, then the lines, else --budget or
        // --tickets.
        const char* what = !options.setup.system.empty() ? "--system"
                           : options.entry.lines.empty() ? nullptr
                           : !options.linesPath.empty()  ? "--lines"
                                                         : "--line";
        error = std::string(what                           ? what
                            : options.setup.budget.empty() ? "--tickets"
                                                           : "--budget") +
                " and " + (options.setup.years.empty() ? "--draws" : "--years") + ": " +
                tooMany->message;
        return std::nullopt;
    }
    return std::move(setup.model);
}

std::string shippedGamesText() {
    std::size_t width = 0;
    for (const lottery::BuiltinGame& game : lottery::builtinGames())
        width = std::max(width, game.name.size());
    std::string text;
    for (const lottery::BuiltinGame& game : lottery::builtinGames()) {
        // With a longest name of 9, "builtin" gets 9 - 7 + 2 = 4 spaces; the longest gets 2.
        text += std::string(game.name) + std::string(width - game.name.size() + 2, ' ') +
                game.description + (game.name == "builtin" ? " (the default)" : "") + "\n";
    }
    return text;
}
