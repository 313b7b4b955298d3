#ifndef SQLGLEAN_PLATFORM_ICU_KEYS_POSIX_H_
#define SQLGLEAN_PLATFORM_ICU_KEYS_POSIX_H_

// Column keys through a locale's ICU collator: any text, any locale.

#include <span>
#include <string_view>

#include "platform/column_keys_posix.h"
#include "platform/locale_collation_posix.h"

namespace sqlglean::platform {

// Appends the keys of `columns` under `collation` to the empty `keys`.
// Throws std::bad_alloc when memory (ICU's included) runs out.
void BuildIcuKeys(std::span<const std::string_view> columns, const LocaleCollation& collation,
                  ColumnKeys& keys);

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_ICU_KEYS_POSIX_H_
