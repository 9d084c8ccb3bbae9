/*
 * Turns a seed into a small lottery game and the text of a game file that describes it. The drums
 * come first, since the ticket classes counted from them supply the hits that tiers ask for. Tiers
 * are then sorted, stripped of those the game check refuses and, in some games, extended until
 * most tickets win; prizes follow, because they depend on the final order of the tiers. One random
 * generator runs through all of it and goes on into the writing of the text, which varies the
 * spelling but not the game.
 */
#include "random_games.h"

#include "enumerated_law.h"

#include "lottery/game_check.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace lawtest {

namespace {

// Spells out every condition the tier sets, so two tiers share a name exactly when they ask for
// the same hits; sortTiers relies on this to find duplicates.
std::string tierName(const lottery::Tier& tier) {
    std::string name = "main " + std::to_string(tier.main);
    if (tier.special)
        name += ", special " + std::to_string(*tier.special);
    if (tier.second)
        name += ", second " + std::to_string(*tier.second);
    return name;
}

lottery::Tier tierFor(const TicketClass& ticketClass, bool special, bool second) {
    lottery::Tier tier;
    tier.main = ticketClass.h;
    if (special)
        tier.special = ticketClass.s;
    if (second)
        tier.second = ticketClass.t;
    tier.name = tierName(tier);
    return tier;
}

// More hits first, and of the same hits the more particular tier first, so that it is won.
void sortTiers(std::vector<lottery::Tier>& tiers) {
    // Compared from the left, larger first: "main 3, special 1" gives (3, 3, 1, 1, -1) and goes
    // before plain "main 3", (3, 3, 0, -1, -1). The -1 keeps an unset condition apart from one
    // that asks for 0 hits.
    const auto key = [](const lottery::Tier& tier) {
        return std::make_tuple(tier.main + tier.second.value_or(0), tier.main,
                               tier.special.has_value() + tier.second.has_value(),
                               tier.special.value_or(-1), tier.second.value_or(-1));
    };
    std::stable_sort(
        tiers.begin(), tiers.end(),
        [&](const lottery::Tier& a, const lottery::Tier& b) { return key(a) > key(b); });
    // Equal tiers have equal keys, so the sort has made them neighbours, as std::unique needs.
    tiers.erase(std::unique(tiers.begin(), tiers.end(),
                            [](const lottery::Tier& a, const lottery::Tier& b) {
                                return a.name == b.name;
                            }),
                tiers.end());
}

// Drops the tiers that the game check refuses (never won, or met by no ticket) until it accepts
// the game.
void dropRefusedTiers(lottery::Game& game) {
    // One issue is handled per pass and the game checked afresh, since an erased tier shifts the
    // indices after it. The list may end up empty.
    while (!game.tiers.empty()) {
        const std::optional<lottery::GameIssue> issue = lottery::checkGame(game);
        if (!issue)
            return;
        if (issue->part != lottery::GameIssue::Part::tier || issue->tier < 0)
            return; // not a tier's fault: the caller's check shows it
        game.tiers.erase(game.tiers.begin() + issue->tier);
    }
}

// The lower limit of 1 keeps a prize that has shrunk below half a unit from becoming 0.
std::int64_t roundedAmount(double amount) {
    return std::clamp<std::int64_t>(std::llround(amount), 1, lottery::maxAmount);
}

std::string grouped(std::int64_t value) {
    std::string digits = std::to_string(value), result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 has 6 left at its second digit and 3 at its
        // fifth, giving 1_234_567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += '_';
        result += digits[i];
    }
    return result;
}

} // namespace

RandomGame randomGame(std::uint64_t seed) {
    Random random(seed);
    lottery::Game game;
    game.name = "Random game " + std::to_string(seed);
    const std::int64_t prices[] = {1, 2, 3, 5, 10, 20, 50, 100};
    game.ticketPrice = prices[random.below(8)];

    const int kind = random.below(3); // one drum; with special numbers; with a second drum
    game.main.pick = 1 + random.below(6);
    if (kind == 1)
        game.main.special = 1 + random.below(3);
    // Adds 0 to 6 numbers to those drawn, or 0 to 24 in half of the games; 6 picked, 3 special and
    // 24 more make 33, cut to 30.
    game.main.numbers = std::min(30, game.main.pick + game.main.special + random.below(2) +
                                         random.below(random.chance(0.5) ? 6 : 24));
    game.main.numbers = std::max(game.main.numbers, game.main.pick + game.main.special);
    if (kind == 2) {
        game.second.numbers = 2 + random.below(10);
        // Stays below the size of the drum: 2 numbers allow only a pick of 1.
        game.second.pick = 1 + random.below(std::min(3, game.second.numbers - 1));
    }

    const std::vector<TicketClass> classes = ticketsByClass(game);
    const int wanted = 1 + random.below(6);
    // Classes are drawn evenly, however few tickets they hold, and may repeat, so fewer tiers than
    // wanted can remain.
    for (int i = 0; i < wanted; ++i) {
        const TicketClass& ticketClass =
            classes[static_cast<std::size_t>(random.below(static_cast<int>(classes.size())))];
        game.tiers.push_back(tierFor(ticketClass, game.main.special > 0 && random.chance(0.5),
                                     game.hasSecondDrum() && random.chance(0.7)));
    }
    sortTiers(game.tiers);
    dropRefusedTiers(game);
    // The steps below need at least one tier: they use size() - 1 and back().
    if (game.tiers.empty())
        game.tiers.push_back(tierFor({game.main.pick, 0, 0, 0}, false, false));

    // In a good share of the games most tickets win: tiers for the commonest hits that win
    // nothing yet, last, until at least 60% of the tickets win something.
    const bool mostWin = random.chance(0.4);
    std::size_t lowTiers = 0; // the tiers added so, last in the list
    while (mostWin && game.tiers.size() < 6) {
        const TicketClass* commonest = nullptr;
        std::int64_t losing = 0, all = 0;
        for (const TicketClass& ticketClass : classes) {
            all += ticketClass.tickets;
            if (tierOf(game, ticketClass.h, ticketClass.s, ticketClass.t) != 0)
                continue;
            losing += ticketClass.tickets;
            if (!commonest || ticketClass.tickets > commonest->tickets)
                commonest = &ticketClass;
        }
        // Stops once at most 40% of the tickets lose: 6 of 15 gives 60 <= 60.
        if (losing * 10 <= all * 4)
            break;
        // Not sorted in, because the prize loop finds these tiers by their place at the end.
        game.tiers.push_back(
            tierFor(*commonest, false, game.hasSecondDrum() && random.chance(0.3)));
        dropRefusedTiers(game);
        ++lowTiers;
    }
    // Leaves the first tier out of the low ones, so it keeps its large prize.
    lowTiers = std::min(lowTiers, game.tiers.size() - 1);

    // Prizes rising with hits: the first tier's large, each next one a random fraction of it;
    // the tiers that make most tickets win pay about the ticket price or more.
    const auto price = static_cast<double>(game.ticketPrice);
    double prize = price * std::pow(10.0, 1 + 4 * random.unit());
    for (std::size_t i = 0; i < game.tiers.size(); ++i) {
        // With 5 tiers and 2 low ones, this holds for indices 3 and 4.
        if (i + lowTiers >= game.tiers.size())
            prize = price * (0.5 + 2.5 * random.unit());
        game.tiers[i].prize = roundedAmount(prize);
        prize /= 1.5 + 20 * random.unit();
    }
    // Runs from the last tier but one to the first, as a low tier's new prize may exceed those
    // before it: 500, 1, 3 becomes 500, 3, 3.
    for (std::size_t i = game.tiers.size() - 1; i-- > 0;)
        game.tiers[i].prize = std::max(game.tiers[i].prize, game.tiers[i + 1].prize);
    if (random.chance(0.25)) { // a large prize that comes often: the commonest tier's
        const TierTable table = tableOf(game, classes);
        const auto common = std::max_element(table.winning.begin() + 1, table.winning.end());
        // Entry 0 of the table counts the losing tickets, so entry n belongs to tiers[n - 1].
        // Coming after the pass above, this prize may break the falling order.
        game.tiers[static_cast<std::size_t>(common - table.winning.begin() - 1)].prize =
            roundedAmount(price * std::pow(10.0, 1 + 3 * random.unit()));
    }
    if (random.chance(0.1))
        game.tiers.back().prize = 0;
    if (random.chance(0.25)) { // a common divisor
        const std::int64_t factors[] = {3, 10, 25};
        const std::int64_t factor = factors[random.below(3)];
        for (lottery::Tier& tier : game.tiers)
            tier.prize = std::min(tier.prize * factor, lottery::maxAmount);
    }
    for (lottery::Tier& tier : game.tiers) {
        if (random.chance(0.2)) {
            const std::int64_t limits[] = {0, 1, 2, 3, 5, 20, 1000};
            tier.maxWinners = limits[random.below(7)];
        }
        tier.shared = random.chance(0.1);
    }
    return {game, gameFileText(game, random)};
}

std::string gameFileText(const lottery::Game& game, Random& random) {
    const auto number = [&](std::int64_t value) {
        return value >= 10000 && random.chance(0.3) ? grouped(value) : std::to_string(value);
    };
    // These keys must precede the first table header, or TOML would read them as part of that
    // table.
    std::string text =
        "name = \"" + game.name + "\"\nticket_price = " + number(game.ticketPrice) + "\n";
    if (random.chance(0.2)) {
        text += "main = { numbers = " + std::to_string(game.main.numbers) +
                ", pick = " + std::to_string(game.main.pick) +
                (game.main.special > 0 ? ", special = " + std::to_string(game.main.special) : "") +
                " }\n";
    } else {
        text += "\n[main]\nnumbers = " + std::to_string(game.main.numbers) +
                "\npick = " + std::to_string(game.main.pick) + "\n";
        if (game.main.special > 0)
            text += "special = " + std::to_string(game.main.special) + "\n";
    }
    if (game.hasSecondDrum())
        text += "\n[second]\nnumbers = " + std::to_string(game.second.numbers) +
                "\npick = " + std::to_string(game.second.pick) + "\n";
    for (const lottery::Tier& tier : game.tiers) {
        text +=
            "\n[[tiers]]\nname = \"" + tier.name + "\"\nmain = " + std::to_string(tier.main) + "\n";
        // With a single special number the hit count is 0 or 1, written as false or true.
        if (tier.special && game.main.special == 1)
            text += std::string("special = ") + (*tier.special == 1 ? "true" : "false") + "\n";
        else if (tier.special)
            text += "special = " + std::to_string(*tier.special) + "\n";
        if (tier.second)
            text += "second = " + std::to_string(*tier.second) + "\n";
        text += "prize = " + number(tier.prize) + "\n";
        if (tier.maxWinners)
            text += "max_winners = " + number(*tier.maxWinners) + "\n";
        if (tier.shared)
            text += "shared = true\n";
    }
    return text;
}

} // namespace lawtest
