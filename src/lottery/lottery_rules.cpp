/*
 * Ranks a ticket by counting its numbers among the winning six and looking for the special number
 * on the ticket; prizeTier turns the two results into a tier.
 */
#include "lottery/lottery_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lottery {

int matched(int number, const int* numbers) {
#if defined(__SSE2__)
    // Six comparisons in two overlapping vectors: slots 0 .. 3 and slots 2 .. 5.
    const __m128i wanted = _mm_set1_epi32(number);
    const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers));
    // Starting at slot 2 keeps the load within six ints; comparing slots 2 and 3 twice cannot
    // change the OR.
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers + 2));
    const __m128i equal =
        _mm_or_si128(_mm_cmpeq_epi32(front, wanted), _mm_cmpeq_epi32(back, wanted));
    return _mm_movemask_epi8(equal) != 0;
#else
    for (int slot = 0; slot < ticketSize; ++slot)
        if (numbers[slot] == number)
            return 1;
    return 0;
#endif
}

// Ticket 1 .. 6 against 1, 2, 40 .. 43 with special 3 has 2 hits plus the special number: tier 7.
int getPrize(const int* ticket, const int* winning, int special) {
    int hits = 0;
    for (int slot = 0; slot < ticketSize; ++slot)
        hits += matched(ticket[slot], winning);
    return prizeTier(hits, matched(special, ticket));
}

} // namespace lottery
