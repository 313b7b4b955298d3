// Chooses the key builder for a batch, and the part both builders share.

#include "platform/column_keys_posix.h"

#include "platform/ascii_keys_posix.h"
#include "platform/ascii_order_posix.h"
#include "platform/icu_keys_posix.h"
#include "platform/locale_collation_posix.h"

namespace sqlglean::platform {

ColumnKeys KeyColumns(std::span<const std::string_view> columns,
                      const LocaleCollation& collation) {
  ColumnKeys keys;
  keys.ends.reserve(columns.size());
  if (collation.AsciiFastPath() && BuildAsciiKeys(columns, keys)) return keys;
  // A failed ASCII build leaves partial keys behind; clearing both vectors lets ICU build every
  // key of the batch from scratch.
  keys.bytes.clear();
  keys.ends.clear();
  BuildIcuKeys(columns, collation, keys);
  return keys;
}

std::uint64_t PassedOverEntry(std::size_t position, std::uint32_t c) {
  std::uint64_t entry = 0;
  // Digits run from most to least significant, each plus 1 to keep 0x00 out: position 256 gives
  // digits 0,0,1,1, bytes 1,1,2,2.
  for (int shift = 3; shift >= 0; --shift) {
    std::size_t digit = position;
    for (int k = 0; k < shift; ++k) digit /= 255;
    entry = (entry << 8) | (digit % 255 + 1);
  }
  return (entry << 8) | PassedOverWeight(c);
}

void AppendPassedOver(std::string& key, std::size_t position, std::uint32_t c) {
  const std::uint64_t entry = PassedOverEntry(position, c);
  // Five bytes, highest first, so entries compare by position and then by weight.
  for (int shift = 32; shift >= 0; shift -= 8) key.push_back(static_cast<char>(entry >> shift));
}

}  // namespace sqlglean::platform
