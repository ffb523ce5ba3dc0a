#pragma once
// The median the benchmarks report: of an odd count the middle value, of an even count
// the mean of the two middle ones; 0 for none.

#include <algorithm>

namespace bench {

template <typename Values> double median(Values v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n == 0 ? 0 : (n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2);
}

} // namespace bench
