/*
 * Measures, pads, wraps and tabulates UTF-8 text for fixed-width output, and writes amounts of
 * money with their digits grouped. Widths are counted in terminal columns by displayWidth, not in
 * bytes, and padded, wrapped and tableText rest on it, so a change there moves their layouts. The
 * money functions form a chain: moneyText adds the code to amountText, which groups what
 * lottery::unitsText writes.
 */
#include "render/text.h"

#include "lottery/money.h"

namespace render {

namespace {

// 0x303F lies inside the second range but counts as one column, hence its exclusion.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

bool combining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

} // namespace

int displayWidth(std::string_view text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. Each byte after it adds six bits, and the bounds test below stops at the
        // end of a text cut off mid-character.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            c = (c << 6) |
                (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        width += combining(c) ? 0 : wide(c) ? 2 : 1;
    }
    return width;
}

std::string padded(std::string_view text, int width) {
    std::string result(text);
    // A text already wider than the width is returned whole: the clamp at 0 keeps a negative
    // difference from becoming a huge unsigned count.
    result.append(static_cast<std::size_t>(std::max(0, width - displayWidth(text))), ' ');
    return result;
}

std::string wrapped(std::string_view text, int width) {
    std::string out, line;
    std::size_t start = 0;
    // The bound includes size() so that an empty text still passes once and gives a bare line
    // feed. After the last word start is size() + 1, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // A line that holds only the indent takes the next word without a break; otherwise a word
        // wider than the width would leave an indent-only line before it.
        if (!line.empty() && line != "  " && displayWidth(line) + 1 + displayWidth(word) > width) {
            out += line + '\n';
            line = "  ";
        } else if (!line.empty() && line != "  ") {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    return out + line + '\n';
}

std::string grouped(std::string_view number) {
    return lottery::groupedDigits(number);
}

std::string amountText(const lottery::Currency& currency, std::int64_t minor, bool everyDecimal) {
    return grouped(lottery::unitsText(minor, currency.decimals, everyDecimal));
}

std::string moneyText(const lottery::Currency& currency, std::int64_t minor, bool everyDecimal) {
    return amountText(currency, minor, everyDecimal) +
           (currency.code.empty() ? "" : " " + currency.code);
}

std::string meanMoneyText(const lottery::Currency& currency, double minor) {
    requireFinite(minor, "an amount");
    const double units = minor / static_cast<double>(lottery::minorPerUnit(currency.decimals));
    return grouped(fmt::format("{:.{}f}", units, std::max(2, currency.decimals))) +
           (currency.code.empty() ? "" : " " + currency.code);
}

std::string tableText(const std::vector<std::vector<std::string>>& rows, std::size_t leftColumns,
                      int width) {
    std::vector<int> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], displayWidth(row[column]));
    }
    int total = 0;
    for (const int column : widths)
        total += column + 2;
    // The total counts two spaces after the last column too, so 2 comes off: widths 10 and 20 add
    // up to 34, and the table is 32 wide.
    const std::string gap = total - 2 > width ? " " : "  ";
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const bool runsOn = column + 1 == row.size() && row.size() < widths.size();
            const int pad = runsOn ? 0 : std::max(0, widths[column] - displayWidth(row[column]));
            if (column > 0)
                line += gap;
            if (column < leftColumns)
                line += row[column] + std::string(static_cast<std::size_t>(pad), ' ');
            else
                line += std::string(static_cast<std::size_t>(pad), ' ') + row[column];
        }
        // Padding after a short entry in a left-aligned last column is cut, so that no line ends
        // in spaces.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace render
