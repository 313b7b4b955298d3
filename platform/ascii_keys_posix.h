#ifndef SQLGLEAN_PLATFORM_ASCII_KEYS_POSIX_H_
#define SQLGLEAN_PLATFORM_ASCII_KEYS_POSIX_H_

// The ASCII fast keys: one weight byte per character, no ICU. They order
// ASCII texts as the ICU keys do under every locale that leaves ASCII where
// the root collation has it.

#include <span>
#include <string_view>

#include "platform/column_keys_posix.h"

namespace sqlglean::platform {

// Appends the keys of `columns` to the empty `keys`; false, with `keys` in
// an unspecified state, when a column holds a byte above 127.
bool BuildAsciiKeys(std::span<const std::string_view> columns, ColumnKeys& keys);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ASCII_KEYS_POSIX_H_
