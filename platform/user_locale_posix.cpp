#include "platform/user_locale_posix.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace sqlglean::platform {
namespace {

// The codeset the C library gives an installed locale ("" when it does not
// know the locale). newlocale, unlike setlocale, leaves the process's own
// locale alone and is safe on any thread.
std::string InstalledCodeset(const std::string& posix_name) {
  const locale_t installed = newlocale(LC_CTYPE_MASK, posix_name.c_str(), locale_t{});
  if (installed == locale_t{}) return "";
  std::string codeset = nl_langinfo_l(CODESET, installed);
  freelocale(installed);
  return codeset;
}

}  // namespace

CollationLocale CollationLocaleNamed(std::string_view posix_name) {
  // language[_territory][.codeset][@modifier]
  const std::string_view modifier_free = posix_name.substr(0, posix_name.find('@'));
  const std::size_t dot = modifier_free.find('.');
  const std::string_view language = modifier_free.substr(0, dot);
  CollationLocale locale;
  const bool root = language.empty() || language == "C" || language == "POSIX";
  if (!root) locale.icu_id = language;
  if (dot != std::string_view::npos) {
    locale.codeset = modifier_free.substr(dot + 1);
  } else if (!root) {
    locale.codeset = InstalledCodeset(std::string(posix_name));
  }
  return locale;
}

CollationLocale UserCollationLocale() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return CollationLocaleNamed(value);
  }
  return CollationLocaleNamed("C");
}

}  // namespace sqlglean::platform
