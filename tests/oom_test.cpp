// Exhausted memory: every allocation of a call is made to fail in turn, and
// the call must leave through the failure channel ("Out of memory", through
// the host's handler), release everything it took, leave src with only its
// NUL and dest untouched, and the next call must work. The library is linked
// statically, so that all its allocations (ICU's too) pass through the
// counting allocator of allocation_counter.cpp.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"
#include "tests/allocation_counter.h"
#include "tests/failure_recovery.h"

namespace {

using sqlglean_test::AllocationFailureHappened;
using sqlglean_test::AllocationsSinceArming;
using sqlglean_test::ArmAllocationFailure;
using sqlglean_test::DisarmAllocationFailure;
using sqlglean_test::FailureMode;
using sqlglean_test::LiveBlocks;
using sqlglean_test::LiveBytes;

using sqlglean_test::DateRecovering;
using sqlglean_test::NoteAndJump;
using sqlglean_test::Recovery;

// Nothing in these frames needs destroying, so the jump may pass them.
bool FormatRecovering(Recovery& recovery, char* src, char* dest, int32_t size, int32_t& result) {
  SqlgleanSetFailureHandler(NoteAndJump, &recovery, nullptr);
  volatile bool returned = false;
  if (setjmp(recovery.jump) == 0) {
    result = FormatSiebSQL(src, dest, size);
    returned = true;
  }
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  return returned;
}

// A failure of this thread with a message longer than "Out of memory", so
// that later failures reuse the thread's message buffer and the live counts
// of a failed call come back exactly.
void WarmFailureMessage() {
  Recovery recovery;
  int32_t result = 0;
  ASSERT_FALSE(DateRecovering(recovery, "a text that is no time stamp", result));
}

std::string ManyColumns(int count) {
  std::string sql = "SELECT statement with ID: 77\r\nSELECT\r\n";
  for (int i = 0; i < count; ++i) {
    sql += "      T" + std::to_string(i % 7) + ".X_COLUMN_" + std::to_string((i * 7919) % 1009);
    sql += i + 1 < count ? ",\r\n" : "\r\n";
  }
  return sql + "   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n";
}

struct Scenario {
  const char* name;
  std::string statement;
  int32_t slack;  // size = statement length + slack; below 1 cuts the result
  // Comes back as it stands (the cut one loses its FROM): FormatSiebSQL
  // copies it into a separate dest and needs no memory at all.
  bool taken_whole = false;
};

std::vector<Scenario> Scenarios() {
  return {
      {"header_and_multi_line",
       "SELECT statement with ID: 2B1F\r\nSELECT\r\n      T1.NAME,\r\n      T1.ROW_ID,\r\n"
       "      NVL(T1.LOC,\r\n         'N'),\r\n      t1.name\r\n   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n",
       64},
      {"single_line", "SELECT T1.B, T1.A, t1.b, COUNT(*) CT FROM T1 GROUP BY T1.A", 64},
      {"result_cut", "SELECT T1.B, T1.A FROM T1", -4, true},
      {"no_from", "UPDATE CRMAPP.S_ORG_EXT SET LAST_UPD = :1 WHERE ROW_ID = :2", 8, true},
      {"beyond_ascii", "SELECT\r\n      T1.NAM\xC3\x89,\r\n      T1.\xC3\x84GE,\r\n      t1.nam\xC3\xA9\r\n   FROM T1", 64},
      {"three_hundred_columns", ManyColumns(300), 64},
  };
}

class OutOfMemoryTest : public testing::TestWithParam<FailureMode> {
 protected:
  void SetUp() override { ASSERT_TRUE(sqlglean_test::IcuAllocationsCounted()); }
};

TEST_P(OutOfMemoryTest, FormatSiebSqlFailsCleanlyAtEveryAllocation) {
  WarmFailureMessage();
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    const int32_t size = static_cast<int32_t>(scenario.statement.size()) + scenario.slack;
    std::string src_before = scenario.statement;
    src_before.resize(static_cast<std::size_t>(size) + 16, '~');
    std::string src_after = src_before;
    src_after[size - 1] = '\0';
    const std::string dest_before(static_cast<std::size_t>(size) + 16, '#');

    // The call as it goes with memory to spare, which also fills ICU's caches.
    std::string src = src_before;
    std::string dest = dest_before;
    Recovery recovery;
    int32_t expected_result = 0;
    ASSERT_TRUE(FormatRecovering(recovery, src.data(), dest.data(), size, expected_result));
    const std::string expected_dest = dest;

    int64_t failed_calls = 0;
    for (int64_t nth = 1;; ++nth) {
      src = src_before;
      dest = dest_before;
      recovery = Recovery();
      const int64_t blocks = LiveBlocks();
      const int64_t bytes = LiveBytes();
      int32_t result = 0;
      ArmAllocationFailure(nth, GetParam());
      const bool returned = FormatRecovering(recovery, src.data(), dest.data(), size, result);
      const bool failed = AllocationFailureHappened();
      DisarmAllocationFailure();
      const int64_t blocks_after = LiveBlocks();  // before a failed check allocates
      const int64_t bytes_after = LiveBytes();
      if (!failed) {  // the call needs fewer than nth allocations: all were tried
        ASSERT_TRUE(returned);
        EXPECT_EQ(result, expected_result);
        EXPECT_EQ(dest, expected_dest);
        break;
      }
      ++failed_calls;
      ASSERT_FALSE(returned) << "allocation " << nth << " failed, yet the call returned";
      EXPECT_EQ(recovery.failures, 1);
      EXPECT_STREQ(recovery.message, "Out of memory");
      EXPECT_EQ(src, src_after) << "allocation " << nth;
      EXPECT_EQ(dest, dest_before) << "allocation " << nth;
      EXPECT_EQ(blocks_after, blocks) << "allocation " << nth;
      EXPECT_EQ(bytes_after, bytes) << "allocation " << nth;

      // The next call, with memory again, gives the full result.
      src = src_before;
      dest = dest_before;
      int32_t again = 0;
      ASSERT_TRUE(FormatRecovering(recovery, src.data(), dest.data(), size, again));
      EXPECT_EQ(again, expected_result);
      EXPECT_EQ(dest, expected_dest);
    }
    // Only a text that needs no memory at all escapes every failure.
    EXPECT_EQ(failed_calls == 0, scenario.taken_whole);
    std::printf("%s: %lld allocations, each failed in turn\n", scenario.name,
                static_cast<long long>(failed_calls));
  }
}

TEST_P(OutOfMemoryTest, FormatStatementThrowsBadAllocAndKeepsNothing) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    const std::string expected = sqlglean::FormatStatement(scenario.statement);
    for (int64_t nth = 1;; ++nth) {
      const int64_t blocks = LiveBlocks();
      const int64_t bytes = LiveBytes();
      std::string formatted;
      bool threw = false;
      ArmAllocationFailure(nth, GetParam());
      try {
        formatted = sqlglean::FormatStatement(scenario.statement);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      const bool failed = AllocationFailureHappened();
      DisarmAllocationFailure();
      const int64_t blocks_after = LiveBlocks();
      const int64_t bytes_after = LiveBytes();
      EXPECT_EQ(threw, failed) << "allocation " << nth;
      if (!failed) {
        EXPECT_EQ(formatted, expected);
        break;
      }
      EXPECT_EQ(blocks_after, blocks) << "allocation " << nth;
      EXPECT_EQ(bytes_after, bytes) << "allocation " << nth;
    }
  }
}

// A date text that cannot be read costs the C++ interface its message; with
// no memory for it the failure is std::bad_alloc instead, and nothing stays.
TEST_P(OutOfMemoryTest, DateTextErrorWithoutMemoryBecomesBadAlloc) {
  for (int64_t nth = 1;; ++nth) {
    const int64_t blocks = LiveBlocks();
    char what[64] = "";  // filled without allocating while memory is short
    ArmAllocationFailure(nth, GetParam());
    try {
      sqlglean::DateTextToSeconds("2005-13-01 10:00:00");
    } catch (const sqlglean::DateTextError& error) {
      std::snprintf(what, sizeof what, "%s", error.what());
    } catch (const std::bad_alloc&) {
      std::snprintf(what, sizeof what, "bad_alloc");
    }
    const bool failed = AllocationFailureHappened();
    DisarmAllocationFailure();
    const int64_t blocks_after = LiveBlocks();
    EXPECT_EQ(blocks_after, blocks) << "allocation " << nth;
    if (!failed) {
      EXPECT_STREQ(what, "2005-13-01 10:00:00XXX");
      break;
    }
    EXPECT_STREQ(what, "bad_alloc") << "allocation " << nth;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, OutOfMemoryTest,
                         testing::Values(FailureMode::kOnlyThat, FailureMode::kThatAndLater),
                         [](const testing::TestParamInfo<FailureMode>& info) {
                           return info.param == FailureMode::kOnlyThat ? "OneAllocationFails"
                                                                       : "MemoryStaysExhausted";
                         });

// The date entry points read the caller's text in place: no allocation at
// all, readable or not, once the thread's message buffer is big enough.
TEST(DateMemoryTest, DateEntryPointsAllocateNothing) {
  WarmFailureMessage();
  for (const char* text : {"2005-07-14 10:30:00", "07-14 3 pm", "abc", "", "2005-13-01 10:00:00"}) {
    SCOPED_TRACE(text);
    int64_t seconds = 0;
    char message[64];
    ArmAllocationFailure(0);
    TryStrDateToSystemTime(text, &seconds, message, sizeof message);
    EXPECT_EQ(AllocationsSinceArming(), 0);

    Recovery recovery;
    int32_t result = 0;
    ArmAllocationFailure(0);
    DateRecovering(recovery, text, result);
    EXPECT_EQ(AllocationsSinceArming(), 0);
  }
  DisarmAllocationFailure();
}

// A thread's first failure needs memory for its message; without it the
// message is "Out of memory", still through the handler, and the thread's
// next failure has its own message again. At the thread's end its message
// buffer goes.
TEST(DateMemoryTest, FailureMessageWithoutMemory) {
  const int64_t blocks = LiveBlocks();
  const int64_t bytes = LiveBytes();
  std::thread worker([] {
    Recovery recovery;
    int32_t result = 0;
    ArmAllocationFailure(1, FailureMode::kThatAndLater);
    const bool returned = DateRecovering(recovery, "abc", result);
    const bool failed = AllocationFailureHappened();
    DisarmAllocationFailure();
    EXPECT_FALSE(returned);
    EXPECT_TRUE(failed);
    EXPECT_STREQ(recovery.message, "Out of memory");

    EXPECT_FALSE(DateRecovering(recovery, "abc", result));
    EXPECT_STREQ(recovery.message, "abcXXX");
    EXPECT_EQ(recovery.failures, 2);
  });
  worker.join();
  EXPECT_EQ(LiveBlocks(), blocks);
  EXPECT_EQ(LiveBytes(), bytes);
}

// The first statement beyond ASCII sets up the collation under the user's
// locale. Memory that runs out in the library's part of that set-up must
// fail the call, not leave the collation half made, fall back to another
// order or leak: the first call that gets all its memory sorts as always.
// ICU's own allocations are spared: ICU 72 does not survive a failed
// allocation in its one-time start-up (it may crash, hang, or keep failing;
// see docs/robustness.md). Each locale runs in a fresh process (a death test
// of the "threadsafe" style re-runs the program), so that the set-up
// happens there, and LeakSanitizer checks that process at its exit.
struct FirstUse {
  const char* locale;
  const char* expected;
};

void PrintTo(const FirstUse& row, std::ostream* os) { *os << row.locale; }

std::string FirstUseUnderExhaustedMemory(const FirstUse& row) {
  setenv("LC_ALL", row.locale, 1);
  WarmFailureMessage();
  const std::string statement =
      "SELECT\r\n      T1.ZED,\r\n      T1.NAM\xC3\x89,\r\n      T1.\xC3\x84GE,\r\n      t1.nam\xC3\xA9\r\n"
      "   FROM T1";
  std::vector<char> src(statement.size() + 64, '\0');
  std::vector<char> dest(src.size(), '#');
  for (int64_t nth = 1;; ++nth) {
    std::memcpy(src.data(), statement.data(), statement.size());
    Recovery recovery;
    int32_t result = 0;
    ArmAllocationFailure(nth, FailureMode::kOnlyThat, sqlglean_test::FailureScope::kLibraryOnly);
    const bool returned =
        FormatRecovering(recovery, src.data(), dest.data(), static_cast<int32_t>(src.size()), result);
    const bool failed = AllocationFailureHappened();
    DisarmAllocationFailure();
    const std::string at = "allocation " + std::to_string(nth) + ": ";
    if (!failed) {
      if (!returned) return at + "nothing failed, yet the call failed with " + recovery.message;
      if (result != 0 || row.expected != std::string(dest.data())) {
        return at + "the first full call gave " + testing::PrintToString(std::string(dest.data()));
      }
      return "";
    }
    if (returned) return at + "failed, yet the call returned " + testing::PrintToString(std::string(dest.data()));
    if (std::string(recovery.message) != "Out of memory") return at + "the message is " + recovery.message;
  }
}

class IcuStartUpTest : public testing::TestWithParam<FirstUse> {};

TEST_P(IcuStartUpTest, ExhaustedMemoryDuringFirstUseFailsTheCallOnly) {
  ASSERT_TRUE(sqlglean_test::IcuAllocationsCounted());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string error = FirstUseUnderExhaustedMemory(GetParam());
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(error.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The root order, and Swedish, whose tailoring puts A with diaeresis after
// Z and whose rules the set-up copies.
INSTANTIATE_TEST_SUITE_P(
    Locales, IcuStartUpTest,
    testing::Values(
        FirstUse{"C.UTF-8", "SELECT\r\n\tT1.\xC3\x84GE,\r\n\tT1.NAM\xC3\x89,\r\n\tT1.ZED\r\n   FROM T1"},
        FirstUse{"sv_SE.UTF-8", "SELECT\r\n\tT1.NAM\xC3\x89,\r\n\tT1.ZED,\r\n\tT1.\xC3\x84GE\r\n   FROM T1"}),
    [](const testing::TestParamInfo<FirstUse>& info) { return info.index == 0 ? "Root" : "Swedish"; });

}  // namespace
