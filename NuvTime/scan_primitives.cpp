// The scanner's smallest steps: blanks, one character, a mark, a number.

#include "NuvTime/NuvTime.h"
#include "platform/mark_compare.h"

namespace sqlglean::NuvTime {
namespace {

// '0' to '9' only: no locale digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SkipBlanks(std::string_view text, std::size_t& pos) noexcept {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

bool TakeChar(std::string_view text, std::size_t& pos, char c) noexcept {
  SkipBlanks(text, pos);
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool TakeMark(std::string_view text, std::size_t& pos, std::string_view mark) noexcept {
  if (mark.empty()) return false;
  SkipBlanks(text, pos);
  // substr cuts the piece short at the end; SameMark then sees the lengths
  // differ.
  const std::string_view piece = text.substr(pos, mark.size());
  if (!platform::SameMark(mark, piece)) return false;
  pos += mark.size();
  return true;
}

NumberRead TakeNumber(std::string_view text, std::size_t& pos) noexcept {
  SkipBlanks(text, pos);
  std::uint16_t value = 0;
  // Eight bits, like the count it stands for: past 255 digits (all but the
  // last few leading zeros) it wraps.
  std::uint8_t digit_count = 0;
  std::size_t at = pos;
  // Stopping at 1000 keeps the value within 9999.
  while (at < text.size() && value < 1000 && IsDigit(text[at])) {
    value = static_cast<std::uint16_t>(value * 10 + (text[at] - '0'));
    ++digit_count;
    ++at;
  }
  if (at == pos) return {false, 0, 0};
  pos = at;
  return {true, value, digit_count};
}

}  // namespace sqlglean::NuvTime
