// Many threads calling the entry points at once, each with its own buffers,
// get exactly the single-threaded results: the case tables, which the
// single-threaded suites check. The threads start together on a cold library,
// so the first statement beyond ASCII (which sets up the collation) meets
// other threads doing the same. scripts/test-tsan.sh runs these tests under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"
#include "tests/date_cases.h"
#include "tests/statement_cases.h"

namespace {

struct StatementWork {
  std::string input;
  std::string expected;
};

// The shared statement cases, and statements that take the collation beyond
// ASCII (UTF-8 under the suites' locale) and a long select list.
std::vector<StatementWork> Statements() {
  std::vector<StatementWork> work;
  for (const auto& row : sqlglean_cases::kMultiLineCases) work.push_back({row.input, row.expected});
  for (const auto& row : sqlglean_cases::kSingleLineCases) work.push_back({row.input, row.expected});
  for (const auto& row : sqlglean_cases::kAsCopiedCases) work.push_back({row.input, row.expected});
  work.push_back({"SELECT\r\n      T1.ZED,\r\n      T1.NAM\xC3\x89,\r\n      T1.\xC3\x84GE,\r\n"
                  "      t1.nam\xC3\xA9\r\n   FROM T1",
                  "SELECT\r\n\tT1.\xC3\x84GE,\r\n\tT1.NAM\xC3\x89,\r\n\tT1.ZED\r\n   FROM T1"});
  work.push_back({"SELECT \xC3\xB6L, \xC3\x96l, Z, \xC3\xA4 FROM T",
                  "SELECT\r\n\t\xC3\xA4,\r\n\t\xC3\xB6L,\r\n\tZ\r\n   FROM T"});
  std::string many = "SELECT\r\n";
  std::string expected = "SELECT";
  for (int i = 0; i < 400; ++i) {
    many += "      C" + std::to_string(1000 + i) + (i + 1 < 400 ? ",\r\n" : "\r\n");
    expected += "\r\n\tC" + std::to_string(1000 + i) + (i + 1 < 400 ? "," : "");
  }
  work.push_back({many + "   FROM T1\r\n", expected + "\r\n   FROM T1"});
  return work;
}

// StrDateToSystemTime's failures arrive at one process-wide handler; each
// thread points it at its own landing place.
thread_local std::jmp_buf* landing = nullptr;
thread_local const char* landed_message = nullptr;

void JumpToThisThread(const char* message, void*) {
  landed_message = message;
  std::longjmp(*landing, 1);
}

bool DateThroughHandler(const char* text, int32_t& result) {
  std::jmp_buf jump;
  landing = &jump;
  volatile bool returned = false;
  if (setjmp(jump) == 0) {
    result = StrDateToSystemTime(text);
    returned = true;
  }
  landing = nullptr;
  return returned;
}

// What one thread saw that differs from the tables: the first few, and how
// many in all.
struct Mismatches {
  int count = 0;
  std::vector<std::string> first;
  void Note(const std::string& what) {
    if (++count <= 5) first.push_back(what);
  }
};

void RunStatements(const std::vector<StatementWork>& work, std::size_t rotate, Mismatches& seen) {
  for (std::size_t k = 0; k < work.size(); ++k) {
    const StatementWork& item = work[(k + rotate) % work.size()];
    // Buffers of this thread alone, with room for any result.
    std::vector<char> src(item.input.size() * 2 + 64, '\0');
    std::vector<char> dest(src.size(), '#');
    std::memcpy(src.data(), item.input.data(), item.input.size());
    const int32_t flag = FormatSiebSQL(src.data(), dest.data(), static_cast<int32_t>(src.size()));
    if (flag != 0 || item.expected != dest.data()) seen.Note("FormatSiebSQL: " + item.input);
    if (sqlglean::FormatStatement(item.input) != item.expected) seen.Note("FormatStatement: " + item.input);
  }
}

void RunDates(std::size_t rotate, Mismatches& seen) {
  const auto& rows = sqlglean_cases::kEpochCases;
  const std::size_t n = std::size(rows);
  for (std::size_t k = 0; k < n; ++k) {
    const sqlglean_cases::EpochCase& row = rows[(k + rotate) % n];
    const std::string failure = std::string(row.text) + "XXX";
    int64_t seconds = -7;
    char message[128] = "";
    const int32_t flag = TryStrDateToSystemTime(row.text, &seconds, message, sizeof message);
    if (flag != (row.ok ? -1 : 0) || (row.ok ? seconds != row.count : failure != message)) {
      seen.Note(std::string("TryStrDateToSystemTime: ") + row.text);
    }
    int32_t result = 0;
    const bool returned = DateThroughHandler(row.text, result);
    if (returned != row.ok || (row.ok ? result != row.result32 : failure != landed_message)) {
      seen.Note(std::string("StrDateToSystemTime: ") + row.text);
    }
  }
}

unsigned ThreadCount() { return std::max(8u, std::min(32u, 2 * std::thread::hardware_concurrency())); }

TEST(ThreadTest, ConcurrentCallsGiveTheSingleThreadedResults) {
  const std::vector<StatementWork> statements = Statements();
  const unsigned threads = ThreadCount();
  constexpr int kRounds = 20;
  SqlgleanSetFailureHandler(JumpToThisThread, nullptr, nullptr);
  std::vector<Mismatches> seen(threads);
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();  // all at once, on a library none has used yet
      for (int round = 0; round < kRounds; ++round) {
        if (t % 2 == 0) {
          RunStatements(statements, t + round, seen[t]);
          RunDates(t + round, seen[t]);
        } else {
          RunDates(t + round, seen[t]);
          RunStatements(statements, t + round, seen[t]);
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(seen[t].count, 0) << "thread " << t << ", first: "
                                << (seen[t].first.empty() ? "" : seen[t].first.front());
  }
}

// Failures in many threads at once: each thread's message is its own text,
// never another thread's, however the failures interleave.
TEST(ThreadTest, FailureMessagesStayWithTheirThread) {
  const unsigned threads = ThreadCount();
  SqlgleanSetFailureHandler(JumpToThisThread, nullptr, nullptr);
  std::vector<int> wrong(threads, 0);
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Texts of different lengths, so that message buffers grow and shrink.
      const std::string text = "not a time stamp " + std::string(t * 37 % 200, 'x') + std::to_string(t);
      const std::string expected = text + "XXX";
      start.arrive_and_wait();
      for (int i = 0; i < 2000; ++i) {
        int32_t result = 0;
        if (DateThroughHandler(text.c_str(), result) || expected != landed_message) ++wrong[t];
        char message[300];
        if (TryStrDateToSystemTime(text.c_str(), nullptr, message, sizeof message) != 0 ||
            expected != message) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  for (unsigned t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// The conversion computes under the calling thread's rounding mode and never
// changes it: a thread rounding upward keeps its mode through every call, and
// the threads rounding to nearest still get the table's counts.
TEST(ThreadTest, RoundingModeStaysTheCallingThreads) {
  const unsigned threads = ThreadCount();
  std::vector<Mismatches> seen(threads);
  std::vector<int> mode_changed(threads, 0);
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const int mode = t % 2 == 0 ? FE_TONEAREST : FE_UPWARD;
      std::fesetround(mode);
      start.arrive_and_wait();
      for (int round = 0; round < 50; ++round) {
        for (const auto& row : sqlglean_cases::kEpochCases) {
          int64_t seconds = 0;
          const int32_t flag = TryStrDateToSystemTime(row.text, &seconds, nullptr, 0);
          if (std::fegetround() != mode) ++mode_changed[t];
          if (mode == FE_TONEAREST && (flag != (row.ok ? -1 : 0) || (row.ok && seconds != row.count))) {
            seen[t].Note(row.text);
          }
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(mode_changed[t], 0) << "thread " << t;
    EXPECT_EQ(seen[t].count, 0) << "thread " << t << ", first: "
                                << (seen[t].first.empty() ? "" : seen[t].first.front());
  }
}

}  // namespace
