#include "render/csv.h"

#include "engine/return_law.h"
#include "render/text.h"

namespace render {

std::string csvHeader() {
    return "run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,accepted,total_returns,"
           "roi_percent\n";
}

void appendCsvRows(std::string& out, std::int64_t firstRun, const engine::RunTally* tallies,
                   std::int64_t count, std::int64_t stake) {
    for (std::int64_t i = 0; i < count; ++i) {
        const engine::RunTally& tally = tallies[i];
        const std::int64_t returns = engine::runReturns(tally);
        append(out, "{},{},{},{},{},{},{},{},{},{},{},{},{:.4f}\n", firstRun + i + 1, tally[0],
               tally[1], tally[2], tally[3], tally[4], tally[5], tally[6], tally[7], tally[8],
               engine::runAccepted(tally) ? 1 : 0, returns, engine::roiPercent(returns, stake));
    }
}

} // namespace render
