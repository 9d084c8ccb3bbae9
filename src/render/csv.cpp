/*
 * Writes runs as comma-separated lines. The header and the rows loop over the same tierCount(),
 * which keeps the columns aligned, and rows are appended to the caller's string, so consecutive
 * batches can continue one another through firstRun.
 */
#include "render/csv.h"

#include "engine/exact/return_law.h"
#include "render/text.h"

namespace render {

std::string csvHeader(const engine::GameModel& game) {
    std::string header = "run";
    for (int tier = 0; tier < game.tierCount(); ++tier)
        append(header, ",tier{}", tier);
    return header + ",accepted,total_returns,roi_percent\n";
}

void appendCsvRows(std::string& out, const engine::GameModel& game, std::int64_t firstRun,
                   const engine::RunTally* tallies, std::int64_t count, std::int64_t stake) {
    for (std::int64_t i = 0; i < count; ++i) {
        const engine::RunTally& tally = tallies[i];
        const std::int64_t returns = tally.returns;
        // A batch with firstRun 1000 starts at row 1001, right after the 1000 runs numbered before
        // it.
        append(out, "{}", firstRun + i + 1);
        for (int tier = 0; tier < game.tierCount(); ++tier)
            append(out, ",{}", tally.tiers[static_cast<std::size_t>(tier)]);
        // The returns in the currency's units, every decimal written, as a spreadsheet reads them.
        append(out, ",{},{},{:.4f}\n", tally.accepted ? 1 : 0,
               lottery::unitsText(returns, game.currency.decimals, true),
               engine::roiPercent(returns, stake));
    }
}

} // namespace render
