// Fuzz target: the date-time entry points, TryStrDateToSystemTime (the
// checked variant) against StrDateToSystemTime (the 32-bit one, whose
// failures leave through a handler that jumps back here).
//
// The first input byte picks the size of the message buffer and whether the
// rest is raw text or the recipe for a well-formed time stamp whose count of
// seconds is worked out here, apart from the library.
//
// Checked for every input:
//  - both entry points agree on whether the text is readable; when it is,
//    the low 32 bits of the checked count are the 32-bit result;
//  - an unreadable text fails with the text followed by "XXX", in full
//    through the handler and cut to the buffer (always with a NUL, no byte
//    written beyond it) through the checked variant; the count is then
//    left as it was;
//  - spaces before or behind the text change nothing;
//  - generated stamps give exactly the count worked out here.
#include <fuzzer/FuzzedDataProvider.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "library/startup.h"
#include "sqlglean/sqlglean.h"

namespace {

constexpr int64_t kUntouched = 0x5A5A5A5A5A5A5A5A;
constexpr std::size_t kGuard = 16;
constexpr char kGuardByte = '\x7E';

struct Recovery {
  std::jmp_buf jump;
  std::string message;
};

void JumpBack(const char* message, void* context) {
  auto* recovery = static_cast<Recovery*>(context);
  recovery->message = message;
  std::longjmp(recovery->jump, 1);
}

struct Outcome {
  bool readable = false;
  int64_t seconds = kUntouched;
};

// The checked variant, with guard bytes around the message buffer.
Outcome TryRead(const std::string& text, int32_t message_size) {
  std::vector<char> buffer(kGuard + static_cast<std::size_t>(message_size) + kGuard, kGuardByte);
  char* message = buffer.data() + kGuard;
  Outcome outcome;
  const int32_t flag = TryStrDateToSystemTime(text.c_str(), &outcome.seconds, message, message_size);
  FUZZ_CHECK(flag == 0 || flag == -1);
  outcome.readable = flag == -1;
  std::vector<char> expected(buffer.size(), kGuardByte);
  if (outcome.readable) {
    FUZZ_CHECK(buffer == expected);  // the message buffer is left alone
  } else {
    FUZZ_CHECK(outcome.seconds == kUntouched);
    const std::string full = text + "XXX";
    const std::size_t kept = std::min(full.size(), static_cast<std::size_t>(message_size) - 1);
    std::memcpy(expected.data() + kGuard, full.data(), kept);
    expected[kGuard + kept] = '\0';
    FUZZ_CHECK(buffer == expected);
  }
  // Without a place for the count or the message the answer is the same.
  FUZZ_CHECK(TryStrDateToSystemTime(text.c_str(), nullptr, nullptr, 0) == flag);
  return outcome;
}

void CheckEntryPointsAgree(const std::string& text, int32_t message_size) {
  const Outcome checked = TryRead(text, message_size);

  Recovery recovery;
  SqlgleanSetFailureHandler(JumpBack, &recovery, nullptr);
  volatile bool returned = false;
  volatile int32_t value = 0;
  if (setjmp(recovery.jump) == 0) {
    value = StrDateToSystemTime(text.c_str());
    returned = true;
  }
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);

  FUZZ_CHECK(returned == checked.readable);
  if (checked.readable) {
    FUZZ_CHECK(value == static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(checked.seconds))));
  } else {
    FUZZ_CHECK(recovery.message == text + "XXX");
  }

  // Spaces around the text are skipped.
  for (const std::string& padded : {"  " + text, text + "  "}) {
    int64_t seconds = kUntouched;
    const bool readable = TryStrDateToSystemTime(padded.c_str(), &seconds, nullptr, 0) == -1;
    FUZZ_CHECK(readable == checked.readable);
    FUZZ_CHECK(seconds == checked.seconds);
  }
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::string Padded(int value, int width) {
  std::string digits = std::to_string(value);
  return std::string(width > static_cast<int>(digits.size()) ? width - digits.size() : 0, '0') + digits;
}

// A stamp written year-month-day with a four-digit year (so the clock never
// matters), with or without a time, in 24- or 12-hour form.
void CheckGeneratedStamp(FuzzedDataProvider& data) {
  const int year = data.ConsumeIntegralInRange(1, 9999);
  const int month = data.ConsumeIntegralInRange(1, 12);
  const int day = data.ConsumeIntegralInRange(1, DaysInMonth(year, month));
  const int hour = data.ConsumeIntegralInRange(0, 23);
  const int minute = data.ConsumeIntegralInRange(0, 59);
  const int second = data.ConsumeIntegralInRange(0, 59);
  const int millisecond = data.ConsumeIntegralInRange(0, 999);
  const int form = data.ConsumeIntegralInRange(0, 3);

  std::string text = Padded(year, 4) + "-" + Padded(month, 2) + "-" + Padded(day, 2);
  int64_t expected = DaysFromCivil(year, month, day) * 86400;
  bool tie = false;
  switch (form) {
    case 0:  // the date alone
      break;
    case 1:  // 24-hour time
      text += " " + Padded(hour, 2) + ":" + Padded(minute, 2) + ":" + Padded(second, 2);
      expected += hour * 3600 + minute * 60 + second;
      break;
    case 2: {  // 12-hour time
      const int twelve = hour % 12 == 0 ? 12 : hour % 12;
      text += " " + std::to_string(twelve) + ":" + Padded(minute, 2) + (hour < 12 ? " am" : " PM");
      expected += hour * 3600 + minute * 60;
      break;
    }
    default:  // milliseconds, rounded to the nearest second
      text += " " + Padded(hour, 2) + ":" + Padded(minute, 2) + ":" + Padded(second, 2) + "." +
              Padded(millisecond, 3);
      expected += hour * 3600 + minute * 60 + second + (millisecond > 500 ? 1 : 0);
      tie = millisecond == 500;
      break;
  }
  int64_t seconds = 0;
  FUZZ_CHECK(TryStrDateToSystemTime(text.c_str(), &seconds, nullptr, 0) == -1);
  // At exactly half a second the double arithmetic decides the side.
  FUZZ_CHECK(seconds == expected || (tie && seconds == expected + 1));
  CheckEntryPointsAgree(text, 64);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sqlglean::library::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = bytes[0];
  if (control >= 0xF0) {
    FuzzedDataProvider data(bytes + 1, size - 1);
    CheckGeneratedStamp(data);
    return 0;
  }
  // The C text ends at the first NUL.
  const std::string raw(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const std::string text(raw.c_str());
  const int32_t message_size = 1 + control % 48;
  CheckEntryPointsAgree(text, message_size);
  return 0;
}
