// What must hold for any text given to readGame, however malformed. The fuzzer checks it on every
// input it makes, and game_file_test on every input the fuzzer kept.
#pragma once

#include "lottery/game_check.h"
#include "lottery/game_edits.h"
#include "lottery/game_file.h"
#include "lottery/ticket_classes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace lottery {

// Empty when everything holds, else what did not.
inline std::string brokenInvariant(std::string_view text) {
    constexpr std::string_view fileName = "fuzz.toml";
    std::string error;
    const auto game = readGame(text, fileName, error);
    if (!game) {
        // One printable line, "fuzz.toml:LINE: what".
        const std::string prefix = std::string(fileName) + ":";
        const std::string_view rest =
            std::string_view(error).substr(std::min(error.size(), prefix.size()));
        const std::size_t digits = rest.find_first_not_of("0123456789");
        if (!error.starts_with(prefix) || digits == 0 || digits == std::string_view::npos ||
            rest[0] == '0' || rest.substr(digits, 2) != ": " || rest.size() == digits + 2)
            return "refusal not in the form FILE:LINE: what: " + printable(error);
        if (printable(error) != error)
            return "refusal is not one printable line: " + printable(error);
        return {};
    }
    if (!error.empty())
        return "a game was read, and an error set: " + error;
    if (const auto issue = checkGame(*game))
        return "a game was read that checkGame refuses: " + issue->message;
    const auto counts = countTickets(*game);
    if (!counts)
        return "a game was read without ticket counts";
    std::int64_t sum = 0;
    for (std::size_t tier = 0; tier < counts->tierTickets.size(); ++tier) {
        if (tier > 0 && counts->tierTickets[tier] == 0)
            return "tier " + std::to_string(tier) + " is never won";
        sum += counts->tierTickets[tier];
    }
    if (sum != counts->total)
        return "the tiers' tickets do not add up to the total";
    Game changed = *game;
    if (!setPrize(changed, game->tiers.back().name, "7", error) ||
        changed.tiers.back().prize != 7 * minorPerUnit(game->currency.decimals))
        return "setPrize by name failed: " + error;
    return {};
}

} // namespace lottery
