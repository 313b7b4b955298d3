// Failure under load: a million unreadable date texts through the checked
// variant, and a million through StrDateToSystemTime with a handler that
// jumps back.
// Every failure of a thread reuses that thread's one message, so the calls
// allocate nothing and memory stays flat. The resident set size is printed
// for the record (never asserted); the allocation counts are exact.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sqlglean/sqlglean.h"
#include "tests/allocation_counter.h"

namespace {

using sqlglean_test::AllocationsSinceArming;
using sqlglean_test::ArmAllocationFailure;
using sqlglean_test::DisarmAllocationFailure;
using sqlglean_test::LiveBlocks;
using sqlglean_test::LiveBytes;

struct Recovery {
  std::jmp_buf jump;
  const char* message = nullptr;
};

void NoteAndJump(const char* message, void* context) {
  auto* recovery = static_cast<Recovery*>(context);
  recovery->message = message;
  std::longjmp(recovery->jump, 1);
}

bool FailsThroughHandler(Recovery& recovery, const char* text) {
  volatile bool returned = false;
  if (setjmp(recovery.jump) == 0) {
    StrDateToSystemTime(text);
    returned = true;
  }
  return !returned;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Unreadable texts of several lengths, the longest first.
constexpr const char* kUnreadable[] = {
    "2005-07-14T10:30:00 is no time stamp this library reads",
    "abc",
    "",
    "2005-13-01 10:00:00",
    "99:99",
    "1970-01-01T00:00:00",
};

TEST(FailureUnderLoadTest, AMillionFailuresAllocateNothing) {
  Recovery recovery;
  SqlgleanSetFailureHandler(NoteAndJump, &recovery, nullptr);
  ASSERT_TRUE(FailsThroughHandler(recovery, kUnreadable[0]));  // the thread's message buffer

  const long resident_before = ResidentKiB();
  const int64_t blocks = LiveBlocks();
  const int64_t bytes = LiveBytes();
  constexpr int kCalls = 1000000;
  int failures = 0;
  int refusals = 0;
  char message[32];
  ArmAllocationFailure(0);  // counts only
  for (int i = 0; i < kCalls; ++i) {
    const char* text = kUnreadable[i % std::size(kUnreadable)];
    refusals += TryStrDateToSystemTime(text, nullptr, message, sizeof message) == 0;
    failures += FailsThroughHandler(recovery, text);
  }
  const int64_t allocations = AllocationsSinceArming();
  const int64_t blocks_after = LiveBlocks();
  const int64_t bytes_after = LiveBytes();
  DisarmAllocationFailure();
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  const long resident_after = ResidentKiB();

  EXPECT_EQ(refusals, kCalls);
  EXPECT_EQ(failures, kCalls);
  const std::string last = kUnreadable[(kCalls - 1) % std::size(kUnreadable)];
  EXPECT_EQ(recovery.message, last + "XXX");
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(blocks_after, blocks);
  EXPECT_EQ(bytes_after, bytes);
  std::printf("resident set: %ld KiB before, %ld KiB after %d failed calls of each entry point\n",
              resident_before, resident_after, kCalls);
  RecordProperty("resident_kib_before", std::to_string(resident_before));
  RecordProperty("resident_kib_after", std::to_string(resident_after));
}

// A huge message holds its memory only until the thread's next failure.
TEST(FailureUnderLoadTest, HugeMessageIsGivenBackAtTheNextFailure) {
  Recovery recovery;
  SqlgleanSetFailureHandler(NoteAndJump, &recovery, nullptr);
  const std::string huge(4 << 20, 'x');
  ASSERT_TRUE(FailsThroughHandler(recovery, "abc"));
  const int64_t bytes = LiveBytes();

  ASSERT_TRUE(FailsThroughHandler(recovery, huge.c_str()));
  const int64_t bytes_holding_huge = LiveBytes();
  const bool huge_message_whole = recovery.message == huge + "XXX";
  ASSERT_TRUE(FailsThroughHandler(recovery, "abc"));
  const int64_t bytes_after = LiveBytes();
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);

  EXPECT_TRUE(huge_message_whole);
  // The small message's buffer went when the huge one came.
  EXPECT_GE(bytes_holding_huge, bytes + static_cast<int64_t>(huge.size()) - 64);
  EXPECT_STREQ(recovery.message, "abcXXX");
  EXPECT_LE(bytes_after, bytes + 64 * 1024);
}

}  // namespace
