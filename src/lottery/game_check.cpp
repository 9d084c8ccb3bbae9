/*
 * Decides whether a game can be studied, and makes text fit to show in a message. checkGame goes
 * through the game's own keys, the drums, the tiers, then the jackpot and sales, and returns the
 * first fault as a GameIssue: the part, the key, the tier if any, and one line of message. The
 * order matters, for later checks and their messages use values that earlier ones have bounded.
 * One UTF-8 decoder serves both sides: textProblem refuses what it finds unfit, while printable
 * puts a '?' in its place.
 */
#include "lottery/game_check.h"

#include "lottery/ticket_classes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace lottery {

namespace {

// Decodes one UTF-8 character at text[at], moving at past it; -1 for a malformed one.
long nextCharacter(std::string_view text, std::size_t& at) {
    // Needs at < text.size(). The bytes are taken as unsigned because char may be signed, and a
    // lead such as 0xC3 would then be negative and pass as below 0x80.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    int length = 0;
    // smallest is the least code that needs so many bytes. C0 80 decodes to 0, under the 0x80 of a
    // two-byte form, and so is refused as overlong.
    long code = 0, smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead gives its low bits and each later byte six more: C3 A9 gives 3, then 3 * 64 +
        // 0x29 = 0xE9.
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte with no lead, or 0xF8 and above. Here at has not moved, but a
        // refusal at the end of the function comes after it has, so a caller that goes on after -1
        // must keep its own start.
        return -1;
    }
    // Subtracting from the size cannot wrap, since at is inside the text; it keeps the loop below
    // from reading past the end.
    if (text.size() - at < static_cast<std::size_t>(length))
        return -1;
    for (int i = 1; i < length; ++i) {
        const unsigned next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return -1;
        code = code << 6 | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    // Overlong forms, UTF-16 surrogates and code points past Unicode's are not UTF-8.
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return -1;
    return code;
}

bool isControl(long code) {
    // Works on decoded codes, not bytes: U+0080..U+009F come as two well-formed bytes, and the
    // value of the second alone also occurs inside ordinary letters.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Unicode's format characters (general category Cf, as of Unicode 15.0): invisible marks that
// steer how text is shown. The bidirectional overrides, embeddings and isolates (U+202A..U+202E,
// U+2066..U+2069) turn the rest of a line around on a terminal, in the chart and on the web page;
// zero-width spaces and joiners, the byte order mark and the tag characters hide text. A table
// rather than a library: ICU knows the category, but this library is plain C++ that the web page's
// WebAssembly build compiles too, and the category changes little between versions.
constexpr struct {
    long first, last;
} formatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isFormat(long code) {
    return std::any_of(
        std::begin(formatCharacters), std::end(formatCharacters),
        [&](const auto& range) { return code >= range.first && code <= range.last; });
}

// U+202E.
std::string codePointName(long code) {
    // The longest name, U+10FFFF, takes 9 bytes with its end, as the decoder gives no larger code.
    // Short codes are filled to four digits: U+00AD.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(code));
    return name;
}

// What is wrong with a text of the game, or empty. Names stay on one line; a source or a note
// may hold line breaks and tabs.
std::string textProblem(std::string_view text, std::string_view key, int maxLength,
                        bool lineBreaks) {
    // Counts code points, not bytes, so an accented letter held as one code point counts once. The
    // length is judged last: a text that is both too long and malformed is told as malformed.
    int characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const long code = nextCharacter(text, at);
        if (code < 0)
            return std::string(key) + " is not valid UTF-8";
        // Only '\n' and '\t' are let through, so a '\r' is refused even in a note.
        if (isControl(code) && !(lineBreaks && (code == '\n' || code == '\t')))
            return std::string(key) + " holds a control character";
        if (isFormat(code))
            return std::string(key) + " holds a format character (" + codePointName(code) + ")";
    }
    if (characters > maxLength)
        return std::string(key) + " is longer than " + std::to_string(maxLength) + " characters";
    return {};
}

bool isWholeNumber(std::string_view text) {
    // all_of holds for an empty text, hence the first test.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plural(long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

} // namespace

std::string amountText(const Game& game, std::int64_t minor) {
    return groupedDigits(unitsText(minor, game.currency.decimals)) +
           (game.currency.code.empty() ? "" : " " + game.currency.code);
}

namespace {

std::optional<GameIssue> issue(GameIssue::Part part, std::string key, std::string message,
                               int tier = -1) {
    // Returned as an optional so that a check can return it directly. A tier of -1 means the issue
    // is about no tier, and an empty key that it is about no single key.
    return GameIssue{part, tier, std::move(key), std::move(message)};
}

std::optional<GameIssue> checkGameKeys(const Game& game) {
    using Part = GameIssue::Part;
    if (game.name.empty())
        return issue(Part::game, "name", "the game needs a name");
    if (auto problem = textProblem(game.name, "name", maxGameNameLength, false); !problem.empty())
        return issue(Part::game, "name", problem);
    // The decimals come before the price because the messages from here on write amounts with
    // them.
    if (game.currency.decimals < 0 || game.currency.decimals > maxDecimals)
        return issue(Part::game, "decimals",
                     "decimals must be from 0 to " + std::to_string(maxDecimals));
    if (game.ticketPrice < 1)
        return issue(Part::game, "ticket_price",
                     "ticket_price must be at least " + amountText(game, 1));
    if (game.ticketPrice > maxAmount)
        return issue(Part::game, "ticket_price",
                     "ticket_price is more than the largest amount, " +
                         amountText(game, maxAmount));
    // The name is checked apart, above, because it may not be empty as these may. Of these three,
    // only the source and the note may hold line breaks.
    const struct {
        const std::string& text;
        const char* key;
        int maxLength;
        bool lineBreaks;
    } texts[] = {{game.currency.code, "currency", maxCurrencyLength, false},
                 {game.source, "source", maxTextLength, true},
                 {game.note, "note", maxTextLength, true}};
    for (const auto& text : texts)
        if (auto problem = textProblem(text.text, text.key, text.maxLength, text.lineBreaks);
            !problem.empty())
            return issue(Part::game, text.key, problem);
    if (game.cashValue) {
        // A cash value of exactly 1 passes, 0 does not.
        if (game.cashValue->millionths <= 0 || game.cashValue->millionths > Fraction::whole)
            return issue(Part::game, "cash_value",
                         "cash_value must be more than 0 and at most 1, as a fraction of the "
                         "advertised amount");
        // Reads only the annuity flags, so it can run before the tiers are checked. With no tiers
        // at all, none_of holds and this is the fault told.
        if (std::none_of(game.tiers.begin(), game.tiers.end(),
                         [](const Tier& tier) { return tier.annuity; }))
            return issue(Part::game, "cash_value",
                         "cash_value is given, but no tier is an annuity (annuity = true)");
    }
    return std::nullopt;
}

std::optional<GameIssue> checkDrums(const Game& game) {
    using Part = GameIssue::Part;
    const Drum& main = game.main;
    // Each test leans on the one before it. Once pick is known to be from 1 to numbers, numbers -
    // pick below cannot be negative: 49 numbers with 6 picked leave room for up to 43 special
    // ones.
    if (main.numbers < 1 || main.numbers > maxDrumNumbers)
        return issue(Part::mainDrum, "numbers",
                     "[main]: a drum holds 1 to 99 numbers, not " + std::to_string(main.numbers));
    if (main.pick < 1)
        return issue(Part::mainDrum, "pick", "[main]: pick must be at least 1");
    if (main.pick > main.numbers)
        return issue(Part::mainDrum, "pick",
                     "[main]: pick = " + std::to_string(main.pick) + " is more than the drum's " +
                         std::to_string(main.numbers) + " numbers");
    if (main.special < 0)
        return issue(Part::mainDrum, "special", "[main]: special must be 0 or more");
    if (main.special > main.numbers - main.pick)
        return issue(Part::mainDrum, "special",
                     "[main]: pick = " + std::to_string(main.pick) +
                         " and special = " + std::to_string(main.special) +
                         " draw more than the drum's " + std::to_string(main.numbers) + " numbers");

    const Drum& second = game.second;
    // One field that is not 0 is enough to count the drum as given. A second drum with a pick but
    // no numbers is thus refused here, where hasSecondDrum, which looks at numbers alone, would
    // take it as absent.
    if (second.numbers != 0 || second.pick != 0 || second.special != 0) {
        if (second.numbers < 1 || second.numbers > maxDrumNumbers)
            return issue(Part::secondDrum, "numbers",
                         "[second]: a drum holds 1 to 99 numbers, not " +
                             std::to_string(second.numbers));
        if (second.pick < 1)
            return issue(Part::secondDrum, "pick", "[second]: pick must be at least 1");
        if (second.pick > second.numbers)
            return issue(Part::secondDrum, "pick",
                         "[second]: pick = " + std::to_string(second.pick) +
                             " is more than the drum's " + std::to_string(second.numbers) +
                             " numbers");
        if (second.special != 0)
            return issue(Part::secondDrum, "special",
                         "[second]: special numbers are drawn from the main drum only");
    }
    // Last, when both drums are known to be sound. Drums within their limits can still have too
    // many tickets: 49 of 99 numbers alone make about 5 * 10^28.
    if (!ticketTotal(game))
        return issue(Part::mainDrum, "pick", "the game has more than 2^62 distinct tickets");
    return std::nullopt;
}

// The checks of one tier that need no other tier.
std::optional<GameIssue> checkTierKeys(const Game& game, int index) {
    using Part = GameIssue::Part;
    const Tier& tier = game.tiers[static_cast<std::size_t>(index)];
    // The label can be made before the name is checked, since tierLabel leaves out a name that is
    // not fit to show.
    const std::string label = tierLabel(game, index) + ": ";
    const auto tierIssue = [&](std::string key, const std::string& message) {
        return issue(Part::tier, std::move(key), label + message, index);
    };
    if (tier.name.empty())
        return tierIssue("name", "a tier needs a name");
    if (auto problem = textProblem(tier.name, "name", maxTierNameLength, false); !problem.empty())
        return tierIssue("name", problem);
    // Only a name of digits alone is refused; "5+1" passes.
    if (isWholeNumber(tier.name))
        return tierIssue("name", "a tier's name cannot be a plain number, which reads as a "
                                 "tier's number");
    // Looking back is enough to compare every pair, as the later tier of two meets the earlier
    // one. The match is exact, so names that differ in case are different names.
    for (int earlier = 0; earlier < index; ++earlier)
        if (game.tiers[static_cast<std::size_t>(earlier)].name == tier.name)
            return tierIssue("name",
                             "the name is already tier " + std::to_string(earlier + 1) + "'s");

    if (tier.main < 0)
        return tierIssue("main", "main must be 0 or more");
    // main and special are each bounded alone here; whether one ticket can hold both is left to
    // checkTierReached.
    if (tier.main > game.main.pick)
        return tierIssue("main", "main = " + std::to_string(tier.main) + " is more than the " +
                                     std::to_string(game.main.pick) + " numbers on a ticket");
    // Empty is not the same as 0: empty accepts a ticket with any number of special numbers, 0
    // only one that holds none.
    if (tier.special) {
        if (game.main.special == 0)
            return tierIssue("special", "special is given, but the game draws no special number");
        if (*tier.special < 0)
            return tierIssue("special", "special must be 0 or more");
        if (*tier.special > game.main.special)
            return tierIssue("special", "special = " + std::to_string(*tier.special) +
                                            " is more than the " +
                                            plural(game.main.special, "special number") + " drawn");
    }
    if (tier.second) {
        // Tested before the range, because without a second drum its pick is 0 and second = 0
        // would pass as within it.
        if (!game.hasSecondDrum())
            return tierIssue("second", "second is given, but the game has no second drum");
        if (*tier.second < 0)
            return tierIssue("second", "second must be 0 or more");
        if (*tier.second > game.second.pick)
            return tierIssue(
                "second", "second = " + std::to_string(*tier.second) + " is more than the " +
                              plural(game.second.pick, "number") + " drawn from the second drum");
    }
    if (tier.prize < 0)
        return tierIssue("prize", "prize must be 0 or more");
    if (tier.prize > maxAmount)
        return tierIssue("prize",
                         "prize is more than the largest amount, " + amountText(game, maxAmount));
    // A limit of 0 is allowed and means that a run with even one winner cannot be valued.
    if (tier.maxWinners && *tier.maxWinners < 0)
        return tierIssue("max_winners", "max_winners must be 0 or more");
    if (auto problem = textProblem(tier.note, "note", maxTextLength, true); !problem.empty())
        return tierIssue("note", problem);
    return std::nullopt;
}

// Whether some ticket meets the tier, and whether one of them wins it rather than an earlier
// tier.
std::optional<GameIssue> checkTierReached(const Game& game, const TicketCounts& counts, int index) {
    const Tier& tier = game.tiers[static_cast<std::size_t>(index)];
    // Filled only with tiers that win a class this tier meets too. If tier 2 takes 5 winning
    // numbers with any special number and tier 3 takes 5 with 1 special, tier 2 wins each class
    // that tier 3 meets, and tier 3 is reported as never won.
    std::vector<int> earlierWinners; // tiers that take this one's tickets, in order
    bool met = false;
    for (const TicketClass& ticketClass : counts.classes) {
        if (!meets(tier, ticketClass.mainHits, ticketClass.specialHits, ticketClass.secondHits))
            continue;
        met = true;
        // Classes hold the winning tier counted from 1, with 0 for no prize, while index counts
        // from 0. One class won by this tier settles the matter.
        if (ticketClass.tier == index + 1)
            return std::nullopt;
        earlierWinners.push_back(ticketClass.tier);
    }
    const std::string label = tierLabel(game, index) + ": ";
    if (!met) {
        std::string why;
        // checkTierKeys has already held main to the pick, so the sum can pass it only when
        // special is given, and *tier.special below has a value. With 6 picked, main = 6 and
        // special = 1 make 7. Other impossible tiers get no reason: with 6 picked of 10 numbers,
        // main = 0 cannot happen, as at least 2 must be winning ones.
        const int held = tier.main + tier.special.value_or(0);
        if (held > game.main.pick)
            why = ": a ticket of " + plural(game.main.pick, "number") + " cannot hold " +
                  plural(tier.main, "winning number") + " and " +
                  plural(*tier.special, "special number");
        return issue(GameIssue::Part::tier, "", label + "no ticket can meet this tier" + why,
                     index);
    }
    // One earlier tier may win several of the classes. Sorting brings the repeats together for
    // unique, so winners 3, 1, 3 are named as tier 1, then tier 3.
    std::sort(earlierWinners.begin(), earlierWinners.end());
    earlierWinners.erase(std::unique(earlierWinners.begin(), earlierWinners.end()),
                         earlierWinners.end());
    std::string winners;
    for (const int winner : earlierWinners) {
        if (!winners.empty())
            winners += ", ";
        // winner is at least 1 here: a class that meets this tier wins some tier, so it cannot be
        // one without a prize.
        winners += tierLabel(game, winner - 1);
    }
    return issue(GameIssue::Part::tier, "",
                 label + "never won: every ticket that meets it wins " + winners + " first", index);
}

// The jackpot's rules and the sales table: amounts in range, a cap above the start, tiers that
// are not the jackpot's own, jackpots that rise and tickets that are counts.
std::optional<GameIssue> checkJackpot(const Game& game) {
    using Part = GameIssue::Part;
    const auto pool = std::find_if(game.tiers.begin(), game.tiers.end(),
                                   [](const Tier& tier) { return tier.pool; });
    // Counted from 1, as excess_to and roll_down are. With no pool tier it is one past the last,
    // but the rules are then refused before it is used.
    const int jackpotTier = static_cast<int>(pool - game.tiers.begin()) + 1;
    if (game.jackpot) {
        const JackpotRules& rules = *game.jackpot;
        const auto fault = [](std::string key, const std::string& message) {
            return issue(Part::jackpot, std::move(key), "[jackpot]: " + message);
        };
        if (pool == game.tiers.end())
            return fault("", "no tier is a pool (pool = true): the jackpot is the first pool tier");
        // One list lets a single loop test both bounds of every amount; amounts the rules leave
        // empty are skipped. The tests after the loop can then compare amounts already known to be
        // in range.
        const struct {
            const char* key;
            std::optional<std::int64_t> amount;
        } amounts[] = {{"start", rules.start},
                       {"increase", rules.increase},
                       {"increase_per_ticket", rules.increasePerTicket},
                       {"cap", rules.cap},
                       {"must_be_won_at", rules.mustBeWonAt}};
        for (const auto& [key, amount] : amounts) {
            if (amount && *amount < 0)
                return fault(key, std::string(key) + " must be 0 or more");
            if (amount && *amount > maxAmount)
                return fault(key, std::string(key) + " is more than the largest amount, " +
                                      amountText(game, maxAmount));
        }
        // Only two amounts above 0 clash: a 0 counts as not given.
        if (rules.increase > 0 && rules.increasePerTicket > 0)
            return fault("increase_per_ticket", "give increase or increase_per_ticket, not both");
        // A cap equal to the start is allowed.
        if (rules.cap && *rules.cap < rules.start)
            return fault("cap", "the cap, " + amountText(game, *rules.cap) +
                                    ", is below the start, " + amountText(game, rules.start));
        if (rules.excessTier != 0 && !rules.cap)
            return fault("excess_to", "excess_to is given, but the jackpot has no cap");
        if (rules.mustBeWonAfter && *rules.mustBeWonAfter < 1)
            return fault("must_be_won_after",
                         "must_be_won_after must be at least 1: the rollovers after which the "
                         "jackpot must be won");
        if (rules.drawsAtCap && *rules.drawsAtCap < 1)
            return fault("draws_at_cap", "draws_at_cap must be at least 1");
        if (rules.drawsAtCap && !rules.cap)
            return fault("draws_at_cap", "draws_at_cap is given, but the jackpot has no cap");
        const int tiers = static_cast<int>(game.tiers.size());
        // 0 stands for no tier and passes both tests, as jackpotTier is at least 1. The range is
        // tested first, so tierLabel is asked only for a tier that exists.
        for (const auto& [key, tier] : {std::pair{"excess_to", rules.excessTier},
                                        std::pair{"roll_down", rules.rollDownTier}}) {
            if (tier < 0 || tier > tiers)
                return fault(key, std::string(key) + " names no tier of the game");
            if (tier == jackpotTier)
                return fault(key, std::string(key) + " is the jackpot's own tier, " +
                                      tierLabel(game, tier - 1));
        }
    }
    if (game.sales) {
        const SalesTable& sales = *game.sales;
        // Does not go through issue(), which has no way to set the entry: the place, from 0, of
        // the faulty value in its list. It stays -1 when the lists as a whole are at fault.
        const auto fault = [](std::string key, const std::string& message, int entry = -1) {
            GameIssue found{Part::sales, -1, std::move(key), "[sales]: " + message};
            found.entry = entry;
            return std::optional<GameIssue>(found);
        };
        if (pool == game.tiers.end())
            return fault("", "no tier is a pool (pool = true) for the tickets sold to share");
        // The loop below reads both lists with one index, so their lengths must agree before it
        // starts.
        if (sales.jackpots.empty() || sales.jackpots.size() != sales.tickets.size())
            return fault("tickets", "jackpots and tickets must be lists of one length, not " +
                                        std::to_string(sales.jackpots.size()) + " and " +
                                        std::to_string(sales.tickets.size()));
        for (std::size_t i = 0; i < sales.jackpots.size(); ++i) {
            const int entry = static_cast<int>(i);
            if (sales.jackpots[i] < 0 || sales.jackpots[i] > maxAmount)
                return fault("jackpots",
                             "a jackpot must be an amount from 0 to " + amountText(game, maxAmount),
                             entry);
            // Each jackpot must be strictly above the last, so 20, 30, 30 is refused at entry 2.
            // The first has nothing before it to compare with.
            if (i > 0 && sales.jackpots[i] <= sales.jackpots[i - 1])
                return fault("jackpots",
                             "the jackpots must rise: " + amountText(game, sales.jackpots[i]) +
                                 " comes after " + amountText(game, sales.jackpots[i - 1]),
                             entry);
            if (sales.tickets[i] < 0)
                return fault("tickets",
                             "tickets sold cannot be negative: " + std::to_string(sales.tickets[i]),
                             entry);
            if (sales.tickets[i] > maxTicketsSold)
                return fault("tickets",
                             "tickets sold must be at most 10^12, not " +
                                 std::to_string(sales.tickets[i]),
                             entry);
        }
    }
    return std::nullopt;
}

} // namespace

std::string printable(std::string_view text) {
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const long code = nextCharacter(text, at);
        if (code < 0) {
            at = start + 1;
            result += '?';
        } else {
            // A refused character gives one '?' however many bytes it has. Line breaks and tabs
            // are controls too, so the result stays on one line.
            result += isControl(code) || isFormat(code) ? std::string_view("?")
                                                        : text.substr(start, at - start);
        }
    }
    return result;
}

std::string excerpt(std::string_view text) {
    // Cleaned first, so that what is cut below is well-formed UTF-8, where each byte not of the
    // form 10xxxxxx starts a character.
    std::string shown = printable(text);
    int characters = 0;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(shown[at]) & 0xC0) != 0x80;
        // Cuts just before the 41st character starts, which cannot split one. A text of exactly 40
        // is returned whole, without the dots.
        if (starts && ++characters > 40) {
            shown.resize(at);
            return shown + "...";
        }
    }
    return shown;
}

std::string tierLabel(const Game& game, int index) {
    // index counts from 0 and must be a tier of the game; the label counts from 1.
    std::string label = "tier " + std::to_string(index + 1);
    const std::string& name = game.tiers[static_cast<std::size_t>(index)].name;
    // Messages about a bad name use this label too, so a name goes in only when it passes the same
    // test as in checkTierKeys.
    if (!name.empty() && textProblem(name, "", maxTierNameLength, false).empty())
        label += " (\"" + name + "\")";
    return label;
}

std::optional<GameIssue> checkGame(const Game& game) {
    if (auto problem = checkGameKeys(game))
        return problem;
    if (auto problem = checkDrums(game))
        return problem;
    if (game.tiers.empty())
        return issue(GameIssue::Part::game, "tiers", "the game needs at least one tier");
    // The tier reported, maxTiers, is the index from 0 of the first one too many.
    if (game.tiers.size() > maxTiers)
        return issue(GameIssue::Part::tier, "",
                     "the game has more than " + std::to_string(maxTiers) + " tiers", maxTiers);
    const auto counts = countTickets(game); // the drums are sound: never empty
    // Both checks run on one tier before the next, so the earliest faulty tier is told whatever
    // its fault. checkTierKeys must go first: checkTierReached relies on its bounds when it
    // explains an impossible tier.
    for (int index = 0; index < static_cast<int>(game.tiers.size()); ++index) {
        if (auto problem = checkTierKeys(game, index))
            return problem;
        if (auto problem = checkTierReached(game, *counts, index))
            return problem;
    }
    // Last, because it looks for the pool tier among the tiers and names them in its messages.
    // With neither jackpot rules nor a sales table it finds nothing wrong, and the game passes.
    return checkJackpot(game);
}

} // namespace lottery
