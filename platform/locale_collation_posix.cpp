#include "platform/locale_collation_posix.h"

#include <unicode/uloc.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <string_view>
#include <vector>

#include "platform/ascii_order_posix.h"
#include "platform/icu_status_posix.h"

namespace sqlglean::platform {
namespace {

using CollatorPtr = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// Resets the ASCII symbols to sort right after the space, in Windows' order.
std::u16string AsciiTailoring() {
  std::u16string rules = u"&' '";
  for (std::size_t i = 1; i < kWindowsAsciiOrder.size(); ++i) {
    const char c = kWindowsAsciiOrder[i];
    if (c == '0') break;  // digits and letters keep ICU's own order
    rules += u"<'";       // quoted: every symbol stands for itself
    rules.push_back(static_cast<char16_t>(c));
    rules.push_back(u'\'');
  }
  return rules;
}

// The locale's own rules with the ASCII tailoring after them, compared at
// secondary strength (case ignored) with nothing ignorable; null when the
// rules do not parse.
CollatorPtr OpenTailored(const char* icu_id) {
  UErrorCode status = U_ZERO_ERROR;
  // Closed however this function is left: copying its rules may throw.
  const CollatorPtr base(ucol_open(icu_id, &status), &ucol_close);
  ThrowIfOutOfMemory(status);
  std::u16string rules;
  if (U_SUCCESS(status)) {
    int32_t length = 0;
    const UChar* own = ucol_getRules(base.get(), &length);
    rules.assign(reinterpret_cast<const char16_t*>(own), static_cast<std::size_t>(length));
  }
  rules += AsciiTailoring();
  status = U_ZERO_ERROR;
  UParseError parse_error;
  CollatorPtr collator(ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                      static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                                      UCOL_SECONDARY, &parse_error, &status),
                       &ucol_close);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return CollatorPtr(nullptr, &ucol_close);
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  ucol_setAttribute(collator.get(), UCOL_CASE_LEVEL, UCOL_OFF, &status);
  ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
  ThrowIfOutOfMemory(status);
  return collator;
}

bool IsAsciiOnly(std::u16string_view text) {
  for (char16_t u : text) {
    if (u >= 0x80) return false;
  }
  return true;
}

// Whether the locale's collation gives ASCII the root collation's weights.
// ICU lists what a tailoring changes (single characters and contractions);
// script reordering is not among them, and moves ASCII only when it names
// one of the groups before the scripts (space, punctuation, symbols,
// currency, digits): named scripts, Latin too, all stay behind those groups.
// The attributes a locale sets (alternate, case level, numeric, strength)
// are overridden in OpenTailored; French accents ([backwards 2]) do not
// touch ASCII, whose secondary weights are all alike.
bool LeavesAsciiInPlace(const std::string& icu_id) {
  if (icu_id.empty()) return true;  // the root collation itself
  UErrorCode status = U_ZERO_ERROR;
  const CollatorPtr base(ucol_open(icu_id.c_str(), &status), &ucol_close);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return true;  // the tailored collator falls back to root too

  const std::unique_ptr<USet, decltype(&uset_close)> tailored(
      ucol_getTailoredSet(base.get(), &status), &uset_close);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return false;  // cannot tell: the collator is never wrong
  std::u16string text(16, u'\0');
  const int32_t items = uset_getItemCount(tailored.get());
  for (int32_t k = 0; k < items; ++k) {
    UChar32 first = 0;
    UChar32 last = 0;
    status = U_ZERO_ERROR;
    int32_t length = uset_getItem(tailored.get(), k, &first, &last,
                                  reinterpret_cast<UChar*>(text.data()),
                                  static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length));
      status = U_ZERO_ERROR;
      length = uset_getItem(tailored.get(), k, &first, &last, reinterpret_cast<UChar*>(text.data()),
                            static_cast<int32_t>(text.size()), &status);
    }
    ThrowIfOutOfMemory(status);
    if (U_FAILURE(status)) return false;
    if (length == 0 ? first < 0x80
                    : IsAsciiOnly(std::u16string_view(text).substr(0, static_cast<std::size_t>(length)))) {
      return false;
    }
  }

  status = U_ZERO_ERROR;
  const int32_t count = ucol_getReorderCodes(base.get(), nullptr, 0, &status);
  if (count <= 0) return true;
  std::vector<int32_t> codes(static_cast<std::size_t>(count));
  status = U_ZERO_ERROR;
  ucol_getReorderCodes(base.get(), codes.data(), count, &status);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return false;
  for (int32_t code : codes) {
    if (code >= UCOL_REORDER_CODE_FIRST) return false;  // space, punctuation, ..., digits
  }
  return true;
}

// ICU makes the case mappings of these languages Turkic: I folds to dotless
// i, and dotted capital I to i.
std::uint32_t FoldOptionsOf(const std::string& icu_id) {
  if (icu_id.empty()) return U_FOLD_CASE_DEFAULT;
  char language[ULOC_LANG_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(icu_id.c_str(), language, ULOC_LANG_CAPACITY, &status);
  ThrowIfOutOfMemory(status);
  const std::string_view name = U_SUCCESS(status) ? language : "";
  return name == "tr" || name == "az" ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
}

}  // namespace

LocaleCollation::LocaleCollation(const CollationLocale& locale)
    : icu_id_(locale.icu_id),
      encoding_(TextEncoding::Named(locale.codeset)),
      fold_options_(FoldOptionsOf(locale.icu_id)),
      ascii_fast_path_(LeavesAsciiInPlace(locale.icu_id)) {}

LocaleCollation::~LocaleCollation() = default;

const UCollator* LocaleCollation::Tailored() const {
  if (!built_.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(build_mutex_);
    if (!built_.load(std::memory_order_relaxed)) {
      // A throw leaves built_ false: the next batch tries again.
      CollatorPtr collator = OpenTailored(icu_id_.c_str());
      if (collator == nullptr) collator = OpenTailored("");
      tailored_ = std::move(collator);
      built_.store(true, std::memory_order_release);
    }
  }
  return tailored_.get();
}

const LocaleCollation& UserLocaleCollation() {
  // Never destroyed: a thread of the host may still sort while the process
  // ends. A throw leaves it unmade, and the next call makes it.
  static const LocaleCollation& collation = *new LocaleCollation(UserCollationLocale());
  return collation;
}

}  // namespace sqlglean::platform
