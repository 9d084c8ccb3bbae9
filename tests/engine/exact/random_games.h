// Random games that the game file format accepts, from a seed, for the tests that hold the exact
// law against references: one drum, one drum with special numbers, or a main drum and a second;
// one to six tiers; in a good share of them most tickets win something, or a large prize comes
// often. Drums stay small enough for the brute-force references (at most C(30,6) tickets).
#pragma once

#include "lottery/game.h"

#include <cstdint>
#include <string>

namespace lawtest {

// splitmix64: fully specified, so that a seed gives the same games on every platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    // 0 .. bound - 1; the bias of the remainder is below 2^-40 for the bounds used here.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; } // in [0, 1)
    bool chance(double probability) { return unit() < probability; }

  private:
    std::uint64_t state_;
};

// The random game of that seed, and its game file, which lottery::readGame reads back as the game
// (the tests check that too).
struct RandomGame {
    lottery::Game game;
    std::string text;
};

RandomGame randomGame(std::uint64_t seed);

// A game as a game file, some of its tables and numbers in TOML's other forms (inline tables,
// digits grouped with underscores) as the random generator chooses.
std::string gameFileText(const lottery::Game& game, Random& random);

} // namespace lawtest
