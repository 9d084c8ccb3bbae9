/*
 * Turns the texts a player gives for a study into a game model, an entry and a number of tickets,
 * or into one problem that names its field. The readers hand back an empty optional for success,
 * and the first problem ends the set-up, so later fields then go unread. The terms are read first,
 * then the jackpot and the prizes are written into the set-up's own copy of the game, and the
 * entry, the tickets and the model come from that edited copy. setUpGame does not hold tickets
 * times draws against the limit: a caller has ticketsProblem for that.
 */
#include "engine/study_setup.h"

#include "lottery/fraction.h"
#include "lottery/game_check.h"
#include "lottery/game_edits.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine {

namespace {

std::optional<SetupProblem> problem(std::string field, std::string message) {
    return SetupProblem{std::move(field), std::move(message)};
}

// Empty text means the field was not given: `value` keeps what it held and there is no problem.
// Text that does not parse leaves `value` empty and returns the problem.
std::optional<SetupProblem> readFraction(const std::string& text, const char* field,
                                         std::optional<lottery::Fraction>& value) {
    if (text.empty())
        return std::nullopt;
    value = lottery::parseFraction(text);
    if (value)
        return std::nullopt;
    return problem(field, "wants a fraction from 0 to 1 with at most six decimal places (0.52) or "
                          "a percentage (37%), not " +
                              lottery::printable(text));
}

// The member pointer picks which flag of a tier is asked about, so one search serves both the
// annuity and the pool. A game without tiers gives false.
bool anyTier(const lottery::Game& game, bool lottery::Tier::*flag) {
    return std::any_of(game.tiers.begin(), game.tiers.end(),
                       [&](const lottery::Tier& tier) { return tier.*flag; });
}

std::string noPool(const lottery::Game& game) {
    return "no tier of " + lottery::printable(game.name) +
           " is a pool shared among its winners (pool = true in a game file)";
}

// Years of draws as a player writes them: "20", "2.5", at most two decimals.
std::optional<SetupProblem> readYears(const lottery::Game& game, const SetupText& text,
                                      lottery::PaymentTerms& terms) {
    // Both texts end up in terms.draws, and readTerms has already stored the draws by now, so
    // years would silently replace them.
    if (!text.draws.empty())
        return problem("years", "give the years or the draws, not both");
    std::string error;
    // The money parser is borrowed for its decimals: with no currency sign and two decimals, "2.5"
    // comes back as 250 hundredths. The cap of 100,000,000 hundredths is a million years. Its own
    // error text would speak of money, so it is dropped for the message below.
    const auto hundredths = lottery::parseMoney(text.years, {"", 2}, 100'000'000, error);
    if (!hundredths || *hundredths == 0)
        return problem("years", "wants a number of years such as 20 or 2.5, not " +
                                    lottery::printable(text.years));
    if (game.drawsPerWeekThousandths == 0)
        return problem("years", "the game does not say how often it is drawn (draws_per_week in "
                                "its file): give the draws instead");
    const std::int64_t draws = drawsInYears(*hundredths, game.drawsPerWeekThousandths);
    // A short time can round down to no draw at all: 0.01 years at one draw a week is 0.52 of a
    // draw, which becomes 0 and is refused here.
    if (draws < 1 || draws > mostTickets)
        return problem("years", lottery::printable(text.years) + " years make " +
                                    std::to_string(draws) + " draws: from 1 to " +
                                    std::to_string(mostTickets));
    terms.draws = draws;
    return std::nullopt;
}

// The terms the text gives, checked against the game.
std::optional<SetupProblem> readTerms(const lottery::Game& game, const SetupText& text,
                                      lottery::PaymentTerms& terms) {
    std::string error;
    if (!text.cash.empty()) {
        if (auto wrong = readFraction(text.cash, "cash", terms.cashValue))
            return wrong;
        if (!anyTier(game, &lottery::Tier::annuity))
            return problem("cash", "no tier of " + lottery::printable(game.name) +
                                       " is advertised as an annuity (annuity = true in a game "
                                       "file)");
        // readFraction accepts 0 as a fraction, so a cash value of nothing has to be refused
        // separately. The optional surely holds a value here, since the text was not empty and
        // parsed.
        if (terms.cashValue->millionths <= 0)
            return problem("cash", "the cash value must be more than 0");
    }
    // Read through a local optional because the terms hold a plain fraction: without a text the
    // tax becomes the default Fraction.
    std::optional<lottery::Fraction> tax;
    if (auto wrong = readFraction(text.tax, "tax", tax))
        return wrong;
    terms.tax = tax.value_or(lottery::Fraction{});
    if (!text.taxFree.empty()) {
        const auto taxFree =
            lottery::parseMoney(text.taxFree, game.currency, lottery::maxAmount, error);
        if (!taxFree)
            return problem("tax_free", error);
        terms.taxFree = *taxFree;
    }
    if (!text.sold.empty()) {
        // Stores the count and tests it in one step. A count of 0 is let through to setUpGame,
        // which gives it its meaning.
        if (!(terms.sold = lottery::parseCount(text.sold, mostSold, error)))
            return problem("sold", error);
        if (!anyTier(game, &lottery::Tier::pool))
            return problem("sold", noPool(game));
    }
    if (!text.draws.empty()) {
        std::int64_t draws = 0;
        const char* end = text.draws.data() + text.draws.size();
        const auto [stop, failure] = std::from_chars(text.draws.data(), end, draws);
        // from_chars stops at the first character that is no digit, so `stop` must have reached
        // the end: "12x" would otherwise pass as 12. It skips no leading space and takes no plus
        // sign, so those are refused too.
        if (failure != std::errc() || stop != end || draws < 1 || draws > mostTickets)
            return problem("draws", "wants a whole number from 1 to " +
                                        std::to_string(mostTickets) + ", not " +
                                        lottery::printable(text.draws));
        terms.draws = draws;
    }
    if (!text.years.empty())
        return readYears(game, text, terms);
    return std::nullopt;
}

// A whole number from 1 to `most`, every character of it.
std::optional<std::int64_t> wholeNumber(const std::string& text, std::int64_t most) {
    // Empty text and a number too large for 64 bits both come back from from_chars as a failure,
    // so they give no value, just like a number out of range.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end || value < 1 || value > most)
        return std::nullopt;
    return value;
}

// The player's own entry, read against the game: a system or lines, and a syndicate's members.
std::optional<SetupProblem> readEntry(const lottery::Game& game, const SetupText& text,
                                      lottery::Entry& entry) {
    // A name alone counts as lines given, so a named file with no text goes to the lines parser
    // instead of being taken for quick picks.
    const bool lines = !text.lines.empty() || !text.linesName.empty() || !text.linesText.empty();
    if (!text.system.empty() && lines)
        return problem("system", "a system plays its own lines: give a system or lines, not both");
    if (!text.systemSecond.empty() && text.system.empty())
        return problem("system_second", "goes with a system of the main drum's numbers");
    // Read before the kind of entry is settled, so members are kept for quick picks as well as for
    // a system or lines.
    if (!text.share.empty()) {
        const auto members = wholeNumber(text.share, lottery::maxMembers);
        if (!members)
            return problem("share", "wants a whole number of members from 1 to " +
                                        std::to_string(lottery::maxMembers) + ", not " +
                                        lottery::printable(text.share));
        entry.members = *members;
    }
    if (!text.system.empty()) {
        const auto numbers = wholeNumber(text.system, lottery::maxDrumNumbers);
        // Stays empty when no second number is given and is then passed on as 0, which
        // computeEntry reads as the game's own pick from the second drum.
        std::optional<std::int64_t> second;
        if (!text.systemSecond.empty() &&
            !(second = wholeNumber(text.systemSecond, lottery::maxDrumNumbers)))
            return problem("system_second", "wants a whole number of the second drum's numbers, "
                                            "not " +
                                                lottery::printable(text.systemSecond));
        if (!numbers)
            return problem("system", "wants a whole number of the main drum's numbers, not " +
                                         lottery::printable(text.system));
        // The problem comes back as text alone, so its wording decides the field: "second drum" in
        // it points to system_second, provided the player gave that number. Rewording the message
        // in systemProblem would move the problem to the other field.
        if (auto wrong = lottery::systemProblem(game, static_cast<int>(*numbers),
                                                static_cast<int>(second.value_or(0))))
            return problem(second && wrong->find("second drum") != std::string::npos
                               ? "system_second"
                               : "system",
                           *wrong);
        entry.kind = lottery::Entry::Kind::system;
        entry.systemNumbers = static_cast<int>(*numbers);
        entry.systemSecond = static_cast<int>(second.value_or(0));
        return std::nullopt;
    }
    if (!lines)
        return std::nullopt;
    entry.kind = lottery::Entry::Kind::lines;
    std::string error;
    // Lines given one by one come first and those of the text block follow. Nothing here removes a
    // repeated line, so each repeat counts as another ticket.
    for (const std::string& written : text.lines) {
        const auto line = lottery::parseLine(written, game, error);
        if (!line)
            return problem("line", "\"" + lottery::excerpt(written) + "\": " + error);
        entry.lines.push_back(*line);
    }
    if (!text.linesName.empty() || !text.linesText.empty()) {
        const auto read = lottery::parseLines(text.linesText, game, error);
        if (!read) {
            // "lines.txt:2: ...", "row 2: ..." in a page; "lines.txt: no line in the file".
            const bool row = std::isdigit(static_cast<unsigned char>(error.front())) != 0;
            // A message that opens with a digit starts with its row number, so a name is joined to
            // it by a bare colon, and without a name the word "row" goes before it. Other messages
            // follow the name after a colon and a space, or stand alone.
            const std::string where = text.linesName.empty()
                                          ? (row ? "row " : "")
                                          : lottery::printable(text.linesName) + (row ? ":" : ": ");
            return problem("lines", where + error);
        }
        entry.lines.insert(entry.lines.end(), read->begin(), read->end());
    }
    // Checked on the total, after both sources are in, since each could be within the limit while
    // their sum is not.
    if (static_cast<std::int64_t>(entry.lines.size()) > lottery::maxEntryLines)
        return problem("lines",
                       "more than " + std::to_string(lottery::maxEntryLines) + " lines in a draw");
    return std::nullopt;
}

} // namespace

// Takes the game by value, so the edits below leave the caller's game as it was. A returned
// problem must be looked at first: the entry and the tickets may already be partly filled, while
// the model is set only at the very end.
GameSetup setUpGame(lottery::Game game, const SetupText& text) {
    GameSetup setup;
    // Needs an optional that holds a problem, as it is dereferenced unchecked. The set-up is
    // returned as it stands at that moment.
    const auto fail = [&](std::optional<SetupProblem> wrong) {
        setup.problem = std::move(*wrong);
        return setup;
    };
    std::string error;
    lottery::PaymentTerms terms;
    if (auto wrong = readTerms(game, text, terms))
        return fail(wrong);
    if (!text.jackpot.empty()) {
        const auto jackpot =
            lottery::parseMoney(text.jackpot, game.currency, lottery::maxAmount, error);
        if (!jackpot)
            return fail(problem("jackpot", error));
        if (!lottery::setJackpot(game, *jackpot, error))
            return fail(problem("jackpot", error));
        // A cycle never stands above its cap.
        if (text.cycle && game.jackpot && game.jackpot->cap && *jackpot > *game.jackpot->cap)
            return fail(problem("jackpot", lottery::amountText(game, *jackpot) +
                                               " is above the cap of the jackpot's cycle, " +
                                               lottery::amountText(game, *game.jackpot->cap)));
    } else if (text.cycle && game.jackpot) {
        // The cycle starts where a win leaves it.
        lottery::setJackpot(game, game.jackpot->start, error);
    }
    // The edits run in the order given on the same game, after the jackpot, so each sees what the
    // earlier ones left.
    for (const std::string& prize : text.prizes) {
        // A tier's name may hold '=' itself: the amount is what follows the last one.
        const std::size_t equals = prize.rfind('=');
        if (equals == std::string::npos)
            return fail(problem("prize", "wants TIER=AMOUNT, not " + lottery::printable(prize)));
        // With "A=B=5" the last sign splits the name "A=B" from the amount "5". When nothing
        // follows the sign, the amount is an empty view and is left to setPrize to judge.
        if (!lottery::setPrize(game, std::string_view(prize).substr(0, equals),
                               std::string_view(prize).substr(equals + 1), error))
            return fail(problem("prize", lottery::printable(prize) + ": " + error));
    }
    if (auto wrong = readEntry(game, text, setup.entry))
        return fail(wrong);
    const bool ownEntry = setup.entry.kind != lottery::Entry::Kind::quickPicks;
    if (ownEntry && !text.budget.empty())
        return fail(problem("budget", "buys quick picks: a system or lines are their own stake"));
    // The tickets of an own entry are its lines in a draw. Quick picks keep the set-up's default
    // number unless a budget replaces it below.
    if (setup.entry.kind == lottery::Entry::Kind::system)
        setup.tickets =
            lottery::systemLines(game, setup.entry.systemNumbers, setup.entry.systemSecond);
    else if (ownEntry)
        setup.tickets = static_cast<std::int64_t>(setup.entry.lines.size());
    if (!text.budget.empty()) {
        const auto budget =
            lottery::parseMoney(text.budget, game.currency, lottery::maxAmount, error);
        if (!budget)
            return fail(problem("budget", error));
        // Whole division, so what is left over stays unspent: 25 at a price of 2 buys 12 tickets.
        const std::int64_t tickets = *budget / game.ticketPrice;
        if (tickets == 0)
            return fail(
                problem("budget", lottery::amountText(game, *budget) + " buys no ticket at " +
                                      lottery::amountText(game, game.ticketPrice) + " a ticket"));
        if (tickets > mostTickets)
            return fail(problem("budget", lottery::amountText(game, *budget) + " buys " +
                                              std::to_string(tickets) + " tickets: at most " +
                                              std::to_string(mostTickets)));
        setup.tickets = tickets;
    }
    // --sold 0 pays the pool whole; without --sold, a sales table gives the tickets sold at the
    // jackpot asked.
    GameModel::Sold soldFrom = text.sold.empty() ? GameModel::Sold::none : GameModel::Sold::given;
    // An empty optional does not equal 0, so this drops just a zero the player wrote. soldFrom
    // stays `given`, and the sales table below is skipped because the text is not empty.
    if (terms.sold == 0)
        terms.sold.reset();
    const auto pool = std::find_if(game.tiers.begin(), game.tiers.end(),
                                   [](const lottery::Tier& tier) { return tier.pool; });
    // Has to come after the edits: the table is asked at the prize the first pool tier holds now,
    // so a changed jackpot also changes the tickets sold.
    if (text.sold.empty() && game.sales && pool != game.tiers.end()) {
        terms.sold = game.sales->ticketsAt(pool->prize);
        soldFrom = GameModel::Sold::fromSales;
    }
    GameModel model = modelOf(game, terms);
    model.soldFrom = soldFrom;
    model.cycle = text.cycle;
    if (std::string issue = model.poolsIssue(); !issue.empty())
        return fail(problem("sold", issue));
    // Both options need a jackpot cycle that can be studied, so they share one check. When both
    // are asked for, the problem is put on "cycle", which comes first.
    for (const auto& [asked, field] : {std::pair{text.cycle, "cycle"}, {text.jackpots, "jackpots"}})
        if (asked)
            if (std::string issue = cycleIssue(model); !issue.empty())
                return fail(problem(field, lottery::printable(game.name) + ": " + issue));
    setup.model = std::move(model);
    return setup;
}

// Gives the reason the game's cycle cannot be studied, or an empty string when it can. The game's
// rules are checked first, because the levels looked at below come from a cycle that grows.
std::string cycleIssue(const GameModel& game) {
    const int pool = game.firstPool();
    if (pool <= 0 || !game.jackpotRules)
        return "its game file says nothing of how its jackpot moves ([jackpot])";
    if (!game.jackpotRules->grows())
        return "its game file does not say how its jackpot grows (increase or "
               "increase_per_ticket in [jackpot])";
    const lottery::JackpotCycle cycle = studyCycle(game);
    // The chance that one ticket wins the pool. Times the tickets sold it gives the mean number of
    // other winners: at 1 in 10 million, 50 million tickets make 5.
    const double p =
        static_cast<double>(game.tiers[static_cast<std::size_t>(pool)].winningTickets) /
        static_cast<double>(game.allTickets);
    // Every level is tried, as the sales may differ from one jackpot to the next, and the first
    // one over the limit gives the reason.
    for (const lottery::JackpotLevel& level : cycle.levels)
        if (static_cast<double>(level.sold) * p > mostExpectedOtherWinners)
            return game.tiers[static_cast<std::size_t>(pool)].name + " would have " +
                   std::to_string(static_cast<std::int64_t>(static_cast<double>(level.sold) * p)) +
                   " other winners a draw on average at some jackpot; a pool is studied for at "
                   "most " +
                   std::to_string(static_cast<int>(mostExpectedOtherWinners));
    return {};
}

// Rounds down to whole draws. For 2.5 years at three draws a week, 250 * 36525 * 3000 / 70,000,000
// is 391.3, so 391 draws. The product is taken in 128 bits because a million years would leave 64
// bits room for only about 2.5 million thousandths of a draw a week.
std::int64_t drawsInYears(std::int64_t yearsHundredths, std::int64_t drawsPerWeekThousandths) {
    // years 365.25 / 7 draws = (years 100)(36525)(draws 1000) / (100 100 7 1000).
    __extension__ using int128 = __int128;
    const int128 numerator = static_cast<int128>(yearsHundredths) * 36525 * drawsPerWeekThousandths;
    return static_cast<std::int64_t>(numerator / (static_cast<int128>(100) * 100 * 7 * 1000));
}

// Dividing the limit avoids a product that could overflow, and for whole numbers it decides the
// same: with a limit of 10 and 3 draws, 10 / 3 is 3, so 3 tickets pass (9 in all) and 4 do not
// (12). `draws` must be at least 1, which readTerms demands of the draws it reads.
std::optional<SetupProblem> ticketsProblem(std::int64_t tickets, std::int64_t draws) {
    if (tickets <= mostTickets / draws)
        return std::nullopt;
    return problem("tickets", std::to_string(tickets) + " tickets in each of " +
                                  std::to_string(draws) + " draws make " +
                                  std::to_string(tickets * draws) + " tickets in all: at most " +
                                  std::to_string(mostTickets));
}

} // namespace engine
