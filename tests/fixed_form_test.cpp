// The direct reading of the log's own forms must agree with the general
// scanner on every text: same success, same day, same fraction, bit for bit.
// And the count of a whole second in whole numbers must agree with the
// double steps, in every rounding mode the thread may have set.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <random>
#include <string>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "NuvTime/NuvTime.h"
#include "platform/clock.h"

namespace sqlglean::NuvTime {
namespace {

class FixedFormTest : public testing::Test {
 protected:
  void SetUp() override {
    ApplyStartupSettings();
    platform::SetCurrentYearForTesting(2025);
  }
  void TearDown() override { platform::SetCurrentYearForTesting(0); }
};

void ExpectSameAsGeneral(const std::string& text) {
  const DateTimeParts fast = TextToDateTime(text);
  const DateTimeParts general = TextToDateTimeInGeneral(text);
  ASSERT_EQ(fast.ok, general.ok) << '"' << text << '"';
  if (!fast.ok) return;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.day), std::bit_cast<std::uint64_t>(general.day)) << text;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.fraction), std::bit_cast<std::uint64_t>(general.fraction))
      << text;
}

TEST_F(FixedFormTest, EdgeTexts) {
  const char* texts[] = {
      "2005-07-14", "2005-07-14 10:30:00", "2005-07-14 10:30:00.500", "0001-01-01 00:00:00",
      "9999-12-31 23:59:59.999", "1899-12-29 06:00:00", "1899-12-30", "2004-02-29 12:00:00",
      "2005-02-29", "0000-01-01", "2005-13-01 10:00:00", "2005-07-14 24:00:00", "2005-07-14 10:60:00",
      "2005-07-14 10:30:60", "2005-07-14T10:30:00", "2005-07-14 10:30:00,500", "2005/07/14",
      "2005-07-14 10:30:0a", "20050-07-14", "2005-07-14 1:30:00 ", "05-07-14 10:30:00",
      "2005-07-14 03:15:42 PM", "2005-07-14 12:00:00 am", "2005-07-14 12:00:00 Pm",
      "2005-07-14 00:15:42 PM", "2005-07-14 13:15:42 PM", "2005-07-14 03:15:42.500 pM",
      "2005-07-14 03:15:42 XM", "2005-07-14 03:15:42 P.", "2005-07-14 03:15:42  PM",
      "2005-07-14 03:15:42 PMX", "2005-07-14 03:15:42 AMP"};
  for (const char* text : texts) ExpectSameAsGeneral(text);
}

// Random texts in the forms, digits anywhere, and some bytes changed.
std::string RandomTextOfTheForms(std::mt19937& random, int round) {
  static const std::string shapes[] = {"dddd-dd-dd", "dddd-dd-dd dd:dd:dd", "dddd-dd-dd dd:dd:dd.ddd",
                                       "dddd-dd-dd dd:dd:dd AM", "dddd-dd-dd dd:dd:dd.ddd pm"};
  static const std::string noise = "0123456789 -:.AaPpMm/\t";
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<std::size_t> pick_noise(0, noise.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text = shapes[round % 5];
  for (char& c : text) {
    if (c == 'd') c = static_cast<char>('0' + digit(random));
  }
  // Plausible numbers most of the time, so that most texts are valid.
  if (percent(random) < 70) {
    text[0] = static_cast<char>('1' + digit(random) % 2);
    text[5] = static_cast<char>('0' + digit(random) % 2);
    text[8] = static_cast<char>('0' + digit(random) % 3);
    if (text.size() > 10) text[11] = static_cast<char>('0' + digit(random) % 3);
  }
  // Whole milliseconds now and then, which count as whole seconds.
  if (text.size() > 20 && text[19] == '.' && percent(random) < 30) text.replace(20, 3, "000");
  if (percent(random) < 15) text[static_cast<std::size_t>(digit(random)) % text.size()] = noise[pick_noise(random)];
  return text;
}

TEST_F(FixedFormTest, RandomTextsOfTheForms) {
  std::mt19937 random(1407);
  for (int round = 0; round < 200000; ++round) {
    const std::string text = RandomTextOfTheForms(random, round);
    ExpectSameAsGeneral(text);
    if (HasFailure()) return;
  }
}

// The count the general scanner's parts give through the double steps.
EpochCount GeneralCount(const std::string& text) {
  const DateTimeParts parts = TextToDateTimeInGeneral(text);
  if (!parts.ok) return {false, 0};
  return {true, RoundTiesToEven(EpochSecondsOf(parts))};
}

// Every day from 0001-01-01 to 9999-12-31, at the first and last second of
// the day, at noon and at a second drawn at random: the whole-number count
// is the double steps' count, as rounding to nearest leaves it.
TEST_F(FixedFormTest, WholeSecondsAgreeWithTheDoubleStepsOnEveryDay) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  std::int32_t first = 0;
  std::int32_t last = 0;
  ASSERT_TRUE(DayNumberOf(1, 1, 1, first));
  ASSERT_TRUE(DayNumberOf(9999, 12, 31, last));
  std::mt19937 random(86400);
  std::uniform_int_distribution<std::int32_t> any_second(0, 86399);
  for (std::int32_t day = first; day <= last; ++day) {
    for (const std::int32_t second : {0, 43200, 86399, any_second(random)}) {
      const DateTimeParts parts{true, static_cast<double>(day), DayFractionOf(second * 1000)};
      const std::int64_t doubles = RoundTiesToEven(EpochSecondsOf(parts));
      ASSERT_EQ(WholeEpochSeconds(day, second), doubles) << "day " << day << ", second " << second;
    }
  }
}

// The whole conversion against the general way, bit for bit, in each
// rounding mode: the whole-number count stands in only where the thread
// rounds to nearest (in the others the double steps give other counts).
// A mode set in the SSE control register alone counts as well.
TEST_F(FixedFormTest, ConversionAgreesWithTheGeneralWayInEveryRoundingMode) {
  struct Mode {
    const char* name;
    int mode;
    bool sse_only;
  };
  const Mode modes[] = {{"to nearest", FE_TONEAREST, false}, {"upward", FE_UPWARD, false},
                        {"downward", FE_DOWNWARD, false},    {"toward zero", FE_TOWARDZERO, false},
#if defined(__SSE2__)
                        {"downward, SSE only", FE_DOWNWARD, true}
#endif
  };
  const int saved = std::fegetround();
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::mt19937 random(1408);
#if defined(__SSE2__)
    const unsigned saved_csr = _mm_getcsr();
    if (mode.sse_only) {
      // MXCSR rounding control: 01 is downward.
      _mm_setcsr((saved_csr & ~0x6000u) | 0x2000u);
    } else {
      std::fesetround(mode.mode);
    }
#else
    std::fesetround(mode.mode);
#endif
    int mismatches = 0;
    std::string first_mismatch;
    for (int round = 0; round < 100000; ++round) {
      const std::string text = RandomTextOfTheForms(random, round);
      const EpochCount fast = DateTextToEpochSeconds(text);
      const EpochCount general = GeneralCount(text);
      if (fast.ok != general.ok || fast.seconds != general.seconds) {
        if (mismatches++ == 0) first_mismatch = text;
      }
    }
#if defined(__SSE2__)
    _mm_setcsr(saved_csr);
#endif
    std::fesetround(saved);
    EXPECT_EQ(mismatches, 0) << "first: " << first_mismatch;
  }
}

}  // namespace
}  // namespace sqlglean::NuvTime
