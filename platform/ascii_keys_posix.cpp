// The ASCII fast keys. Part 1 is one weight byte per character, and part 3
// adds nothing, as the weights of ASCII characters never tie except for the
// two cases of a letter.

#include "platform/ascii_keys_posix.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ascii_order_posix.h"

namespace sqlglean::platform {

bool BuildAsciiKeys(std::span<const std::string_view> columns, ColumnKeys& keys) {
  // The buffer is sized once for the whole batch and written through a
  // pointer; `remaining` is the room still needed by the texts not yet keyed.
  std::size_t remaining = 0;
  for (std::string_view column : columns) remaining += column.size() + 2;
  keys.bytes.resize(remaining);
  std::size_t at = 0;
  std::string passed;
  for (std::string_view text : columns) {
    remaining -= text.size() + 2;
    char* out = keys.bytes.data() + at;
    std::uint8_t seen = 0xFF;  // AND of all weights: 0 if any passed over
    std::uint8_t high = 0;     // OR of all bytes: bit 7 if any is not ASCII
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      const std::uint8_t w = kAsciiWeights[c];
      *out = static_cast<char>(w);
      out += w != 0;  // no branch: passed-over characters are rare
      seen &= w == 0 ? 0 : 0xFF;
      high |= c;
    }
    if ((high & 0x80) != 0) return false;
    *out++ = '\0';
    if (seen == 0) {
      passed.clear();
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kAsciiWeights[c] == 0) AppendPassedOver(passed, i, c);
      }
      // The passed-over part needs more room than the text had: grow the
      // buffer by the difference only, never by what the rest still needs.
      at = static_cast<std::size_t>(out - keys.bytes.data());
      const std::size_t needed = at + passed.size() + 1 + remaining;
      if (needed > keys.bytes.size()) keys.bytes.resize(needed);
      out = keys.bytes.data() + at;
      std::memcpy(out, passed.data(), passed.size());
      out += passed.size();
    }
    *out++ = '\0';
    at = static_cast<std::size_t>(out - keys.bytes.data());
    keys.ends.push_back(at);
  }
  keys.bytes.resize(at);
  return true;
}

}  // namespace sqlglean::platform
