// Prints, as JSON, what the page still writes itself, as the engine writes it for a table of
// values: an axis step, and text escaped for SVG. format.test.mjs holds the page's own against
// these.
#include "engine/histogram.h"
#include "render/text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>

int main() {
    using Json = nlohmann::ordered_json;
    // Probabilities, ROI, returns and bounds as the report has them, with the values where
    // rounding is delicate: exact ties (0.125, 2.5, 28.875, 1234565), 9.995 and 99.95 that carry
    // into a new digit, the small and large ends of %g's fixed form, and subnormal numbers.
    const double values[] = {0,
                             1,
                             0.5,
                             0.5000001,
                             0.125,
                             0.375,
                             2.5,
                             3.5,
                             28.875,
                             28.885,
                             -0.125,
                             -3.14159,
                             1.0 / 3,
                             2.0 / 3,
                             0.1,
                             0.00299897,
                             0.0029989712345678,
                             7.15112e-08,
                             5.00566e-05,
                             1.2345e-05,
                             0.0001,
                             0.000099999,
                             9.995,
                             99.95,
                             99.995,
                             999.95,
                             999999.5,
                             1234565,
                             123456789,
                             33.96,
                             101891.43,
                             2.0e-13,
                             2.7e-13,
                             9.96e-13,
                             1.0000000001e-5,
                             3.4e-06,
                             1e-100,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             0.999,
                             4500,
                             0.37,
                             12.5};
    Json numbers = Json::array();
    for (const double value : values) {
        numbers.push_back({{"value", value}, {"round_step", engine::roundStep(value)}});
    }
    Json escaped = Json::array();
    for (const char* text : {"plain", "a < b & c > d", "\"quoted\" 'single'", "頭獎 & 貳獎",
                             "&amp; already", "<title>"})
        escaped.push_back({{"text", text}, {"escaped", render::xmlEscaped(text)}});
    std::puts(Json{{"numbers", numbers}, {"escaped", escaped}}.dump(1).c_str());
}
