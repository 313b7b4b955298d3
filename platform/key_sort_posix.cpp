// The sort of a batch's keys: the first twelve key bytes as numbers decide
// most comparisons without touching the keys (head_sort_posix.h).

#include "platform/key_sort_posix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>


namespace sqlglean::platform {

std::vector<std::size_t> StableOrderOfKeys(const ColumnKeys& keys, Repeats repeats) {
  // No key is a proper prefix of another (each ends in its last 0x00
  // separator), so zero padding keeps the byte order.
  auto head_at = [&keys](std::size_t i, std::size_t depth) {
    const std::string_view key = keys.Key(i);
    const std::size_t offset = std::min(depth * 12, key.size());
    unsigned char bytes[12] = {};
    std::memcpy(bytes, key.data() + offset, std::min<std::size_t>(key.size() - offset, sizeof bytes));
    std::uint64_t first = 0;
    for (std::size_t k = 0; k < 8; ++k) first = (first << 8) | bytes[k];
    std::uint32_t next = 0;
    for (std::size_t k = 8; k < 12; ++k) next = (next << 8) | bytes[k];
    return Head{first, next, key.size() <= offset + sizeof bytes};
  };
  return OrderByHeads(
      keys.ends.size(), head_at, [&keys](std::size_t i, std::size_t j) { return keys.Compare(i, j); },
      repeats);
}

}  // namespace sqlglean::platform
