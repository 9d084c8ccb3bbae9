#include "enumerated_law.h"

#include <cmath>

namespace lawtest {

namespace {

// Every ticket of a drum, its numbers 0 .. numbers - 1 taken in increasing order from `from` on,
// `left` of them still to take, with the winning numbers (0 .. pick - 1) and the special ones (the
// `special` after them) it holds so far: each adds one to tickets[hits][specialHits].
void countTickets(const lottery::Drum& drum, int from, int left, int hits, int specialHits,
                  std::vector<std::vector<std::int64_t>>& tickets) {
    if (left == 0) {
        ++tickets[static_cast<std::size_t>(hits)][static_cast<std::size_t>(specialHits)];
        return;
    }
    for (int number = from; number <= drum.numbers - left; ++number)
        countTickets(drum, number + 1, left - 1, hits + (number < drum.pick),
                     specialHits + (number >= drum.pick && number < drum.pick + drum.special),
                     tickets);
}

// tickets[h][s]: the drum's tickets that hold h winning numbers and s special ones.
std::vector<std::vector<std::int64_t>> ticketsByHits(const lottery::Drum& drum) {
    std::vector<std::vector<std::int64_t>> tickets(
        static_cast<std::size_t>(drum.pick + 1),
        std::vector<std::int64_t>(static_cast<std::size_t>(drum.special + 1)));
    countTickets(drum, 0, drum.pick, 0, 0, tickets);
    return tickets;
}

} // namespace

std::vector<TicketClass> ticketsByClass(const lottery::Game& game) {
    const lottery::Drum& main = game.main;
    const std::vector<std::vector<std::int64_t>> mainTickets = ticketsByHits(main);
    std::vector<std::int64_t> secondTickets{1}; // by hits; one way to hold no second drum
    if (game.hasSecondDrum()) {
        secondTickets.clear();
        for (const std::vector<std::int64_t>& bySpecial : ticketsByHits(game.second))
            secondTickets.push_back(bySpecial[0]);
    }
    std::vector<TicketClass> classes;
    for (int h = 0; h <= main.pick; ++h)
        for (int s = 0; s <= main.special; ++s)
            for (int t = 0; t < static_cast<int>(secondTickets.size()); ++t)
                if (const std::int64_t tickets =
                        mainTickets[static_cast<std::size_t>(h)][static_cast<std::size_t>(s)] *
                        secondTickets[static_cast<std::size_t>(t)];
                    tickets > 0)
                    classes.push_back({h, s, t, tickets});
    return classes;
}

int tierOf(const lottery::Game& game, int h, int s, int t) {
    for (std::size_t i = 0; i < game.tiers.size(); ++i) {
        const lottery::Tier& condition = game.tiers[i];
        if (condition.main == h && (!condition.special || *condition.special == s) &&
            (!condition.second || *condition.second == t))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

TierTable tableOf(const lottery::Game& game, const std::vector<TicketClass>& classes) {
    TierTable table;
    table.winning.assign(game.tiers.size() + 1, 0);
    table.prizes = {0};
    table.limits = {-1};
    for (const lottery::Tier& tier : game.tiers) {
        // An annuity is paid at the game's cash value, rounded down; a pool whole, as no sale is
        // given.
        table.prizes.push_back(tier.annuity && game.cashValue
                                   ? tier.prize * game.cashValue->millionths / 1'000'000
                                   : tier.prize);
        table.limits.push_back(tier.maxWinners.value_or(-1));
    }
    for (const TicketClass& ticketClass : classes) {
        table.winning[static_cast<std::size_t>(
            tierOf(game, ticketClass.h, ticketClass.s, ticketClass.t))] += ticketClass.tickets;
        table.allTickets += ticketClass.tickets;
    }
    return table;
}

EnumeratedLaw enumerate(const TierTable& table, int tickets) {
    const int tiers = table.tierCount();
    EnumeratedLaw law;
    law.all = pow(cpp_int(table.allTickets), static_cast<unsigned>(tickets));
    std::vector<cpp_int> factorial(static_cast<std::size_t>(tickets + 1), 1);
    for (int i = 1; i <= tickets; ++i)
        factorial[static_cast<std::size_t>(i)] = factorial[static_cast<std::size_t>(i - 1)] * i;
    std::vector<int> counts(static_cast<std::size_t>(tiers));
    auto visit = [&](auto& self, int tier, int left) -> void {
        if (tier == tiers - 1) {
            counts.back() = left;
            cpp_int ways = factorial[static_cast<std::size_t>(tickets)];
            std::int64_t returns = 0;
            bool accepted = true;
            for (std::size_t t = 0; t < counts.size(); ++t) {
                ways /= factorial[static_cast<std::size_t>(counts[t])];
                ways *= pow(cpp_int(table.winning[t]), static_cast<unsigned>(counts[t]));
                returns += table.prizes[t] * counts[t];
                accepted = accepted && (table.limits[t] < 0 || counts[t] <= table.limits[t]);
            }
            if (ways == 0)
                return;
            law.ways[returns] += ways;
            if (!accepted)
                law.refused += ways;
            return;
        }
        for (int count = 0; count <= left; ++count) {
            counts[static_cast<std::size_t>(tier)] = count;
            self(self, tier + 1, left - count);
        }
    };
    visit(visit, 0, tickets);
    return law;
}

std::int64_t tallyCount(const TierTable& table, int tickets, std::int64_t cap) {
    // C(tickets + k, k) for k = tiers - 1, built up one k at a time; each step is exact.
    std::int64_t count = 1;
    for (int k = 1; k < table.tierCount(); ++k) {
        count = count * (tickets + k) / k;
        if (count > cap)
            return cap;
    }
    return count;
}

long double ratio(const cpp_int& part, const cpp_int& all) {
    const cpp_int scaled = (part << 128) / all;
    return std::ldexp(scaled.convert_to<long double>(), -128);
}

} // namespace lawtest
