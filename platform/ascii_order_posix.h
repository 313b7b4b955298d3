#ifndef SQLGLEAN_PLATFORM_ASCII_ORDER_POSIX_H_
#define SQLGLEAN_PLATFORM_ASCII_ORDER_POSIX_H_

// The order CompareStringA gives ASCII under an English locale on Windows,
// which the POSIX column keys reproduce: the ASCII fast keys weigh each
// character by its place here, and the ICU tailoring moves the symbols to
// these places.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sqlglean::platform {

// The printable ASCII order (letters in their lower-case form), after the
// passed-over characters are taken out: first to last.
inline constexpr std::string_view kWindowsAsciiOrder =
    " \t\n\v\f\r!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>0123456789abcdefghijklmnopqrstuvwxyz";

// Characters the word sort passes over (hyphen, apostrophe, most controls):
// they decide only between texts that are otherwise equal.
constexpr bool IsPassedOver(std::uint32_t c) {
  return c == '-' || c == '\'' || c < 9 || (c >= 14 && c < 32) || c == 127;
}

// Weight of a passed-over character among its kind: controls, then the
// apostrophe, then the hyphen. Never 0.
constexpr std::uint8_t PassedOverWeight(std::uint32_t c) {
  if (c == '\'') return 34;
  if (c == '-') return 35;
  return c == 127 ? 33 : static_cast<std::uint8_t>(c + 1);
}

// Each byte's weight in the ASCII fast order: its place in kWindowsAsciiOrder
// plus 1, a capital letter weighing as its small one; 0 for the passed-over
// characters; kNotAscii for bytes above 127.
inline constexpr std::uint8_t kNotAscii = 0xFF;
struct AsciiWeights {
  std::array<std::uint8_t, 256> weight{};
  constexpr AsciiWeights() {
    for (std::size_t c = 128; c < 256; ++c) weight[c] = kNotAscii;
    for (std::size_t i = 0; i < kWindowsAsciiOrder.size(); ++i) {
      const auto c = static_cast<unsigned char>(kWindowsAsciiOrder[i]);
      weight[c] = static_cast<std::uint8_t>(i + 1);
      if (c >= 'a' && c <= 'z') weight[c - 'a' + 'A'] = weight[c];
    }
  }
  std::uint8_t operator[](unsigned char c) const { return weight[c]; }
};
inline constexpr AsciiWeights kAsciiWeights;

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ASCII_ORDER_POSIX_H_
