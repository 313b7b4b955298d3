// StrDateToSystemTime and TryStrDateToSystemTime through the DLL: the shared
// epoch cases, the structured exception and its failure object, and the
// floating-point settings of the calling thread.

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "sqlglean/sqlglean.h"
#include "tests/date_cases.h"
#include "tests/windows/date_calls.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"
#include "tests/windows/structured_failure.h"

namespace {

using host::AlternateCatcher;
using host::CallDate;
using host::Catcher;
using host::DateOutcome;
using sqlglean_cases::EpochCase;

void CheckEpochCase(const host::DllUnderTest& dll, const EpochCase& row, Catcher catcher) {
  const DateOutcome outcome = CallDate(dll, row.text, catcher);
  CHECK_EQ(outcome.returned, row.ok) << row.text;
  if (row.ok) {
    CHECK_EQ(outcome.value, row.result32) << row.text;
  } else {
    CHECK_EQ(outcome.message, std::string(row.text) + "XXX");
  }

  std::int64_t seconds = 12345;
  char message[256] = "untouched";
  CHECK_EQ(dll.TryStrDateToSystemTime(row.text, &seconds, message, sizeof message), row.ok ? -1 : 0)
      << row.text;
  if (row.ok) {
    CHECK_EQ(seconds, row.count) << row.text;
    CHECK_EQ(std::string(message), "untouched");
  } else {
    CHECK_EQ(seconds, 12345);
    CHECK_EQ(std::string(message), std::string(row.text) + "XXX");
  }
}

HOST_TEST(EpochCases) {
  std::size_t i = 0;
  for (const EpochCase& row : sqlglean_cases::kEpochCases) {
    CheckEpochCase(dll, row, AlternateCatcher(i++));
  }
}

// Everything a host may rely on, for each way of catching: the code, the
// flags, 7 parameters, where it was raised, and the failure object. The
// message is read after the catch: it outlives the exception.
HOST_TEST(FailureRecordAndFailureObject) {
  // The thread's stack.
  ULONG_PTR stack_low = 0;
  ULONG_PTR stack_high = 0;
  GetCurrentThreadStackLimits(&stack_low, &stack_high);
  const void* first_object = nullptr;
  for (Catcher catcher : host::kCatchers) {
    for (const auto& row : sqlglean_cases::kFailureMessageCases) {
      const DateOutcome outcome = CallDate(dll, row.text, catcher);
      const host::CaughtFailure& caught = outcome.caught;
      CHECK(caught.raised) << row.text;
      CHECK_EQ(caught.code, static_cast<DWORD>(0x0EEDFADE));
      CHECK((caught.flags & EXCEPTION_NONCONTINUABLE) != 0) << "flags " << caught.flags;
      CHECK_EQ(caught.parameter_count, 7ul);
      CHECK(dll.CodeContains(caught.parameters[0])) << "raised at " << caught.parameters[0];
      CHECK(caught.parameters[6] >= stack_low && caught.parameters[6] < stack_high)
          << "stack pointer " << caught.parameters[6];

      const host::FailureObjectView view = host::ReadFailureObject(caught);
      CHECK_EQ(view.class_name, "Exception");
      CHECK(dll.ImageContains(reinterpret_cast<ULONG_PTR>(view.class_record)));
      CHECK_EQ(static_cast<const SqlgleanFailureClass*>(view.class_record)->instance_size,
               3 * sizeof(void*));
      CHECK_EQ(outcome.message, row.message);
      CHECK_EQ(view.third_word, 0ul);
      // One object per thread, reused by each of its failures.
      if (first_object == nullptr) first_object = view.object;
      CHECK(view.object == first_object);
    }
  }
}

HOST_TEST(NullTextFailsAsTheEmptyText) {
  const DateOutcome outcome = CallDate(dll, nullptr, Catcher::kVectoredHandler);
  CHECK(!outcome.returned);
  CHECK_EQ(outcome.message, "XXX");
  char message[8] = "";
  CHECK_EQ(dll.TryStrDateToSystemTime(nullptr, nullptr, message, sizeof message), 0);
  CHECK_EQ(std::string(message), "XXX");
}

#if defined(__i386__)
// A handler that asks to continue is refused by the system: the failure is
// non-continuable, so the call can never come back without a value.
HOST_TEST(FailureCannotBeContinued) {
  const DateOutcome outcome = CallDate(dll, "abc", Catcher::kFrameHandlerThatContinues);
  CHECK(outcome.caught.raised);
  CHECK_EQ(outcome.caught.code, static_cast<DWORD>(0x0EEDFADE));
  CHECK_EQ(outcome.caught.refusal_code, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE_EXCEPTION));
}
#endif

// ---------------------------------------------------------------------------
// Floating point. The DLL computes its double steps in SSE2 registers, so the
// x87 precision a host has set changes nothing; the rounding follows the
// calling thread: the arithmetic the MXCSR, the final rounding to whole
// seconds the x87 control word. The DLL changes neither.

struct FpControl {
  std::uint16_t x87;
  std::uint32_t mxcsr;
};

FpControl ReadFpControl() {
  FpControl control{};
  __asm__ volatile("fnstcw %0" : "=m"(control.x87));
  __asm__ volatile("stmxcsr %0" : "=m"(control.mxcsr));
  return control;
}

void WriteFpControl(const FpControl& control) {
  __asm__ volatile("fldcw %0" : : "m"(control.x87));
  __asm__ volatile("ldmxcsr %0" : : "m"(control.mxcsr));
}

// Rounding control: 0 to nearest, 1 down, 2 up, 3 toward zero (the same
// encoding in both registers).
FpControl WithRounding(FpControl control, unsigned x87_rounding, unsigned sse_rounding) {
  control.x87 = static_cast<std::uint16_t>((control.x87 & ~0x0C00u) | (x87_rounding << 10));
  control.mxcsr = (control.mxcsr & ~0x6000u) | (sse_rounding << 13);
  return control;
}

HOST_TEST(X87PrecisionChangesNothing) {
  const FpControl saved = ReadFpControl();
  struct Precision {
    const char* name;
    std::uint16_t bits;  // precision control, bits 8 and 9
  };
  for (const Precision precision :
       {Precision{"24-bit", 0x000}, Precision{"53-bit", 0x200}, Precision{"64-bit", 0x300}}) {
    FpControl control = WithRounding(saved, 0, 0);
    control.x87 = static_cast<std::uint16_t>((control.x87 & ~0x0300u) | precision.bits);
    WriteFpControl(control);
    for (const EpochCase& row : sqlglean_cases::kEpochCases) {
      if (!row.ok) continue;
      std::int64_t seconds = 0;
      CHECK_EQ(dll.TryStrDateToSystemTime(row.text, &seconds, nullptr, 0), -1);
      CHECK_EQ(seconds, row.count) << row.text << " at " << precision.name << " precision";
      CHECK_EQ(dll.StrDateToSystemTime(row.text), row.result32) << row.text;
    }
    const FpControl after = ReadFpControl();
    CHECK_EQ(after.x87, control.x87) << "the DLL must leave the x87 control word as it was";
    CHECK_EQ(after.mxcsr & 0xFFC0u, control.mxcsr & 0xFFC0u) << "nor the MXCSR's controls";
  }
  WriteFpControl(saved);
}

HOST_TEST(RoundingFollowsTheCallingThread) {
  struct Mode {
    const char* name;
    unsigned x87;
    unsigned sse;
  };
  const Mode modes[] = {{"nearest", 0, 0},
                        {"down", 1, 1},
                        {"up", 2, 2},
                        {"toward zero", 3, 3},
                        {"x87 up, SSE nearest", 2, 0}};
  struct Row {
    const char* text;
    std::int64_t expected[5];  // per mode, in the order above
  };
  const Row rows[] = {
      {"1970-01-01 00:00:00.499", {0, 0, 1, 0, 1}},    // p 0.499
      {"1969-12-31 23:59:59.500", {-1, -1, 0, 0, 0}},  // p -0.50000012
      {"1970-01-01 00:00:01.500", {2, 1, 2, 1, 2}},    // p 1.50000004
      // Every step exact: no mode changes anything.
      {"2005-07-14 10:30:00", {1121337000, 1121337000, 1121337000, 1121337000, 1121337000}},
  };
  const FpControl saved = ReadFpControl();
  for (std::size_t m = 0; m < std::size(modes); ++m) {
    const FpControl control = WithRounding(saved, modes[m].x87, modes[m].sse);
    WriteFpControl(control);
    for (const Row& row : rows) {
      std::int64_t seconds = 0;
      const std::int32_t found = dll.TryStrDateToSystemTime(row.text, &seconds, nullptr, 0);
      const std::int32_t value = dll.StrDateToSystemTime(row.text);
      WriteFpControl(saved);  // the checks themselves run under the defaults
      CHECK_EQ(found, -1);
      CHECK_EQ(seconds, row.expected[m]) << row.text << ", rounding " << modes[m].name;
      CHECK_EQ(value, static_cast<std::int32_t>(row.expected[m])) << row.text;
      WriteFpControl(control);
    }
    CHECK_EQ(ReadFpControl().x87, control.x87);
  }
  WriteFpControl(saved);
}

}  // namespace
