// A small check harness for the Windows host programs. No GoogleTest build
// exists for mingw, so the host carries its own: named tests that register
// themselves, CHECK and CHECK_EQ with a streamed context, counters that
// several threads may bump at once.
#ifndef SQLGLEAN_TESTS_WINDOWS_HOST_CHECK_H_
#define SQLGLEAN_TESTS_WINDOWS_HOST_CHECK_H_

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "tests/windows/dll_under_test.h"

namespace host {

using TestFunction = void (*)(const DllUnderTest& dll);

// Adds a test to the program's list; returns true so that it can
// initialise a namespace-scope constant.
bool RegisterTest(const char* name, TestFunction function);

// Runs the test named `name`, or every test for an empty name; returns the
// number of failed checks.
int RunTests(const DllUnderTest& dll, std::string_view name);

// The printable form of a text: CR, LF, TAB, NUL and other bytes outside
// printable ASCII escaped, so that a failure shows every byte.
std::string Shown(std::string_view text);

// One line of figures ("memory: ..."), printed whole when it goes out of
// scope, even from threads: REPORT() << "threads: " << count;
class FigureReport {
 public:
  FigureReport() = default;
  ~FigureReport();
  FigureReport(const FigureReport&) = delete;
  FigureReport& operator=(const FigureReport&) = delete;
  std::ostream& stream() { return line_; }

 private:
  std::ostringstream line_;
};

void CountPass();

// A failed check: collects the streamed context and prints it, with the
// place and the condition, when it goes out of scope.
class FailureReport {
 public:
  FailureReport(const char* file, int line, std::string condition);
  ~FailureReport();
  FailureReport(const FailureReport&) = delete;
  FailureReport& operator=(const FailureReport&) = delete;
  std::ostream& stream() { return context_; }

 private:
  const char* file_;
  int line_;
  std::string condition_;
  std::ostringstream context_;
};

template <typename T>
std::string Describe(const T& value) {
  std::ostringstream out;
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out << '"' << Shown(std::string_view(value)) << '"';
  } else if constexpr (sizeof(T) == 1 && std::is_integral_v<T>) {
    out << static_cast<int>(value);
  } else {
    out << value;
  }
  return out.str();
}

struct Comparison {
  bool equal;
  std::string text;
};

template <typename A, typename B>
Comparison CompareEqual(const A& actual, const B& expected, const char* actual_text,
                        const char* expected_text) {
  bool equal;
  if constexpr (std::is_convertible_v<const A&, std::string_view> &&
                std::is_convertible_v<const B&, std::string_view>) {
    equal = std::string_view(actual) == std::string_view(expected);
  } else {
    equal = actual == expected;
  }
  if (equal) return {true, {}};
  return {false, std::string(actual_text) + " == " + expected_text + "\n    actual:   " +
                     Describe(actual) + "\n    expected: " + Describe(expected)};
}

}  // namespace host

#define REPORT() host::FigureReport().stream()

#define HOST_TEST(name)                                                                   \
  static void name(const host::DllUnderTest& dll);                                        \
  [[maybe_unused]] static const bool name##_registered = host::RegisterTest(#name, name); \
  static void name([[maybe_unused]] const host::DllUnderTest& dll)

// The switch keeps an `if` around a check from taking the check's `else`.
#define CHECK(condition) \
  switch (0)             \
  case 0:                \
  default:               \
    if (condition) {     \
      host::CountPass(); \
    } else               \
      host::FailureReport(__FILE__, __LINE__, #condition).stream()

#define CHECK_EQ(actual, expected)                                        \
  switch (0)                                                              \
  case 0:                                                                 \
  default:                                                                \
    if (const host::Comparison host_comparison =                          \
            host::CompareEqual((actual), (expected), #actual, #expected); \
        host_comparison.equal) {                                          \
      host::CountPass();                                                  \
    } else                                                                \
      host::FailureReport(__FILE__, __LINE__, host_comparison.text).stream()

#endif  // SQLGLEAN_TESTS_WINDOWS_HOST_CHECK_H_
