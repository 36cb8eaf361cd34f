// The bytes this test program holds through operator new, and the most it held since the
// last reset: what a parse costs in memory, counted exactly instead of read from the
// process's resident size.
#pragma once

namespace heap_peak {

// From now on the peak is counted from what is held now.
void Reset();
long long Held();
long long Peak();

}  // namespace heap_peak
