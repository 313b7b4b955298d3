// The direct reading of the log's own forms must agree with the general
// scanner on every text: same success, same day, same fraction, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "NuvTime/NuvTime.h"
#include "platform/clock.h"

namespace siebtidy::NuvTime {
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

// Random texts in the three forms, digits anywhere, and some bytes changed.
TEST_F(FixedFormTest, RandomTextsOfTheForms) {
  std::mt19937 random(1407);
  const std::string shapes[] = {"dddd-dd-dd", "dddd-dd-dd dd:dd:dd", "dddd-dd-dd dd:dd:dd.ddd",
                                "dddd-dd-dd dd:dd:dd AM", "dddd-dd-dd dd:dd:dd.ddd pm"};
  const std::string noise = "0123456789 -:.AaPpMm/\t";
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<std::size_t> pick_noise(0, noise.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 200000; ++round) {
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
    if (percent(random) < 15) text[static_cast<std::size_t>(digit(random)) % text.size()] = noise[pick_noise(random)];
    ExpectSameAsGeneral(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace siebtidy::NuvTime
