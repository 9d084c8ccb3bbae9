/*
 * Turns the text of a TOML game file into a Game, or into one error line that starts with the
 * file's name and a line number. The text passes a size limit and a count of dots before toml++
 * parses it; a GameReader then reads the top-level keys, the drums, the tiers, the jackpot and the
 * sales, and checkGame judges the whole. The order matters: the currency sets the scale of the
 * amounts read after it, and the jackpot's rules refer to tiers already read. A reading method
 * that returns false has already written the error, so calls are chained with && and the first
 * problem ends the reading.
 */
#include "lottery/game_file.h"

#include "lottery/game_check.h"
#include "lottery/toml_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace lottery {

namespace {

// toml++ builds a table for each part of a dotted key and recurses through them, after parsing
// and again when they are freed; it caps the nesting of arrays and inline tables (at 256) but not
// of keys. So the dots of keys and headers are counted beforehand (with the dots of numbers, which
// a game file has no use for), and past this many the file is refused before toml++ sees it.
constexpr int maxKeyDots = 200;

// The line of the first dot past maxKeyDots outside strings and comments, or 0. A basic or literal
// string ends at its line's end at the latest, as TOML's do.
int lineOfTooManyDots(std::string_view text) {
    enum class State { plain, comment, basic, literal, multiBasic, multiLiteral };
    State state = State::plain;
    // dots is not reset at a new line or key, so the limit applies to the sum over the whole text:
    // 200 dots pass, and the 201st gives the line reported.
    int line = 1, dots = 0;
    // Near the end of the text substr returns fewer characters, which compare unequal, so no
    // bounds test is needed.
    const auto startsWith = [&](std::size_t at, std::string_view what) {
        return text.substr(at, what.size()) == what;
    };
    // A multi-line string's closing quotes may follow one or two quotes of its own.
    const auto skipClosing = [&](std::size_t& at, char quote) {
        // at stands on the first closing quote and ends on the last one, which the loop's own ++at
        // then leaves. With five quotes in a row from index 10, it goes to 12 and then, over two
        // extra quotes, to 14. Stopping at 12 would make the two left over look like the start of
        // a new string.
        at += 2;
        for (int extra = 0; extra < 2 && at + 1 < text.size() && text[at + 1] == quote; ++extra)
            ++at;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Newlines are handled before the states so that lines are counted inside multi-line
        // strings too, whose state carries on to the next line.
        if (c == '\n') {
            ++line;
            if (state == State::comment || state == State::basic || state == State::literal)
                state = State::plain;
            continue;
        }
        // A backslash before a newline does not skip it, or the line count would fall behind and
        // an unclosed basic string would run on into the next line.
        const bool escapes = at + 1 < text.size() && text[at + 1] != '\n';
        switch (state) {
        case State::plain:
            if (c == '#') {
                state = State::comment;
            } else if (c == '"') {
                // The comma expression steps over the second and third quotes of an opening """.
                // An empty string "" needs no case of its own: its first quote opens a basic
                // string and its second closes it.
                state = startsWith(at, "\"\"\"") ? (at += 2, State::multiBasic) : State::basic;
            } else if (c == '\'') {
                state = startsWith(at, "'''") ? (at += 2, State::multiLiteral) : State::literal;
            } else if (c == '.' && ++dots > maxKeyDots) {
                return line;
            }
            break;
        case State::comment:
            break;
        case State::basic:
            if (c == '\\' && escapes)
                ++at;
            else if (c == '"')
                state = State::plain;
            break;
        // Literal strings have no escapes in TOML, so a backslash is an ordinary character here
        // and the next single quote closes the string.
        case State::literal:
            if (c == '\'')
                state = State::plain;
            break;
        case State::multiBasic:
            if (c == '\\' && escapes) {
                ++at;
            } else if (startsWith(at, "\"\"\"")) {
                skipClosing(at, '"');
                state = State::plain;
            }
            break;
        case State::multiLiteral:
            if (startsWith(at, "'''")) {
                skipClosing(at, '\'');
                state = State::plain;
            }
            break;
        }
    }
    return 0;
}

// The words that end a message such as "pick must be a whole number, not text", chosen for someone
// who writes game files rather than for a user of toml++.
std::string typeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return "text";
    case toml::node_type::integer:
        return "a whole number";
    case toml::node_type::floating_point:
        return "a decimal number";
    case toml::node_type::boolean:
        return "true or false";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date and time";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "a list";
    default:
        return "nothing";
    }
}

int lineOf(const toml::node& node) {
    return std::max(1, static_cast<int>(node.source().begin.line));
}

// Reads one game file's tables into a Game, stopping at the first problem.
class GameReader {
  public:
    // The reader keeps a reference to error, so the caller's string must outlive it. The file's
    // name is made printable once, here, because it begins each message.
    GameReader(std::string_view fileName, std::string& error)
        : fileName_(printable(fileName)), error_(error) {}

    std::optional<Game> read(std::string_view text);

  private:
    // Where keys are read: the message prefix and the table.
    struct Scope {
        // A reference into the parsed tree, so a Scope must not outlive the parse result that owns
        // it.
        const toml::table& table;
        std::string label; // "[main]", "tier 2 (\"Second\")"; empty at the top level
        int line;          // of the table's header
    };

    // The result is false in each case, so that a bool method can report and stop in one
    // statement: return fail(...). The message replaces what error held before.
    bool fail(int line, const std::string& what) {
        error_ = fileName_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }
    std::string prefix(const Scope& scope) const {
        return scope.label.empty() ? "" : scope.label + ": ";
    }
    bool knownKeys(const Scope& scope, std::initializer_list<std::string_view> keys);
    const toml::node* find(const Scope& scope, std::string_view key, bool required);
    bool readInteger(const Scope& scope, std::string_view key, bool required,
                     std::optional<std::int64_t>& value);
    bool readInt(const Scope& scope, std::string_view key, bool required, int& value);
    bool readText(const Scope& scope, std::string_view key, bool required, std::string& value);
    bool readFlag(const Scope& scope, std::string_view key, bool& value);
    bool readFraction(const Scope& scope, std::string_view key, std::optional<Fraction>& value);
    bool readCurrency(const Scope& scope, Currency& currency);
    bool readDrawsPerWeek(const Scope& scope, std::int64_t& thousandths);
    bool readMoney(const Scope& scope, std::string_view key, const Currency& currency,
                   std::int64_t& value);
    bool moneyOf(const toml::node& node, const std::string& what, const Currency& currency,
                 std::int64_t& value);
    bool readTierReference(const Scope& scope, std::string_view key, const Game& game,
                           bool nextAllowed, int& tier);
    bool readJackpot(const toml::table& root, Game& game);
    bool readSales(const toml::table& root, Game& game);
    bool readDrum(const toml::table& root, std::string_view key, Drum& drum);
    bool readTier(const toml::node& node, int index, const Game& game, Tier& tier);
    int issueLine(const toml::table& root, const GameIssue& issue) const;

    std::string fileName_;
    std::string& error_;
    // The file counts its amounts in minor units, as files whose currency is "EUR cents" do.
    bool minorUnits_ = false;
};

// Refuses a key outside the list, so that a misspelt optional key, such as "anuity" in a tier, is
// reported instead of being passed over with its default left in place.
bool GameReader::knownKeys(const Scope& scope, std::initializer_list<std::string_view> keys) {
    // Report the unknown key that comes first in the file.
    const toml::key* unknown = nullptr;
    // toml++ keeps a table's keys sorted by name, not in file order, so the whole table is
    // searched and the lowest position kept. The column decides between keys of one line, as in an
    // inline table.
    for (const auto& [key, node] : scope.table) {
        if (std::find(keys.begin(), keys.end(), key.str()) != keys.end())
            continue;
        const auto& at = key.source().begin;
        if (!unknown || std::pair(at.line, at.column) <
                            std::pair(unknown->source().begin.line, unknown->source().begin.column))
            unknown = &key;
    }
    if (!unknown)
        return true;
    // Joins the keys as a sentence would: {"numbers", "pick"} gives "numbers or pick", and a third
    // key gives "numbers, pick or special".
    std::string expected;
    for (std::size_t i = 0; i < keys.size(); ++i)
        expected += (i == 0                 ? ""
                     : i + 1 == keys.size() ? " or "
                                            : ", ") +
                    std::string(keys.begin()[i]);
    std::string what = prefix(scope) + "unknown key \"" + excerpt(unknown->str()) + "\"";
    if (scope.label.empty())
        what += " at the top level";
    what += "; expected " + expected;
    // special is a valid key of [main], so a bare "unknown key" would puzzle someone who tried it
    // in [second]; the message gives the reason as well.
    if (scope.label == "[second]" && unknown->str() == "special")
        what += " (special numbers are drawn from the main drum only)";
    return fail(std::max(1, static_cast<int>(unknown->source().begin.line)), what);
}

// Null means that the key is absent, and an error has been written only if it was required.
// Callers therefore return !required on null. A missing key has no position of its own, so the
// line is that of its table.
const toml::node* GameReader::find(const Scope& scope, std::string_view key, bool required) {
    const toml::node* node = scope.table.get(key);
    if (!node && required)
        fail(scope.line, prefix(scope) + "missing key \"" + std::string(key) + "\"");
    return node;
}

// An optional key that is absent succeeds and leaves value as it was, which lets a caller that
// passes an empty optional tell "not given" from 0. The range is left to the caller.
bool GameReader::readInteger(const Scope& scope, std::string_view key, bool required,
                             std::optional<std::int64_t>& value) {
    const toml::node* node = find(scope, key, required);
    if (!node)
        return !required;
    if (!node->is_integer())
        return fail(lineOf(*node), prefix(scope) + std::string(key) +
                                       " must be a whole number, not " + typeName(*node));
    value = node->as_integer()->get();
    return true;
}

bool GameReader::readInt(const Scope& scope, std::string_view key, bool required, int& value) {
    std::optional<std::int64_t> wide;
    if (!readInteger(scope, key, required, wide))
        return false;
    // wide is set only when the key was found, so looking the key up again for its line cannot
    // give null. An absent key skips this block and leaves the caller's default in value.
    if (wide) {
        // Counts of numbers are checked with the game; these bounds only keep them in an int.
        if (*wide < -1'000'000 || *wide > 1'000'000)
            return fail(lineOf(*scope.table.get(key)), prefix(scope) + std::string(key) + " = " +
                                                           std::to_string(*wide) +
                                                           " is out of range");
        // Without the bounds above, the cast could turn a wrong number into a plausible one:
        // 4294967297 would become 1 in a 32-bit int.
        value = static_cast<int>(*wide);
    }
    return true;
}

// Checks the type alone: an empty text is accepted here, and an absent optional key leaves value
// unchanged.
bool GameReader::readText(const Scope& scope, std::string_view key, bool required,
                          std::string& value) {
    const toml::node* node = find(scope, key, required);
    if (!node)
        return !required;
    if (!node->is_string())
        return fail(lineOf(*node),
                    prefix(scope) + std::string(key) + " must be text, not " + typeName(*node));
    value = node->as_string()->get();
    return true;
}

bool GameReader::readFlag(const Scope& scope, std::string_view key, bool& value) {
    const toml::node* node = find(scope, key, false);
    if (!node)
        return true;
    if (!node->is_boolean())
        return fail(lineOf(*node), prefix(scope) + std::string(key) +
                                       " must be true or false, not " + typeName(*node));
    value = node->as_boolean()->get();
    return true;
}

bool GameReader::readFraction(const Scope& scope, std::string_view key,
                              std::optional<Fraction>& value) {
    const toml::node* node = find(scope, key, false);
    if (!node)
        return true;
    if (!node->is_number())
        return fail(lineOf(*node), prefix(scope) + std::string(key) +
                                       " must be a number from 0 to 1, not " + typeName(*node));
    // TOML types 1 and 1.0 differently, so both kinds are brought to a double and a whole 0 or 1
    // can be written without decimals.
    const double number = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                             : node->as_floating_point()->get();
    // An empty result covers a value out of range as well as one with too many decimals, which is
    // why the message states both conditions.
    value = fractionOfDouble(number);
    if (!value)
        return fail(lineOf(*node), prefix(scope) + std::string(key) +
                                       " must be a number from 0 to 1 with at most six decimal "
                                       "places, such as 0.52");
    return true;
}

// A number of draws a week: whole, or with up to three decimals (0.5 for every other week).
bool GameReader::readDrawsPerWeek(const Scope& scope, std::int64_t& thousandths) {
    const toml::node* node = find(scope, "draws_per_week", false);
    if (!node)
        return true;
    if (!node->is_number())
        return fail(lineOf(*node), "draws_per_week must be a number, not " + typeName(*node));
    const double number = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                             : node->as_floating_point()->get();
    const std::optional<std::int64_t> read = minorOfDouble(number, 3);
    // The bounds are in thousandths: 0.5 is read as 500, 14 as 14'000, the largest accepted, and
    // 0.001 as 1, the smallest.
    if (!read || *read <= 0 || *read > 14'000)
        return fail(lineOf(*node), "draws_per_week must be more than 0 and at most 14, with at "
                                   "most three decimals");
    thousandths = *read;
    return true;
}

// "USD", whose decimals this table knows, or any name with `decimals` beside it; a file written
// before amounts had decimals says "EUR cents" and counts every amount in cents.
bool GameReader::readCurrency(const Scope& scope, Currency& currency) {
    std::string name;
    std::optional<std::int64_t> decimals;
    if (!readText(scope, "currency", false, name) ||
        !readInteger(scope, "decimals", false, decimals))
        return false;
    constexpr std::string_view cents = " cents";
    // The name must be longer than the suffix so that something is left as the code: "EUR cents"
    // becomes "EUR", while " cents" alone is kept whole.
    if (name.size() > cents.size() && name.ends_with(cents)) {
        name.resize(name.size() - cents.size());
        // moneyOf reads this flag for each amount, so the currency has to be read before the first
        // of them.
        minorUnits_ = true;
    }
    currency.code = name;
    // Tested while still 64 bits wide, so that the cast to int below cannot change the value.
    if (decimals && (*decimals < 0 || *decimals > maxDecimals))
        return fail(lineOf(*scope.table.get("decimals")),
                    "decimals must be from 0 to " + std::to_string(maxDecimals));
    // The file's own decimals win, then those known for the name. For a name that is not known, a
    // file in cents gets 2 and any other gets 0, so its amounts must be whole unless it gives
    // decimals.
    currency.decimals =
        decimals ? static_cast<int>(*decimals) : knownDecimals(name).value_or(minorUnits_ ? 2 : 0);
    // Reached when decimals = 0 is given or the currency is known to have none. The lookup of
    // "currency" cannot be null, as minorUnits_ is set from that key's text.
    if (minorUnits_ && currency.decimals == 0)
        return fail(lineOf(*scope.table.get("currency")),
                    "currency = \"" + excerpt(name) + " cents\" counts in cents, and " +
                        excerpt(name) + " has none: give decimals = 2");
    return true;
}

// An amount in the currency's units, whole or with up to its decimals (ticket_price = 1.20), or,
// in a file that counts in minor units, a whole number of them. Amounts out of range are left
// for checkGame to name.
bool GameReader::readMoney(const Scope& scope, std::string_view key, const Currency& currency,
                           std::int64_t& value) {
    // The key is required here, so a caller with an optional amount tests for the key first, as
    // readJackpot does.
    const toml::node* node = find(scope, key, true);
    if (!node)
        return false;
    return moneyOf(*node, prefix(scope) + std::string(key), currency, value);
}

// Converts one node to minor units. It takes a node and a ready-made description rather than a
// key, so that it serves the entries of the sales list, which have no key, as well as readMoney.
bool GameReader::moneyOf(const toml::node& node, const std::string& what, const Currency& currency,
                         std::int64_t& value) {
    // With two decimals the factor is 100, so prize = 5 is stored as 500. In a file that counts in
    // cents the factor is 1 and 5 stays 5.
    const std::int64_t factor = minorUnits_ ? 1 : minorPerUnit(currency.decimals);
    // One more than the largest amount: it stands for anything too large, still fits the type, and
    // is out of range for checkGame.
    const std::int64_t beyond = maxAmount + 1;
    if (node.is_integer()) {
        const std::int64_t units = node.as_integer()->get();
        // The limit is divided instead of the amount multiplied, because units * factor could
        // overflow 64 bits, which is undefined for signed integers. With a factor of 100, a prize
        // of 9,000,000,000,000,000,000 is caught by the comparison and stored as beyond. What
        // passes the two tests has a product between -beyond and beyond.
        value = units > beyond / factor    ? beyond
                : units < -beyond / factor ? -beyond
                                           : units * factor;
        return true;
    }
    if (!node.is_floating_point())
        return fail(lineOf(node), what + " must be an amount, not " + typeName(node));
    const std::string units =
        currency.code.empty() ? std::string("amounts") : "amounts of " + currency.code;
    // Whole numbers have returned above, so what is left is a decimal number, such as 2.50, in a
    // file that counts in cents. It is refused because it could mean 2.50 units or 2.50 cents.
    if (minorUnits_)
        return fail(lineOf(node), what + " must be a whole number of cents, as every amount of a " +
                                      "file whose currency is \"" + excerpt(currency.code) +
                                      " cents\"; or write currency = \"" + excerpt(currency.code) +
                                      "\" and amounts such as 2.50");
    const double number = node.as_floating_point()->get();
    // The size of a negative amount does not matter, since the sign alone puts it out of range, so
    // -1 stands for them all.
    if (number < 0) {
        value = -1;
        return true;
    }
    // Compared in whole units and before any conversion to an integer, so that a huge number, or
    // the inf that TOML allows, becomes beyond instead of overflowing.
    if (number > static_cast<double>(maxAmount) / static_cast<double>(factor)) {
        value = beyond;
        return true;
    }
    // The sign and the size are settled by now, so an empty result is reported as too many
    // decimals: 1.205 in a currency with two is refused, not rounded.
    const std::optional<std::int64_t> minor = minorOfDouble(number, currency.decimals);
    if (!minor)
        return fail(lineOf(node),
                    currency.decimals == 0
                        ? what + " must be a whole number: " + units + " have no decimals"
                        : what + " has more decimals than " + units + " have (" +
                              std::to_string(currency.decimals) + ")");
    value = *minor;
    return true;
}

bool GameReader::readDrum(const toml::table& root, std::string_view key, Drum& drum) {
    const toml::node* node = root.get(key);
    const bool isMain = key == "main";
    if (!node)
        return isMain ? fail(1, "missing table [main]") : true;
    // Appended, not "[" + key: GCC 12 at -O3 warns falsely (-Wrestrict) of the latter.
    const std::string label = std::string("[").append(key).append("]");
    if (!node->is_table())
        return fail(lineOf(*node),
                    std::string(key) + " must be a table (" + label + "), not " + typeName(*node));
    const Scope scope{*node->as_table(), label, lineOf(*node)};
    // knownKeys comes first in both branches, so a misspelt "pick" is reported as an unknown key,
    // at its own line, rather than as a missing one at the header.
    if (isMain) {
        return knownKeys(scope, {"numbers", "pick", "special"}) &&
               readInt(scope, "numbers", true, drum.numbers) &&
               readInt(scope, "pick", true, drum.pick) &&
               readInt(scope, "special", false, drum.special);
    }
    return knownKeys(scope, {"numbers", "pick"}) && readInt(scope, "numbers", true, drum.numbers) &&
           readInt(scope, "pick", true, drum.pick);
}

// index counts from 0 and the label from 1, as the messages do. From game it uses the currency and
// the main drum's count of special numbers, so both must be read before the tiers.
bool GameReader::readTier(const toml::node& node, int index, const Game& game, Tier& tier) {
    std::string label = "tier " + std::to_string(index + 1);
    if (!node.is_table())
        return fail(lineOf(node), label + " must be a table ([[tiers]]), not " + typeName(node));
    const toml::table& table = *node.as_table();
    // The name is looked at early just to label the messages, and is left out if it is empty,
    // unprintable or too long. A UTF-8 character takes up to four bytes, hence the factor of 4. A
    // name of the wrong type gives no value here and is reported by readText below.
    if (const auto name = table["name"].value<std::string>(); name && !name->empty() &&
                                                              printable(*name) == *name &&
                                                              name->size() <= 4 * maxTierNameLength)
        label += " (\"" + *name + "\")";
    const Scope scope{table, label, lineOf(node)};
    if (!knownKeys(scope, {"name", "main", "special", "second", "prize", "max_winners", "shared",
                           "pool", "annuity", "note"}) ||
        !readText(scope, "name", true, tier.name) || !readInt(scope, "main", true, tier.main))
        return false;

    // special may be a flag or a count, so its type is examined here before readInt is called. An
    // absent key leaves tier.special at its initial value.
    if (const toml::node* special = table.get("special")) {
        if (special->is_boolean()) {
            // true and false speak of the one special number; with several, the count is wanted.
            if (game.main.special > 1)
                return fail(lineOf(*special),
                            label + ": special = true or false is unclear when the game draws " +
                                std::to_string(game.main.special) +
                                " special numbers; give how many the ticket holds");
            // With at most one special number in the game, true means that the ticket holds it (1)
            // and false that it does not (0).
            tier.special = special->as_boolean()->get() ? 1 : 0;
        } else if (special->is_integer()) {
            int count = 0;
            if (!readInt(scope, "special", true, count))
                return false;
            tier.special = count;
        } else {
            return fail(lineOf(*special), label +
                                              ": special must be true, false or a whole number, "
                                              "not " +
                                              typeName(*special));
        }
    }
    // The key is tested first because second = 0 and no second at all are different: the first
    // assigns 0, and the second leaves tier.second at its initial value.
    if (table.get("second")) {
        int held = 0;
        if (!readInt(scope, "second", true, held))
            return false;
        tier.second = held;
    }
    if (!readMoney(scope, "prize", game.currency, tier.prize) ||
        !readInteger(scope, "max_winners", false, tier.maxWinners) ||
        !readFlag(scope, "shared", tier.shared) || !readFlag(scope, "pool", tier.pool) ||
        !readFlag(scope, "annuity", tier.annuity) || !readText(scope, "note", false, tier.note))
        return false;
    return true;
}

// A tier named by its name or number (roll_down = "Five + Bonus", excess_to = 2), or, where
// allowed, "next": the next tier after the jackpot that has winners (0).
bool GameReader::readTierReference(const Scope& scope, std::string_view key, const Game& game,
                                   bool nextAllowed, int& tier) {
    // tier receives a number counted from 1, as in the file, with 0 kept for "next"; code that
    // indexes Game::tiers must subtract 1. An absent key leaves tier unchanged.
    const toml::node* node = find(scope, key, false);
    if (!node)
        return true;
    const std::string what = prefix(scope) + std::string(key);
    const std::string wanted = nextAllowed ? "a tier's name or number, or \"next\" for the next "
                                             "tier with winners"
                                           : "a tier's name or number";
    if (node->is_integer()) {
        // Compared as 64 bits before the cast. With five tiers, 1 to 5 pass and 0 is refused, so
        // "next" cannot be written as a number.
        const std::int64_t number = node->as_integer()->get();
        if (number < 1 || number > static_cast<std::int64_t>(game.tiers.size()))
            return fail(lineOf(*node), what + " = " + std::to_string(number) + " is no tier: the " +
                                           "tiers are numbered 1 to " +
                                           std::to_string(game.tiers.size()));
        tier = static_cast<int>(number);
        return true;
    }
    if (!node->is_string())
        return fail(lineOf(*node), what + " must be " + wanted + ", not " + typeName(*node));
    const std::string& name = node->as_string()->get();
    // Tested before the names, so for roll_down a tier that is itself called "next" can be reached
    // by its number alone. For excess_to the word is looked up like any other name.
    if (nextAllowed && name == "next") {
        tier = 0;
        return true;
    }
    // Names must match exactly here, case included, unlike in setPrize. A match at i = 1 gives 2,
    // the same as writing the number 2.
    for (std::size_t i = 0; i < game.tiers.size(); ++i)
        if (game.tiers[i].name == name) {
            tier = static_cast<int>(i) + 1;
            return true;
        }
    return fail(lineOf(*node),
                what + " = \"" + excerpt(name) + "\" is no tier's name; it must be " + wanted);
}

bool GameReader::readJackpot(const toml::table& root, Game& game) {
    const toml::node* node = root.get("jackpot");
    if (!node)
        return true;
    if (!node->is_table())
        return fail(lineOf(*node), "jackpot must be a table ([jackpot]), not " + typeName(*node));
    const Scope scope{*node->as_table(), "[jackpot]", lineOf(*node)};
    if (!knownKeys(scope, {"start", "increase", "increase_per_ticket", "cap", "excess_to",
                           "must_be_won_after", "must_be_won_at", "draws_at_cap", "roll_down"}))
        return false;
    // The rules are gathered in a local and reach the game after the last test, so a game file
    // without [jackpot] leaves game.jackpot at its initial value.
    JackpotRules rules;
    // readMoney fails on a missing key, so the key is tested first. value stays empty when the key
    // is not given, which the tests below tell apart from an amount of 0.
    const auto money = [&](std::string_view key, std::optional<std::int64_t>& value) {
        if (!scope.table.get(key))
            return true;
        std::int64_t amount = 0;
        if (!readMoney(scope, key, game.currency, amount))
            return false;
        value = amount;
        return true;
    };
    const auto count = [&](std::string_view key, std::optional<int>& value) {
        if (!scope.table.get(key))
            return true;
        int read = 0;
        if (!readInt(scope, key, true, read))
            return false;
        value = read;
        return true;
    };
    // Kept as optionals so that giving both is noticed even when one of them is 0. Once that is
    // ruled out, the one not given becomes 0.
    std::optional<std::int64_t> increase, perTicket;
    if (!readMoney(scope, "start", game.currency, rules.start) || !money("increase", increase) ||
        !money("increase_per_ticket", perTicket) || !money("cap", rules.cap) ||
        !count("must_be_won_after", rules.mustBeWonAfter) ||
        !money("must_be_won_at", rules.mustBeWonAt) || !count("draws_at_cap", rules.drawsAtCap) ||
        !readTierReference(scope, "excess_to", game, false, rules.excessTier) ||
        !readTierReference(scope, "roll_down", game, true, rules.rollDownTier))
        return false;
    if (increase && perTicket)
        return fail(lineOf(*scope.table.get("increase_per_ticket")),
                    "[jackpot]: give increase or increase_per_ticket, not both");
    rules.increase = increase.value_or(0);
    rules.increasePerTicket = perTicket.value_or(0);
    // Counts the keys that are given, whatever their values: must_be_won_after = 0 still counts as
    // one.
    const int mustBeWon =
        (rules.mustBeWonAfter ? 1 : 0) + (rules.mustBeWonAt ? 1 : 0) + (rules.drawsAtCap ? 1 : 0);
    if (mustBeWon > 1)
        return fail(scope.line, "[jackpot]: give one of must_be_won_after, must_be_won_at and "
                                "draws_at_cap, not several");
    // The table is asked whether roll_down is there because rollDownTier cannot tell: its 0 is a
    // valid answer, "next".
    if (mustBeWon == 1 && !scope.table.get("roll_down"))
        return fail(scope.line, "[jackpot]: a jackpot that must be won needs roll_down: a tier's "
                                "name or number, or \"next\" for the next tier with winners");
    // The reverse of the rule above: a roll_down that could have no effect is refused rather than
    // ignored, since it suggests that a must_be_won key was forgotten.
    if (const toml::node* rollDown = scope.table.get("roll_down"); rollDown && mustBeWon == 0)
        return fail(lineOf(*rollDown), "[jackpot]: roll_down is given, but the jackpot never must "
                                       "be won (must_be_won_after, must_be_won_at or "
                                       "draws_at_cap)");
    game.jackpot = rules;
    return true;
}

bool GameReader::readSales(const toml::table& root, Game& game) {
    const toml::node* node = root.get("sales");
    if (!node)
        return true;
    if (!node->is_table())
        return fail(lineOf(*node), "sales must be a table ([sales]), not " + typeName(*node));
    const Scope scope{*node->as_table(), "[sales]", lineOf(*node)};
    if (!knownKeys(scope, {"jackpots", "tickets"}))
        return false;
    // Filled apart from the game and moved in at the end, once both lists have been read.
    SalesTable sales;
    // Both keys are required. jackpots comes first, so it is the one reported when both are
    // missing.
    for (const std::string_view key : {"jackpots", "tickets"}) {
        const toml::node* list = find(scope, key, true);
        if (!list)
            return false;
        // An empty list has the right type, so typeName would give "must be a list ..., not a
        // list"; it gets words of its own.
        if (!list->is_array() || list->as_array()->empty())
            return fail(lineOf(*list), "[sales]: " + std::string(key) + " must be a list of " +
                                           (key == "jackpots" ? "amounts" : "whole numbers") +
                                           ", [ ... ], not " +
                                           (list->is_array() ? "an empty one" : typeName(*list)));
        for (const toml::node& entry : *list->as_array()) {
            // Tickets are plain counts and skip the currency's scaling: with two decimals, an
            // entry of 5 is stored as 5 in tickets but as 500 in jackpots.
            if (key == "tickets") {
                if (!entry.is_integer())
                    return fail(lineOf(entry),
                                "[sales]: tickets must be whole numbers, not " + typeName(entry));
                sales.tickets.push_back(entry.as_integer()->get());
                continue;
            }
            std::int64_t amount = 0;
            if (!moneyOf(entry, "[sales]: jackpots", game.currency, amount))
                return false;
            sales.jackpots.push_back(amount);
        }
    }
    game.sales = std::move(sales);
    return true;
}

// Finds the narrowest place in the file for a problem that checkGame found in the Game: the list
// entry, else the key's value, else the part. For tier = 1 and key = "prize" that is the prize
// line of the second [[tiers]]; if that tier lacks the key, it is the line of the tier itself.
int GameReader::issueLine(const toml::table& root, const GameIssue& issue) const {
    const toml::node* part = &root;
    switch (issue.part) {
    case GameIssue::Part::game:
        break;
    case GameIssue::Part::mainDrum:
        part = root.get("main");
        break;
    case GameIssue::Part::secondDrum:
        part = root.get("second");
        break;
    case GameIssue::Part::tier: {
        const toml::array* tiers = root["tiers"].as_array();
        part = tiers ? tiers->get(static_cast<std::size_t>(issue.tier)) : nullptr;
        break;
    }
    case GameIssue::Part::jackpot:
        part = root.get("jackpot");
        break;
    case GameIssue::Part::sales:
        part = root.get("sales");
        break;
    }
    if (!part)
        return 1;
    if (const toml::table* table = part->as_table(); table && !issue.key.empty())
        if (const toml::node* value = table->get(issue.key)) {
            if (const toml::array* list = value->as_array(); list && issue.entry >= 0)
                if (const toml::node* entry = list->get(static_cast<std::size_t>(issue.entry)))
                    return lineOf(*entry);
            return lineOf(*value);
        }
    return part == &root ? 1 : lineOf(*part);
}

std::optional<Game> GameReader::read(std::string_view text) {
    // Tested first, so that the scan for dots and the parser work on text of bounded size.
    if (text.size() > maxGameFileSize) {
        fail(1, "the file is larger than " + std::to_string(maxGameFileSize / 1024) + " KiB");
        return std::nullopt;
    }
    if (const int line = lineOfTooManyDots(text)) {
        fail(line, "keys nest too deeply: more than " + std::to_string(maxKeyDots) +
                       " dots outside quotes and comments");
        return std::nullopt;
    }
    // The flag lives outside the reader and would keep its value from an earlier parse, so it is
    // cleared just before this one and read just after. It matters when the parse claims success;
    // a failed parse has an error with a position, which is more useful to report.
    tomlExpectationBroken = false;
    const toml::parse_result parsed = toml::parse(text, std::string_view(fileName_));
    if (parsed && tomlExpectationBroken) {
        fail(1, "not valid TOML: the parser lost its way");
        return std::nullopt;
    }
    if (!parsed) {
        // The parser's description can quote characters of the file, so it is made printable to
        // keep the message on one line.
        const toml::parse_error& parseError = parsed.error();
        const auto& at = parseError.source().begin;
        fail(std::max(1, static_cast<int>(at.line)),
             "not valid TOML (column " + std::to_string(at.column) +
                 "): " + printable(parseError.description()));
        return std::nullopt;
    }
    // root refers into parsed, as do the scopes and nodes taken from it below, so parsed has to
    // live until the end of this method.
    const toml::table& root = parsed.table();
    const Scope top{root, "", 1};
    Game game;
    // The chain runs from left to right and its order counts: readCurrency must come before
    // readMoney, which would otherwise scale ticket_price by a currency not yet read. Unknown keys
    // come first, so a misspelt "name" is shown where it stands.
    if (!knownKeys(top,
                   {"name", "ticket_price", "currency", "decimals", "source", "note", "cash_value",
                    "draws_per_week", "main", "second", "tiers", "jackpot", "sales"}) ||
        !readText(top, "name", true, game.name) || !readCurrency(top, game.currency) ||
        !readMoney(top, "ticket_price", game.currency, game.ticketPrice) ||
        !readText(top, "source", false, game.source) || !readText(top, "note", false, game.note) ||
        !readFraction(top, "cash_value", game.cashValue) ||
        !readDrawsPerWeek(top, game.drawsPerWeekThousandths) ||
        !readDrum(root, "main", game.main) || !readDrum(root, "second", game.second))
        return std::nullopt;

    const toml::node* tiers = root.get("tiers");
    if (!tiers) {
        fail(1, "missing tiers ([[tiers]])");
        return std::nullopt;
    }
    if (!tiers->is_array()) {
        fail(lineOf(*tiers), "tiers must be a list of tables ([[tiers]]), not " + typeName(*tiers));
        return std::nullopt;
    }
    // The number of tiers read so far is the index of the next one. The tier is added after it has
    // been read in full, so the first has index 0 and is called tier 1 in messages.
    for (const toml::node& node : *tiers->as_array()) {
        Tier tier;
        if (!readTier(node, static_cast<int>(game.tiers.size()), game, tier))
            return std::nullopt;
        game.tiers.push_back(std::move(tier));
    }
    // Both come after the loop because excess_to and roll_down are looked up among the tiers, by
    // name or number.
    if (!readJackpot(root, game) || !readSales(root, game))
        return std::nullopt;

    // Up to here mostly types and forms were checked, key by key. checkGame judges the values and
    // how they fit together, and its message already names the part at fault, so just the file and
    // line are added.
    if (const auto issue = checkGame(game)) {
        fail(issueLine(root, *issue), issue->message);
        return std::nullopt;
    }
    return game;
}

} // namespace

// error is cleared first, so that it is empty after a success. Each call makes a new GameReader,
// so minorUnits_ from a file in cents does not carry over to the next.
std::optional<Game> readGame(std::string_view text, std::string_view fileName, std::string& error) {
    error.clear();
    return GameReader(fileName, error).read(text);
}

// With refuseLarger, a file of more than largest bytes is an error; without it, the text is cut at
// largest bytes and returned, and the caller has to notice.
std::optional<std::string> readTextFile(const std::string& path, std::size_t largest,
                                        std::string& error, bool refuseLarger) {
    // The error code is an argument so that errno is read at the call, before building the message
    // can change it.
    const auto cannot = [&](const char* what, int code) {
        error = printable(path) + ": cannot " + what + " the file: " + std::strerror(code);
        return std::nullopt;
    };
    // The file is closed on each way out of the function, and the deleter is not run for a null
    // pointer. Binary mode keeps the bytes as they are on disk, with no line ends converted.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        return cannot("open", errno);
    // One byte more than the file may hold tells a file that is too large, without reading all
    // of it (or an endless device).
    std::string text(refuseLarger ? largest + 1 : largest, '\0');
    const std::size_t size = std::fread(text.data(), 1, text.size(), file.get());
    // A short read can mean the end of the file or a failure, and ferror tells which. A directory,
    // for instance, can be opened on Linux but not read.
    if (std::ferror(file.get()))
        return cannot("read", errno);
    // With largest = 100 the buffer holds 101 bytes, and filling it proves the file too large.
    // Without refuseLarger it holds 100, so this test cannot succeed.
    if (size > largest) {
        error = printable(path) + ": the file is larger than " + std::to_string(largest) + " bytes";
        return std::nullopt;
    }
    // The buffer was filled with zero bytes to its full size; those beyond what was read are cut
    // off, as they would reach the parser as text.
    text.resize(size);
    return text;
}

std::optional<Game> readGameFile(const std::string& path, std::string& error) {
    // A byte beyond what a game file may hold is the reader's to refuse, naming the limit.
    std::optional<std::string> text = readTextFile(path, maxGameFileSize + 1, error, false);
    if (!text)
        return std::nullopt;
    return readGame(*text, path, error);
}

} // namespace lottery
