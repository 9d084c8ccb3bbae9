// A lottery's rules as data: its drums, what a ticket costs, and its prize tiers in the order they
// are tested. Built from a game file (game_file.h) or in code; checkGame (game_check.h) says
// whether a game is one the study can work with.
#pragma once

#include "lottery/fraction.h"
#include "lottery/jackpot.h"
#include "lottery/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lottery {

inline constexpr int maxDrumNumbers = 99;
inline constexpr int maxTiers = 30;
// The largest prize or ticket price, in minor units: 10^10 USD, 10^12 yen. A million tickets of
// it stay within 64 bits, and so does every sum of a run's money.
inline constexpr std::int64_t maxAmount = 1'000'000'000'000;
// Exact counts of tickets, and sums of a few of them, stay within 64 bits.
inline constexpr std::int64_t maxTickets = std::int64_t{1} << 62;
inline constexpr int maxGameNameLength = 80; // characters
inline constexpr int maxTierNameLength = 40; // characters: shown as a table column
inline constexpr int maxCurrencyLength = 16;
inline constexpr int maxTextLength = 2000; // a source or a note

struct Drum {
    int numbers = 0; // the drum holds 1..numbers; 0: no such drum
    int pick = 0;    // numbers on a ticket; as many winning numbers are drawn
    int special = 0; // special numbers drawn after the winning ones (main drum only)

    bool operator==(const Drum&) const = default;
};

struct Tier {
    std::string name;
    int main = 0;                           // winning numbers of the main drum the ticket holds
    std::optional<int> special;             // special numbers it holds; empty: any
    std::optional<int> second;              // second drum's drawn numbers it holds; empty: any
    std::int64_t prize = 0;                 // paid to each winning ticket, in minor units
    std::optional<std::int64_t> maxWinners; // a run with more winners cannot be valued
    bool shared = false;                    // prize is a stated typical amount of a shared prize
    // The prize is a pool, shared equally among all the draw's winning tickets of the tier.
    bool pool = false;
    // The prize is advertised as an annuity; a winner who takes cash gets the game's cash value of
    // it.
    bool annuity = false;
    std::string note;

    bool operator==(const Tier&) const = default;
};

struct Game {
    std::string name, source, note;
    Currency currency; // every amount is in its minor units
    std::int64_t ticketPrice = 0;
    // What the cash option pays of an annuity's advertised amount; empty: not stated.
    std::optional<Fraction> cashValue;
    // How many draws a week the game holds, in thousandths (2000: twice a week); 0: not stated.
    std::int64_t drawsPerWeekThousandths = 0;
    Drum main, second;
    std::vector<Tier> tiers; // tier 1 is tiers[0]; tier 0 means no prize
    // How the first pool tier's jackpot moves from draw to draw, and the other tickets a draw
    // sells at each jackpot; empty when the game does not say.
    std::optional<JackpotRules> jackpot;
    std::optional<SalesTable> sales;

    bool hasSecondDrum() const { return second.numbers > 0; }
    bool operator==(const Game&) const = default;
};

// Whether a ticket holding mainHits winning numbers, specialHits special numbers and secondHits of
// the second drum's drawn numbers meets the tier's conditions (not whether it wins that tier: an
// earlier tier may hold first).
inline bool meets(const Tier& tier, int mainHits, int specialHits, int secondHits) {
    return tier.main == mainHits && (!tier.special || *tier.special == specialHits) &&
           (!tier.second || *tier.second == secondHits);
}

} // namespace lottery
