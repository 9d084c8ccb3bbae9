/*
 * Changes one tier's prize in a game already in memory. Both functions first find the tier and
 * store the new prize as their last step, so a false return means that nothing was assigned and
 * that error holds the reason. setPrize starts from text, which parseMoney reads under the game's
 * currency, while setJackpot stores minor units as given, so their range is the caller's to keep.
 */
#include "lottery/game_edits.h"

#include "lottery/game_check.h"
#include "lottery/money.h"

#include <algorithm>
#include <optional>

namespace lottery {

namespace {

// ASCII letters compared whatever their case; every other byte as it is.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many bytes of b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isDigits(std::string_view text) {
    // all_of holds for an empty range, so without the first test an empty text would count as a
    // number.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool setPrize(Game& game, std::string_view tierNameOrNumber, std::string_view amount,
              std::string& error) {
    // The name as written, else whatever its case ("jackpot" for "Jackpot").
    auto byName = std::find_if(game.tiers.begin(), game.tiers.end(),
                               [&](const Tier& tier) { return tier.name == tierNameOrNumber; });
    // The second pass runs after the exact one has failed, so with tiers "five" and "Five", asking
    // for "Five" gives the second.
    if (byName == game.tiers.end())
        byName = std::find_if(game.tiers.begin(), game.tiers.end(), [&](const Tier& tier) {
            return sameIgnoringCase(tier.name, tierNameOrNumber);
        });
    std::size_t index = static_cast<std::size_t>(byName - game.tiers.begin());
    if (byName == game.tiers.end()) {
        // Tier names are never plain numbers, so a number can only mean a tier's position.
        const bool isNumber = isDigits(tierNameOrNumber) && tierNameOrNumber.size() <= 3;
        // At most three digits reach stoul, which would throw on a number too long for its type.
        // Text that is no number becomes 0, which the next test refuses.
        const std::size_t number = isNumber ? std::stoul(std::string(tierNameOrNumber)) : 0;
        if (number < 1 || number > game.tiers.size()) {
            std::string tiers;
            for (std::size_t i = 0; i < game.tiers.size(); ++i)
                tiers += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " \"" +
                         printable(game.tiers[i].name) + "\"";
            error = "no tier is named or numbered \"" + excerpt(tierNameOrNumber) +
                    "\"; the tiers are " + tiers;
            return false;
        }
        index = number - 1;
    }
    const std::optional<std::int64_t> prize = parseMoney(amount, game.currency, maxAmount, error);
    if (!prize) {
        // parseMoney has left its reason in error; this puts the subject in front of it.
        error = "the prize " + error;
        return false;
    }
    game.tiers[index].prize = *prize;
    return true;
}

bool setJackpot(Game& game, std::int64_t amount, std::string& error) {
    const auto pool = std::find_if(game.tiers.begin(), game.tiers.end(),
                                   [](const Tier& tier) { return tier.pool; });
    if (pool == game.tiers.end()) {
        error = "no tier of " + printable(game.name) +
                " is a pool shared among its winners (pool = true in a game file)";
        return false;
    }
    pool->prize = amount;
    return true;
}

} // namespace lottery
