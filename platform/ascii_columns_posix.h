#ifndef SQLGLEAN_PLATFORM_ASCII_COLUMNS_POSIX_H_
#define SQLGLEAN_PLATFORM_ASCII_COLUMNS_POSIX_H_

// The ASCII fast order without keys: two columns are compared through the
// weight table (ascii_order_posix.h) only as far as they differ, which gives
// what comparing their ASCII fast keys (ascii_keys_posix.h) gives, without
// writing a key byte for every column byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/head_sort_posix.h"

namespace sqlglean::platform {

// What preparing a batch learns of one column: whether it holds a byte above
// 127, and whether a passed-over character (ascii_order_posix.h). Wide loads
// where the column is long enough; the answer is the byte loop's.
struct AsciiColumnClass {
  bool not_ascii;
  bool passed_over;
};
AsciiColumnClass ClassifyAsciiColumn(std::string_view text);

class AsciiColumnOrder {
 public:
  // Takes the batch; false when a column holds a byte above 127, and then
  // the batch needs keys. `columns` must outlive this object.
  bool Prepare(std::span<const std::string_view> columns);

  // -1, 0 or 1 as column i sorts before, with or after column j: the sign
  // that comparing the two columns' ASCII fast keys gives.
  int Compare(std::size_t i, std::size_t j) const;

  // The indices of all columns in column order; equal columns keep their
  // index order. With Repeats::kDrop only the first of equal columns.
  std::vector<std::size_t> StableOrder(Repeats repeats = Repeats::kKeep) const;

 private:
  // A column's head is the first twelve weights of part 1 of its key,
  // zero-padded: they decide most comparisons without touching the text.
  // Heads are made where they are needed, not kept.
  static constexpr std::size_t kHeadWeights = 12;
  Head HeadAt(std::size_t i, std::size_t depth) const;

  // Compares two columns whose heads are equal.
  int CompareBeyondHeads(std::size_t i, std::size_t j) const;

  std::span<const std::string_view> columns_;
  std::vector<std::uint8_t> plain_;  // by column: 1 when it has no passed-over character
};

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ASCII_COLUMNS_POSIX_H_
