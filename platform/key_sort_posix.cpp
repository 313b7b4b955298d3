// The sort of a batch's keys: the first twelve key bytes as numbers decide
// most comparisons without touching the keys (head_sort_posix.h).

#include "platform/key_sort_posix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>


namespace siebtidy::platform {

std::vector<std::size_t> StableOrderOfKeys(const ColumnKeys& keys, Repeats repeats) {
  // No key is a proper prefix of another (each ends in its last 0x00
  // separator), so zero padding keeps the byte order.
  auto big_endian = [](const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < count; ++k) value = (value << 8) | bytes[k];
    return value;
  };
  std::vector<HeadEntry> entries(keys.ends.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view key = keys.Key(i);
    unsigned char bytes[12] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes));
    entries[i] = HeadEntry::Of(big_endian(bytes, 8), static_cast<std::uint32_t>(big_endian(bytes + 8, 4)), i);
  }
  return OrderByHeads(
      std::span<const HeadEntry>(entries), [&keys](std::size_t i, std::size_t j) { return keys.Compare(i, j); },
      repeats);
}

}  // namespace siebtidy::platform
