// The sort of a batch's keys: the first twelve key bytes as numbers decide
// most comparisons without touching the keys, in an entry of sixteen bytes.

#include "platform/key_sort_posix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace siebtidy::platform {

std::vector<std::size_t> StableOrderOfKeys(const ColumnKeys& keys) {
  // No key is a proper prefix of another (each ends in its last 0x00
  // separator), so zero padding keeps the byte order.
  struct Entry {
    std::uint64_t head;
    std::uint32_t next;
    std::uint32_t index;
  };
  static_assert(sizeof(Entry) == 16);
  auto big_endian = [](const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < count; ++k) value = (value << 8) | bytes[k];
    return value;
  };
  std::vector<Entry> entries(keys.ends.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view key = keys.Key(i);
    unsigned char bytes[12] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes));
    std::uint64_t head;
    std::memcpy(&head, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
    entries[i] = {head, static_cast<std::uint32_t>(big_endian(bytes + 8, 4)),
                  static_cast<std::uint32_t>(i)};
  }
  // Ties go by index: the same result as a stable sort.
  std::sort(entries.begin(), entries.end(), [&keys](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    const int c = keys.Key(a.index).compare(keys.Key(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<std::size_t> order(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) order[k] = entries[k].index;
  return order;
}

}  // namespace siebtidy::platform
