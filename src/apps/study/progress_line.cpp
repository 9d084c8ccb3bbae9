/*
 * Draws the progress line from a background thread that the constructor starts. Each turn reads
 * the atomic count of runs and the terminal's width, and progressText builds the whole line anew
 * from them and the elapsed time, keeping no state between calls. Destroying the object asks the
 * thread to stop and joins it, after it has cleared the line.
 */
#include "apps/study/progress_line.h"

#include "apps/study/study_console.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace {

std::string durationText(double seconds) {
    // Rounded before it is split, so that 59.6 seconds gives "1:00" and not "0:60".
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole >= 3600)
        return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// Tickets a second, short: "512 M", "3.4 k", "870".
std::string rateText(double perSecond) {
    // The limits sit where rounding would add a digit: 999,500 gives "1.0 M", not "1000 k", and
    // 9.95e6 gives "10 M", not "10.0 M".
    if (perSecond >= 999.5e3)
        return perSecond >= 9.95e6 ? fmt::format("{:.0f} M", perSecond / 1e6)
                                   : fmt::format("{:.1f} M", perSecond / 1e6);
    if (perSecond >= 999.5)
        return perSecond >= 9.95e3 ? fmt::format("{:.0f} k", perSecond / 1e3)
                                   : fmt::format("{:.1f} k", perSecond / 1e3);
    return fmt::format("{:.0f}", perSecond);
}

} // namespace

std::string progressText(std::int64_t done, std::int64_t total, std::int64_t tickets,
                         double seconds, int columns) {
    const double share =
        static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
    const double rate =
        seconds > 0 ? static_cast<double>(done) * static_cast<double>(tickets) / seconds : 0;
    const std::string percent = fmt::format("{:3.0f}%", share * 100);
    const std::string runs = fmt::format("  {} of {} runs", done, total);
    // Assumes the mean pace so far: 450000 of 1000000 runs in 30 s leave about 36.7 s, "0:37".
    // With no run done there is no pace to divide by.
    const std::string left = fmt::format(
        "  {} left", done > 0 ? durationText(seconds * static_cast<double>(total - done) /
                                             static_cast<double>(done))
                              : "?");
    const std::string speed = "  " + rateText(rate) + " tickets/s";

    // The parts that fit, the most useful first: the share, the runs, the time left, the rate,
    // then a bar of 10 to 30 characters in what is left.
    const int room = columns - 1;
    int used = static_cast<int>(percent.size());
    auto fits = [&](const std::string& part) {
        if (used + static_cast<int>(part.size()) > room)
            return false;
        used += static_cast<int>(part.size());
        return true;
    };
    // Each part needs the one before it, so a short later part never takes the place of a longer
    // one that did not fit.
    const bool withRuns = fits(runs);
    const bool withLeft = withRuns && fits(left);
    const bool withSpeed = withLeft && fits(speed);
    // The 3 are the brackets and the space after them. With 80 columns and 56 characters of text,
    // 79 - 56 - 3 leaves a bar of 20.
    const int barWidth = std::min(30, room - used - 3);
    std::string line;
    if (barWidth >= 10) {
        const int filled = std::clamp(static_cast<int>(share * barWidth), 0, barWidth);
        line = fmt::format("[{:#<{}}{:{}}] ", "", filled, "", barWidth - filled);
    }
    line += percent;
    if (withRuns)
        line += runs;
    if (withSpeed)
        line += speed;
    if (withLeft)
        line += left;
    return line;
}

ProgressLine::ProgressLine(std::FILE* terminal, std::int64_t runs, std::int64_t tickets) {
    if (terminal == nullptr)
        return;
    // The thread uses this object's counter, which is declared before drawer_ and so outlives the
    // join.
    drawer_ = std::jthread([this, terminal, runs, tickets](std::stop_token stop) {
        // A terminal on hold does not keep the study from ending after Ctrl-C.
        const InterruptibleWrites interruptible;
        const auto start = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            const std::string line =
                progressText(runsDone_.load(std::memory_order_relaxed), runs, tickets,
                             elapsed.count(), terminalColumns(terminal));
            // Erasing to the end of the line removes what a longer previous line left.
            std::fputs(("\r" + line + "\033[K").c_str(), terminal);
            std::fflush(terminal);
            // A stop request does not cut this sleep short, so the destructor may wait it out.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::fputs("\r\033[K", terminal);
        std::fflush(terminal);
    });
}
