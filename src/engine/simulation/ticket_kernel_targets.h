// The kernels' builds, one per instruction set; ticket_kernel.cpp picks among them at run time.
// Each adds the tiers of the run's first `tickets` tickets to tierCounts (the built-in game's
// kernels to tierCounts[0 .. 8], any game's to tierCounts[0 .. game.tierCount() - 1]), and all
// builds of a kernel count exactly the same tickets. A build may only be called on a processor that
// has what it needs.
#pragma once

#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/game_runs.h"

#include <cstdint>

namespace engine {

// Plain C++ for any processor.
void tallyTicketsPortable(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                          std::int64_t* tierCounts);
void tallyGameTicketsPortable(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                              std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts);
void tallyAnyGameTicketsPortable(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                                 std::int64_t tickets, const GameDraw& draw,
                                 std::int64_t* tierCounts);

#if defined(__x86_64__)
// The portable kernel with the population count instruction (x86-64 since 2008).
void tallyTicketsPortablePopcnt(std::uint64_t seed, std::uint64_t run, std::int64_t tickets,
                                RunDraw draw, std::int64_t* tierCounts);
void tallyGameTicketsPortablePopcnt(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                                    std::int64_t tickets, const GameDraw& draw,
                                    std::int64_t* tierCounts);
void tallyAnyGameTicketsPortablePopcnt(const GameTickets& game, std::uint64_t seed,
                                       std::uint64_t run, std::int64_t tickets,
                                       const GameDraw& draw, std::int64_t* tierCounts);
// Four lanes at a time in AVX2.
void tallyTicketsAvx2(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                      std::int64_t* tierCounts);
void tallyGameTicketsAvx2(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                          std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts);
void tallyAnyGameTicketsAvx2(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                             std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts);
// All eight lanes at once in AVX-512 (AVX512F and AVX512-VPOPCNTDQ).
void tallyTicketsAvx512(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                        std::int64_t* tierCounts);
void tallyGameTicketsAvx512(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                            std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts);
void tallyAnyGameTicketsAvx512(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                               std::int64_t tickets, const GameDraw& draw,
                               std::int64_t* tierCounts);
#endif

} // namespace engine
