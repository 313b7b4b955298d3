// The date-time entry points through the shared library: results, the
// failure channel and the checked variant. The rows use four-digit years
// only, so they hold whatever year the clock shows.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>

#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"
#include "tests/case_printers.h"
#include "tests/date_cases.h"
#include "tests/failure_recovery.h"

namespace {

using sqlglean_cases::EpochCase;
using sqlglean_cases::TextCaseName;

using sqlglean_test::DateRecovering;
using sqlglean_test::Recovery;

// Each instance of this fixture is one row of kEpochCases.
class EpochCaseTest : public testing::TestWithParam<EpochCase> {};

// Each row goes through every entry point. A row with ok set must give result32 on the 32-bit
// paths and count on the 64-bit ones. A failing row must produce the message "text followed by
// XXX" on both C paths and DateTextError on both throwing C++ calls.
TEST_P(EpochCaseTest, EntryPoints) {
  const EpochCase& row = GetParam();
  Recovery recovery;
  int32_t result = 0;
  // DateRecovering tells whether StrDateToSystemTime returned; when it did not, recovery.message
  // holds what the failure handler received.
  const bool returned = DateRecovering(recovery, row.text, result);
  EXPECT_EQ(returned, row.ok);
  if (row.ok) {
    EXPECT_EQ(result, row.result32);
  } else {
    EXPECT_EQ(std::string(recovery.message), std::string(row.text) + "XXX");
  }

  // The sentinels 12345 and "untouched" show that TryStrDateToSystemTime writes seconds only on
  // success and the message only on failure. Its return is -1 for success and 0 for failure.
  int64_t seconds = 12345;
  char message[256] = "untouched";
  EXPECT_EQ(TryStrDateToSystemTime(row.text, &seconds, message, sizeof message), row.ok ? -1 : 0);
  if (row.ok) {
    EXPECT_EQ(seconds, row.count);
    EXPECT_STREQ(message, "untouched");
  } else {
    EXPECT_EQ(seconds, 12345);
    EXPECT_EQ(message, std::string(row.text) + "XXX");
  }

  // Comparing optionals makes a failing row demand nullopt rather than any value.
  EXPECT_EQ(sqlglean::TryDateTextToSeconds(row.text),
            row.ok ? std::optional<int64_t>(row.count) : std::nullopt);
  if (row.ok) {
    EXPECT_EQ(sqlglean::DateTextToSeconds(row.text), row.count);
    EXPECT_EQ(sqlglean::DateTextToSeconds32(row.text), row.result32);
  } else {
    EXPECT_THROW(sqlglean::DateTextToSeconds(row.text), sqlglean::DateTextError);
    EXPECT_THROW(sqlglean::DateTextToSeconds32(row.text), sqlglean::DateTextError);
  }
}

// TextCaseName names each instance after its row's text.
INSTANTIATE_TEST_SUITE_P(Table, EpochCaseTest, testing::ValuesIn(sqlglean_cases::kEpochCases),
                         TextCaseName<EpochCase>);

// A null text fails just as the empty text would, so the message is the bare suffix "XXX"; a null
// seconds pointer is accepted on that failing call.
TEST(StrDateToSystemTimeTest, NullTextIsTheEmptyText) {
  Recovery recovery;
  int32_t result = 0;
  EXPECT_FALSE(DateRecovering(recovery, nullptr, result));
  EXPECT_STREQ(recovery.message, "XXX");
  char message[8];
  EXPECT_EQ(TryStrDateToSystemTime(nullptr, nullptr, message, sizeof message), 0);
  EXPECT_STREQ(message, "XXX");
}

TEST(StrDateToSystemTimeTest, FailureMessagesKeepTheTextAsWritten) {
  // Each row pairs a failing text with its exact message, which the C path and both C++ widths
  // must report alike.
  for (const auto& row : sqlglean_cases::kFailureMessageCases) {
    Recovery recovery;
    int32_t result = 0;
    EXPECT_FALSE(DateRecovering(recovery, row.text, result)) << row.text;
    EXPECT_STREQ(recovery.message, row.message);
    // The C++ interface's one error type carries the same message.
    for (const bool wide : {true, false}) {
      try {
        if (wide) {
          sqlglean::DateTextToSeconds(row.text);
        } else {
          sqlglean::DateTextToSeconds32(row.text);
        }
        // Reached only when the call returned, which for these texts counts as a failure of the
        // test.
        ADD_FAILURE() << "no DateTextError for " << row.text;
      } catch (const sqlglean::DateTextError& error) {
        EXPECT_STREQ(error.what(), row.message);
      }
    }
  }
}

// With no handler set, a failure ends the process; EXPECT_DEATH matches the message in the child's
// error output.
TEST(StrDateToSystemTimeDeathTest, DefaultFailureEndsTheProcessWithTheMessage) {
  EXPECT_DEATH(StrDateToSystemTime("abc"), "abcXXX");
}

// Setting the handler happens inside the death-test child, so it cannot reach the other tests. A
// handler that returns still does not let StrDateToSystemTime return.
TEST(StrDateToSystemTimeDeathTest, HandlerThatReturnsStillEndsTheProcess) {
  EXPECT_DEATH(
      {
        SqlgleanSetFailureHandler([](const char*, void*) {}, nullptr, nullptr);
        StrDateToSystemTime("2005-13-01");
      },
      "2005-13-01XXX");
}

// The first call reports nullptr, the handler in place before it. The second call clears the
// handler and hands back both first and &context through its return value and third argument.
TEST(StrDateToSystemTimeTest, SetFailureHandlerReturnsThePreviousOne) {
  int context = 0;
  SqlgleanFailureHandler first = [](const char*, void*) {};
  EXPECT_EQ(SqlgleanSetFailureHandler(first, &context, nullptr), nullptr);
  void* previous_context = nullptr;
  EXPECT_EQ(SqlgleanSetFailureHandler(nullptr, nullptr, &previous_context), first);
  EXPECT_EQ(previous_context, &context);
}

// The size counts the terminator: size n keeps at most n-1 characters and then '\0'. For example,
// 5 gives "abcX", and "abcXXX" needs 7. The '#' fill makes a missing terminator visible to
// EXPECT_STREQ.
TEST(TryStrDateToSystemTimeTest, MessageBufferIsCutAndAlwaysTerminated) {
  struct Row {
    int32_t size;
    const char* expected;
  };
  const Row rows[] = {{1, ""}, {2, "a"}, {4, "abc"}, {5, "abcX"}, {7, "abcXXX"}, {64, "abcXXX"}};
  for (const Row& row : rows) {
    char message[64];
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(TryStrDateToSystemTime("abc", nullptr, message, row.size), 0);
    EXPECT_STREQ(message, row.expected) << row.size;
  }
  // Sizes of zero or below leave the buffer unwritten. A null message with size 0 is also accepted
  // on success.
  char untouched[4] = "xyz";
  EXPECT_EQ(TryStrDateToSystemTime("abc", nullptr, untouched, 0), 0);
  EXPECT_EQ(TryStrDateToSystemTime("abc", nullptr, untouched, -3), 0);
  EXPECT_STREQ(untouched, "xyz");
  EXPECT_EQ(TryStrDateToSystemTime("1970-01-01", nullptr, nullptr, 0), -1);
}

// Many failed calls through the handler: every failure reuses its
// thread's message, so nothing piles up (the sanitizer build would report a
// leak; memory figures are in the benchmarks).
TEST(StrDateToSystemTimeTest, ManyFailuresReuseOneMessage) {
  // Recovery keeps counting across calls, so failures must reach exactly the loop count.
  Recovery recovery;
  for (int i = 0; i < 100000; ++i) {
    int32_t result = 0;
    ASSERT_FALSE(DateRecovering(recovery, "not a date", result));
  }
  EXPECT_EQ(recovery.failures, 100000);
  EXPECT_STREQ(recovery.message, "not a dateXXX");
}

}  // namespace
