// Both entry points from eight threads at once: every result equals the
// single-threaded one, and each thread's failures use that thread's own
// failure object.

#include <atomic>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/date_cases.h"
#include "tests/statement_cases.h"
#include "tests/windows/date_calls.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"
#include "tests/windows/structured_failure.h"

namespace {

// kThreads is also the number of distinct failure objects expected at the end.
constexpr int kThreads = 8;
constexpr int kRounds = 25;

// The flag is put in front of the text, so one string comparison covers both the return value and
// the output.
std::string Format(const host::DllUnderTest& dll, const char* input) {
  const std::string text = input;
  std::vector<char> src(text.size() * 4 + 64, '\0');
  std::vector<char> dest(src.size(), '#');
  std::copy(text.begin(), text.end(), src.begin());
  const std::int32_t flag =
      dll.FormatSiebSQL(src.data(), dest.data(), static_cast<std::int32_t>(src.size()));
  return std::to_string(flag) + ":" + dest.data();
}

// Results become text so thread results compare as strings; failure_object is written only when
// the date call did not return a value.
std::string DateResult(const host::DllUnderTest& dll, const char* text, host::Catcher catcher,
                       const void** failure_object) {
  const host::DateOutcome outcome = host::CallDate(dll, text, catcher);
  if (outcome.returned) return "value " + std::to_string(outcome.value);
  *failure_object = host::ReadFailureObject(outcome.caught).object;
  return "failure " + outcome.message;
}

// Every input of the shared tables, in one list.
struct Work {
  std::vector<const char*> statements;
  std::vector<const char*> dates;
};

// The entries are kept in table order, so index i here matches index i in the expected vectors
// built by the test.
Work AllInputs() {
  Work work;
  for (const auto& row : sqlglean_cases::kMultiLineCases) work.statements.push_back(row.input);
  for (const auto& row : sqlglean_cases::kSingleLineCases) work.statements.push_back(row.input);
  for (const auto& row : sqlglean_cases::kAsCopiedCases) work.statements.push_back(row.input);
  for (const auto& row : sqlglean_cases::kEpochCases) work.dates.push_back(row.text);
  for (const auto& row : sqlglean_cases::kFailureMessageCases) work.dates.push_back(row.text);
  return work;
}

struct ThreadReport {
  int mismatches = 0;
  std::string first_mismatch;
  std::set<const void*> failure_objects;
};

HOST_TEST(EightThreadsAtOnceMatchOneThread) {
  const Work work = AllInputs();
  std::vector<std::string> expected_statements;
  std::vector<std::string> expected_dates;
  // The objects of the single-threaded pass are discarded: it runs on the test thread, which is
  // not one of the eight being counted.
  const void* ignored = nullptr;
  for (const char* input : work.statements) expected_statements.push_back(Format(dll, input));
  for (const char* text : work.dates) {
    expected_dates.push_back(DateResult(dll, text, host::Catcher::kVectoredHandler, &ignored));
  }

  std::vector<ThreadReport> reports(kThreads);
  // A countdown barrier: each thread decrements it, then spins until every thread has arrived
  // before making calls.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> finishing{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ThreadReport& report = reports[t];
      // All threads start together, so their calls overlap.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < work.statements.size(); ++i) {
          const std::string got = Format(dll, work.statements[i]);
          // The post-increment compared with 0 counts every mismatch but keeps the text of only
          // the first one.
          if (got != expected_statements[i] && report.mismatches++ == 0) {
            std::ostringstream mismatch;
            mismatch << "statement " << host::Shown(work.statements[i]) << " gave "
                     << host::Shown(got);
            report.first_mismatch = mismatch.str();
          }
        }
        for (std::size_t i = 0; i < work.dates.size(); ++i) {
          const void* object = nullptr;
          const std::string got =
              DateResult(dll, work.dates[i], host::AlternateCatcher(i + round + t), &object);
          // The object stays null for a date that returned a value, so only failures add to the
          // set.
          if (object != nullptr) report.failure_objects.insert(object);
          if (got != expected_dates[i] && report.mismatches++ == 0) {
            std::ostringstream mismatch;
            mismatch << "date " << host::Shown(work.dates[i]) << " gave " << got;
            report.first_mismatch = mismatch.str();
          }
        }
      }
      // A thread that ends hands its failure object back for the next
      // thread to take: all stay until all are done, so that the eight
      // hold theirs at once however the system schedules them.
      --finishing;
      while (finishing.load() > 0) std::this_thread::yield();
    });
  }
  // All threads must be joined before reports is read, since each lambda writes its report by
  // reference.
  for (std::thread& thread : threads) thread.join();

  std::set<const void*> all_objects;
  for (int t = 0; t < kThreads; ++t) {
    CHECK_EQ(reports[t].mismatches, 0) << "thread " << t << ": " << reports[t].first_mismatch;
    // Exactly one object per thread means every failure on a thread, across all rounds, used the
    // same object.
    CHECK_EQ(reports[t].failure_objects.size(), 1u) << "thread " << t << " reuses its object";
    all_objects.insert(reports[t].failure_objects.begin(), reports[t].failure_objects.end());
  }
  // Eight distinct objects in the union means no two threads shared a failure object.
  CHECK_EQ(all_objects.size(), static_cast<std::size_t>(kThreads)) << "one object per thread";
  REPORT() << "threads: " << kThreads << " at once, each " << kRounds << " rounds of "
           << work.statements.size() << " statements and " << work.dates.size() << " dates";
}

}  // namespace
