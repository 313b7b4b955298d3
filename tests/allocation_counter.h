// A counting allocator for a test program that links the library statically:
// it replaces the global operator new and delete, stands behind malloc and
// free for the objects linked into the program (with the linker's --wrap)
// and serves ICU's allocations. It can make one chosen allocation fail, or
// every allocation from a chosen one on, to play exhausted memory.
#ifndef SQLGLEAN_TESTS_ALLOCATION_COUNTER_H_
#define SQLGLEAN_TESTS_ALLOCATION_COUNTER_H_

#include <cstdint>

namespace sqlglean_test {

enum class FailureMode {
  kOnlyThat,      // the chosen allocation fails, later ones succeed
  kThatAndLater,  // memory stays exhausted from the chosen allocation on
};

enum class FailureScope {
  kEverything,   // ICU's allocations count and fail like the library's own
  kLibraryOnly,  // ICU's allocations neither count nor fail
};

// Counting starts afresh; the `nth` allocation from now on (1 for the next)
// fails. nth 0 fails none.
void ArmAllocationFailure(std::int64_t nth, FailureMode mode = FailureMode::kOnlyThat,
                          FailureScope scope = FailureScope::kEverything);
void DisarmAllocationFailure();

// Allocations asked for since the last arming or disarming, failed ones too.
std::int64_t AllocationsSinceArming();

// True when an armed failure has been handed out since the last arming.
bool AllocationFailureHappened();

// Blocks and bytes allocated and not yet released, over the whole program.
std::int64_t LiveBlocks();
std::int64_t LiveBytes();

// True when ICU accepted the counting functions (they must be set before ICU
// is first used).
bool IcuAllocationsCounted();

}  // namespace sqlglean_test

#endif  // SQLGLEAN_TESTS_ALLOCATION_COUNTER_H_
