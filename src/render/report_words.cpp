/*
 * Turns tiers, amounts and probabilities into report wording, mostly by passing the game's
 * currency, and for shares the entry's member count too, to the formatters in render.
 */
#include "render/report_words.h"

#include "render/figures.h"
#include "render/text.h"
#include "render/text_report.h"

namespace render::words {

using namespace engine;

std::string tierLabel(const GameModel& game, std::size_t tier) {
    // The fallback is evaluated even when an English name exists, so tier must always be a valid
    // index.
    return englishTierName(game, static_cast<int>(tier)).value_or(game.tiers[tier].name);
}

std::string money(const GameModel& game, std::int64_t minor) {
    return moneyText(game.currency, minor);
}
std::string money(const GameModel& game, double minor) {
    return meanMoneyText(game.currency, minor);
}

std::vector<std::string> amountColumn(const GameModel& game,
                                      const std::vector<std::int64_t>& amounts) {
    // The render:: is needed: unqualified, the name would find this namespace's own function,
    // which takes a game instead of a currency.
    return render::amountColumn(game.currency, amounts);
}

std::string share(const StudyReport& report, std::int64_t minor) {
    return shareText(report.game.currency, report.entry.members, minor);
}
std::string share(const StudyReport& report, double minor) {
    return shareText(report.game.currency, report.entry.members, minor);
}
std::vector<std::string> shareColumn(const StudyReport& report,
                                     const std::vector<std::int64_t>& amounts) {
    return render::shareColumn(report.game.currency, report.entry.members, amounts);
}
std::string shareSpread(const StudyReport& report, double percent) {
    const SpreadFigures figures = spreadFigures(report.game.currency, report.odds.stake, percent);
    // The product is a double, so the overload for means is chosen; 25 percent of a stake of 400
    // gives 100.0 minor units.
    return share(report, percent / 100 * static_cast<double>(report.odds.stake)) + " (" +
           figures.percent + " of the stake)";
}

std::string oneIn(double probability) {
    return "1 in " + oneInFigure(probability);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // Testing the first name before the last keeps a lone name free of " and "; an empty list
    // gives empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::vector<std::string> tiersWhere(const GameModel& game, bool TierModel::*flag) {
    std::vector<std::string> names;
    // Index 0 is passed over, even if its flag is set.
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].*flag)
            names.push_back(tierLabel(game, static_cast<std::size_t>(tier)));
    return names;
}

} // namespace render::words
