/*
 * Keeps the process-wide list of registered tests and the pass and fail counters that CHECK and
 * CHECK_EQ bump, and runs the tests in the order they registered. A test is judged by whether the
 * failure counter moved while it ran. Both report types print only from their destructors, under
 * one mutex, so a line written from a thread is never split by another's.
 */
#include "tests/windows/host_check.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace host {
namespace {

struct RegisteredTest {
  const char* name;
  TestFunction function;
};

// A function-local static is constructed on first use, so tests that register from static
// initializers in other files find the vector ready whatever the initialization order.
std::vector<RegisteredTest>& Tests() {
  static std::vector<RegisteredTest> tests;
  return tests;
}

// These are atomic because checks may run on several threads at once.
std::atomic<int> passed{0};
std::atomic<int> failed{0};
std::mutex output_mutex;

}  // namespace

bool RegisterTest(const char* name, TestFunction function) {
  Tests().push_back({name, function});
  return true;
}

int RunTests(const DllUnderTest& dll, std::string_view filter) {
  int ran = 0;
  for (const RegisteredTest& test : Tests()) {
    // The filter must equal the whole test name; an empty filter runs every test.
    if (!filter.empty() && filter != test.name) continue;
    ++ran;
    const int failed_before = failed.load();
    std::printf("[ RUN  ] %s\n", test.name);
    std::fflush(stdout);
    test.function(dll);
    // A check that fails on another thread during this test also moves the counter and marks this
    // test FAIL.
    std::printf("[ %s ] %s\n", failed.load() == failed_before ? " OK " : "FAIL", test.name);
    std::fflush(stdout);
  }
  if (ran == 0) {
    std::printf("no test matches '%.*s'\n", static_cast<int>(filter.size()), filter.data());
    return 1;
  }
  std::printf("%d checks passed, %d failed, %d tests\n", passed.load(), failed.load(), ran);
  // Returns the number of failed checks, not failed tests. It returns 1 when no test matched.
  return failed.load();
}

// For example, "a\r\n" becomes a\r\n written out with backslashes, byte 0xE9 becomes \xE9, and NUL
// becomes \x00.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\r':
        shown += "\\r";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\\':
        shown += "\\\\";
        break;
      case '"':
        shown += "\\\"";
        break;
      default:
        if (byte < 32 || byte > 126) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          shown += escaped;
        } else {
          shown += c;
        }
    }
  }
  return shown;
}

FigureReport::~FigureReport() {
  std::lock_guard<std::mutex> lock(output_mutex);
  std::printf("  %s\n", line_.str().c_str());
  std::fflush(stdout);
}

void CountPass() { ++passed; }

FailureReport::FailureReport(const char* file, int line, std::string condition)
    : file_(file), line_(line), condition_(std::move(condition)) {}

FailureReport::~FailureReport() {
  // The report is a temporary, so this runs at the end of the CHECK statement, after all the
  // streamed context is in. The atomic increment needs no lock.
  ++failed;
  std::lock_guard<std::mutex> lock(output_mutex);
  std::printf("%s:%d: check failed: %s\n", file_, line_, condition_.c_str());
  const std::string context = context_.str();
  if (!context.empty()) std::printf("    %s\n", context.c_str());
  std::fflush(stdout);
}

}  // namespace host
