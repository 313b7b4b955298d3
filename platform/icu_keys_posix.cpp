// Part 1 is ICU's sort key at secondary strength (case ignored) of the text
// without its passed-over characters; part 3 is the text case-folded under
// the locale, in UTF-8.

#include "platform/icu_keys_posix.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/ascii_order_posix.h"
#include "platform/icu_status_posix.h"
#include "platform/text_decoder_posix.h"

namespace sqlglean::platform {
namespace {

class IcuKeyBuilder {
 public:
  explicit IcuKeyBuilder(const LocaleCollation& collation)
      : decoder_(collation.Encoding()), fold_options_(collation.FoldOptions()) {
    UErrorCode status = U_ZERO_ERROR;
    // A private clone per batch: collators are not shared between threads.
    if (const UCollator* shared = collation.Tailored()) collator_.reset(ucol_clone(shared, &status));
    ThrowIfOutOfMemory(status);
    if (U_FAILURE(status)) collator_.reset();
  }

  void Append(std::string_view text, std::string& key) {
    units_.clear();
    passed_.clear();
    folded_.clear();
    std::size_t position = 0;
    for (std::size_t i = 0; i < text.size(); ++position) {
      const UChar32 c = decoder_.Next(text, i);
      AppendFolded(folded_, c);
      if (IsPassedOver(static_cast<std::uint32_t>(c))) {
        AppendPassedOver(passed_, position, static_cast<std::uint32_t>(c));
      } else {
        AppendUnits(c);
      }
    }
    AppendPrimary(key);
    key.push_back('\0');
    key += passed_;
    key.push_back('\0');
    key += folded_;
    key.push_back('\0');
  }

 private:
  void AppendUnits(UChar32 c) {
    char16_t units[2];
    std::size_t n = 0;
    U16_APPEND_UNSAFE(units, n, c);
    units_.append(units, n);
  }

  // UTF-8 of the folded character, with 0x00 and 0x01 escaped as 0x01 0x01
  // and 0x01 0x02: no 0x00 in the part, order kept.
  void AppendFolded(std::string& key, UChar32 c) const {
    // A folded character is a scalar value, which always encodes.
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, u_foldCase(c, fold_options_));
    for (std::size_t k = 0; k < n; ++k) {
      if (bytes[k] <= 1) {
        key.push_back('\x01');
        key.push_back(static_cast<char>(bytes[k] + 1));
      } else {
        key.push_back(static_cast<char>(bytes[k]));
      }
    }
  }

  void AppendPrimary(std::string& key) {
    if (collator_ == nullptr) {  // no ICU data: code point order still works
      for (std::size_t i = 0; i < units_.size();) {
        UChar32 c;
        U16_NEXT_UNSAFE(units_.data(), i, c);
        AppendFolded(key, c);
      }
      return;
    }
    const auto* units = reinterpret_cast<const UChar*>(units_.data());
    const auto length = static_cast<int32_t>(units_.size());
    const std::size_t start = key.size();
    key.resize(start + 64 + units_.size() * 4);
    int32_t needed = ucol_getSortKey(collator_.get(), units, length,
                                     reinterpret_cast<uint8_t*>(key.data() + start),
                                     static_cast<int32_t>(key.size() - start));
    if (static_cast<std::size_t>(needed) > key.size() - start) {
      key.resize(start + static_cast<std::size_t>(needed));
      needed = ucol_getSortKey(collator_.get(), units, length,
                               reinterpret_cast<uint8_t*>(key.data() + start), needed);
    }
    // A key holds at least its NUL; none means ICU ran out of memory.
    if (needed <= 0) throw std::bad_alloc();
    key.resize(start + static_cast<std::size_t>(needed - 1));  // drop ICU's NUL
  }

  TextDecoder decoder_;
  const std::uint32_t fold_options_;
  std::unique_ptr<UCollator, decltype(&ucol_close)> collator_{nullptr, &ucol_close};
  std::u16string units_;
  std::string passed_;
  std::string folded_;
};

}  // namespace

void BuildIcuKeys(std::span<const std::string_view> columns, const LocaleCollation& collation,
                  ColumnKeys& keys) {
  std::size_t total = 0;
  for (std::string_view column : columns) total += column.size() + 2;
  keys.bytes.reserve(total * 3);
  IcuKeyBuilder builder(collation);
  for (std::string_view column : columns) {
    builder.Append(column, keys.bytes);
    keys.ends.push_back(keys.bytes.size());
  }
}

}  // namespace sqlglean::platform
