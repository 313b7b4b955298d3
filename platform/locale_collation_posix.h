#ifndef SQLGLEAN_PLATFORM_LOCALE_COLLATION_POSIX_H_
#define SQLGLEAN_PLATFORM_LOCALE_COLLATION_POSIX_H_

// One locale's column collation on POSIX: the ICU collator, tailored so that
// printable ASCII sorts as CompareStringA sorts it under an English locale,
// and whether the ASCII fast keys may stand in for it.

#include <unicode/ucol.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/text_decoder_posix.h"
#include "platform/user_locale_posix.h"

namespace sqlglean::platform {

class LocaleCollation {
 public:
  // Decides at once whether the ASCII fast path holds under the locale;
  // builds the collator at the first call of Tailored(). Throws
  // std::bad_alloc when memory (ICU's included) runs out.
  explicit LocaleCollation(const CollationLocale& locale);
  ~LocaleCollation();
  LocaleCollation(const LocaleCollation&) = delete;
  LocaleCollation& operator=(const LocaleCollation&) = delete;

  // True when the locale's collation leaves every ASCII character, and every
  // string of them, where the root collation has it: then ASCII texts sort
  // by the ASCII fast keys exactly as by the collator. A locale that tailors
  // an ASCII letter (Turkish I), an ASCII contraction (Danish AA, Czech CH)
  // or moves the groups ASCII belongs to takes the collator for every text.
  bool AsciiFastPath() const { return ascii_fast_path_; }

  // The tailored collator, shared and only read: callers clone it. Built on
  // the first call, safely from any thread; null when ICU has no collation
  // data at all. Throws std::bad_alloc when ICU runs out of memory, and the
  // next call tries again.
  const UCollator* Tailored() const;

  // How the locale's texts are read.
  const TextEncoding& Encoding() const { return encoding_; }

  // The case folding of the locale's letters (U_FOLD_CASE_DEFAULT, or the
  // Turkic folding of I and dotless i for Turkish and Azerbaijani).
  std::uint32_t FoldOptions() const { return fold_options_; }

 private:
  std::string icu_id_;
  TextEncoding encoding_;
  std::uint32_t fold_options_;
  bool ascii_fast_path_;

  mutable std::mutex build_mutex_;
  mutable std::atomic<bool> built_{false};
  mutable std::unique_ptr<UCollator, decltype(&ucol_close)> tailored_{nullptr, &ucol_close};
};

// The collation of the user's locale (UserCollationLocale), made at the
// first call and kept for the life of the process.
const LocaleCollation& UserLocaleCollation();

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_LOCALE_COLLATION_POSIX_H_
