#ifndef SQLGLEAN_PLATFORM_COLUMN_KEYS_POSIX_H_
#define SQLGLEAN_PLATFORM_COLUMN_KEYS_POSIX_H_

// POSIX column keys: comparing two keys byte by byte compares the columns.
//
// A key has three parts, each free of 0x00 and ended by 0x00, so comparing
// keys byte by byte compares the parts in turn:
//   1. primary: the text without its passed-over characters (ascii_order_posix.h),
//      in the locale's order with letter case ignored;
//   2. passed-over characters: position and weight of each, so that they
//      decide only between texts that are otherwise equal (coop < co'op <
//      co-op);
//   3. the case-folded text (ICU keys only), so that texts are the same column
//      exactly when they differ in letter case alone.
// Keys of one batch are all built the same way (ASCII fast keys or ICU keys),
// so that they compare with each other.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sqlglean::platform {

class LocaleCollation;

// The keys of one batch of columns.
struct ColumnKeys {
  std::string bytes;               // all keys end to end
  std::vector<std::size_t> ends;   // end of key i in bytes

  std::string_view Key(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes.data() + begin, ends[i] - begin);
  }
  // -1, 0 or 1 as column i sorts before, with or after column j.
  int Compare(std::size_t i, std::size_t j) const {
    const int c = Key(i).compare(Key(j));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
};

// The keys of `columns` under `collation`: ASCII fast keys where the locale
// leaves ASCII where the root collation has it and every column is ASCII,
// ICU keys otherwise. Throws std::bad_alloc when memory (ICU's included)
// runs out.
ColumnKeys KeyColumns(std::span<const std::string_view> columns,
                      const LocaleCollation& collation);

// Part 2's entry for passed-over character `c` at character `position` of
// its text: five bytes, the position in four base-255 digits (each 1..255:
// order-preserving, no 0x00) and the character's weight; here as a number
// whose highest byte is the first.
std::uint64_t PassedOverEntry(std::size_t position, std::uint32_t c);

// Appends that entry to `key`.
void AppendPassedOver(std::string& key, std::size_t position, std::uint32_t c);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_COLUMN_KEYS_POSIX_H_
