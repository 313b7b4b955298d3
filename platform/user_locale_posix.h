#ifndef SQLGLEAN_PLATFORM_USER_LOCALE_POSIX_H_
#define SQLGLEAN_PLATFORM_USER_LOCALE_POSIX_H_

// Which locale orders the columns on POSIX, and which codeset its texts are
// written in.

#include <string>
#include <string_view>

namespace sqlglean::platform {

struct CollationLocale {
  std::string icu_id;   // ICU's locale id; "" for the root collation
  std::string codeset;  // the codeset of the locale's texts; "" when unknown
};

// The locale a POSIX locale name stands for: "de_DE.ISO-8859-1@euro" is ICU's
// "de_DE" with codeset "ISO-8859-1"; C and POSIX stand for the root
// collation. A name without a codeset takes the one the C library gives the
// locale, when the locale is installed ("de_DE" is ISO-8859-1 under glibc).
CollationLocale CollationLocaleNamed(std::string_view posix_name);

// The user's locale: the first of LC_ALL, LC_COLLATE and LANG that is set and
// not empty, "C" when none is.
CollationLocale UserCollationLocale();

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_USER_LOCALE_POSIX_H_
