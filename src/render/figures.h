// The figures as the reports write them, each by one rule: lotteryStudy's text, its JSON's
// neighbours and the web page, which puts them in its own words ("1 in X", "X 分之 1"), all take
// them from here. Each throws std::invalid_argument for a figure that is not a finite number.
#pragma once

#include "engine/histogram.h"
#include "lottery/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// An error bound, rounded up to two significant digits so that it still holds: 2.7e-13.
std::string boundText(double bound);

// X of "1 in X": one decimal below a thousand, none above, grouped ("140.1", "13,983,816"); in
// the exponent form beyond 10^15, where the digits mean nothing to a reader.
std::string oneInFigure(double probability);

// "1 in 140.1", "1 in 13983816" (not grouped, for a table), "0" for no chance.
std::string oneInText(double probability);

// A probability with "1 in X" beside it when it is small enough to read that way:
// "0.00299968 (1 in 333.4)", "0.5123".
std::string probabilityText(double probability);

// A chance in percent, three significant digits: "0.714%", "99.3%".
std::string percentOfChance(double probability);

// How a player reads a chance: none; "1 in X" below one half, X in `figure`; a percentage from
// there ("99.3%"); and above 99.9%, "more than" its `figure` 99.9%, for three digits so near
// certainty would read as certainty.
struct ChanceForm {
    enum Kind { none, oneIn, percent, moreThan } kind = none;
    std::string figure;
};
ChanceForm chanceForm(double probability);

// A chance as a player reads it, by its form: "1 in 140.1 (0.714%)" (the percentage beside a
// chance from 1 in 1000), "99.3%", "1 in 13,983,816", "none", "more than 99.9%".
std::string chanceText(double probability);

// A chance for a table's column, without the percentage beside "1 in X": "1 in 140.1", "99.3%",
// "more than 99.9%", "none".
std::string chanceFigure(double probability);

// A share in percent, with its decimals: "33.96%".
std::string percentText(double percent, int decimals = 2);

// A spread of a run's return, given in percent of the stake, as money and as that share:
// "1,393.06 USD" and "13,930.60%", and in a phrase, "1,393.06 USD (13,930.60% of the stake)".
struct SpreadFigures {
    std::string amount, percent;
};
SpreadFigures spreadFigures(const lottery::Currency& currency, std::int64_t stake, double percent);
std::string spreadText(const lottery::Currency& currency, std::int64_t stake, double percent);

// Expected counts, six significant digits, so that 7.15112e-08 does not read as 0.000000.
std::string expectedCountText(double count);

// X of a ticket's "1 in X": whole where the division is, else with two decimals up to 10^5.
std::string ticketOddsFigure(std::int64_t allTickets, std::int64_t winningTickets);

// Amounts for a column: each with every decimal when any of them has one, so that they align.
std::vector<std::string> amountColumn(const lottery::Currency& currency,
                                      const std::vector<std::int64_t>& amounts);

// An amount of the entry's money as the reports write it, one member's share of it when a
// syndicate of `members` shares the entry: "252 EUR", "50.40 EUR" for a fifth of it.
std::string shareText(const lottery::Currency& currency, std::int64_t members, std::int64_t minor);
std::string shareText(const lottery::Currency& currency, std::int64_t members, double minor);
// A column of such amounts, without the currency: amountColumn's for one member, else to the
// hundredth at least.
std::vector<std::string> shareColumn(const lottery::Currency& currency, std::int64_t members,
                                     const std::vector<std::int64_t>& amounts);

// The years that `draws` draws of a game drawn so often take (draws a week in thousandths), or
// nothing when the game does not say how often it is drawn.
std::optional<double> yearsOfDraws(std::int64_t draws, std::int64_t drawsPerWeekThousandths);

// Years as a player reads them: "0.4", "9.5", "15,490" (a decimal below ten), and with their
// word: "0.4 years", "1.0 year", "15,490 years".
std::string yearsFigure(double years);
std::string yearsText(double years);

// One draw's answer at a jackpot, as a table's row gives it: the advertised jackpot and the other
// tickets sold, the mean return in money and as a share of the stake, and the chances of the stake
// back and of the jackpot shared with another winner, as chanceFigure writes them.
struct JackpotRowFigures {
    std::string jackpot, sold, mean, share, stakeBack, shared;
};
JackpotRowFigures jackpotRowFigures(const lottery::Currency& currency, std::int64_t stake,
                                    std::int64_t jackpot, std::int64_t sold, double expectedReturn,
                                    double atLeastStake, double shared);

// A rate of tickets a second in a unit that reads well: "512 million", "3.40 thousand", "870".
std::string ticketRateText(double ticketsPerSecond);

// An ROI as a histogram's label: with as many decimals as its bins' width needs (none for whole
// bins, one for 2.5%, two for 0.25%, at most four).
std::string roiLabel(double value, const engine::Histogram& histogram);

} // namespace render
