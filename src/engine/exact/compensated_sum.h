#pragma once

#include "engine/exact/double_double.h"

namespace engine {

// Sums terms with a compensation: each addition's exact error (twoSum) is summed apart and added
// at the end, Algorithm Sum2 of Ogita, Rump and Oishi (SIAM J. Sci. Comput. 26(6), 2005; Higham,
// Accuracy and Stability of Numerical Algorithms, 2nd ed., Section 4.3): the sum s of n terms p_i
// comes out within u |s| + gamma(n - 1)^2 sum |p_i| of the exact one (their Proposition 4.5), so
// millions of small probabilities add up without losing what each rounding drops.
struct CompensatedSum {
    double sum = 0, compensation = 0;
    void add(double value) {
        const DoubleDouble next = twoSum(sum, value);
        sum = next.hi;
        compensation += next.lo;
    }
    double value() const { return sum + compensation; }
};

} // namespace engine
