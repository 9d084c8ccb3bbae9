#include "apps/study/progress_line.h"

#include "apps/study/text_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace {

std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole >= 3600)
        return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

void showProgress(std::FILE* out, std::int64_t done, std::int64_t total, std::int64_t tickets,
                  double seconds) {
    constexpr int barWidth = 30;
    const double share =
        static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
    const int filled = static_cast<int>(share * barWidth);
    const double rate =
        seconds > 0 ? static_cast<double>(done) * static_cast<double>(tickets) / seconds : 0;
    const std::string left =
        done > 0
            ? durationText(seconds * static_cast<double>(total - done) / static_cast<double>(done))
            : "?";
    print(out, "\r[{:#<{}}{:{}}] {:3.0f}%  {} of {} runs  {:.0f} M tickets/s  {} left\033[K", "",
          filled, "", barWidth - filled, share * 100, done, total, rate / 1e6, left);
    std::fflush(out);
}

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal, std::int64_t runs, std::int64_t tickets) {
    if (terminal == nullptr)
        return;
    drawer_ = std::jthread([this, terminal, runs, tickets](std::stop_token stop) {
        const auto start = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            showProgress(terminal, runsDone_.load(std::memory_order_relaxed), runs, tickets,
                         elapsed.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::fputs("\r\033[K", terminal);
        std::fflush(terminal);
    });
}
