#ifndef SQLGLEAN_IO_UTF16_CONVERTER_H_
#define SQLGLEAN_IO_UTF16_CONVERTER_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "io/byte_order_mark.h"

namespace sqlglean::io {

// Converts UTF-16 (or UTF-32) text, fed piece by piece, into the locale's
// encoding with ICU's converters. A character the locale's encoding cannot
// hold, or bytes that are not UTF-16 (UTF-32), stop the conversion: nothing
// is replaced or dropped.
class Utf16Converter {
 public:
  // `from` is one of the UTF-16 and UTF-32 marks; `codeset` names the
  // target encoding (nl_langinfo(CODESET)). Check ok().
  Utf16Converter(InputEncoding from, const std::string& codeset);
  ~Utf16Converter();
  Utf16Converter(const Utf16Converter&) = delete;
  Utf16Converter& operator=(const Utf16Converter&) = delete;

  // False when the target encoding is unknown (see error()).
  bool ok() const { return error_.empty(); }

  // Appends the conversion of `bytes` to `out`. A character cut by the end
  // of `bytes` is finished by the next call; `at_end` says no bytes follow.
  // False when the conversion stopped: error() says why and where.
  bool Convert(std::string_view bytes, bool at_end, std::string& out);

  // Back to the start of a text, as after construction.
  void Reset();

  const std::string& error() const { return error_; }

 private:
  void DescribeFailure(UErrorCode status);

  UConverter* from_ = nullptr;
  UConverter* to_ = nullptr;
  InputEncoding from_encoding_;
  std::string codeset_;
  std::array<UChar, 1024> pivot_{};
  UChar* pivot_source_ = pivot_.data();
  UChar* pivot_target_ = pivot_.data();
  bool reset_ = true;
  std::size_t lines_ = 0;      // line ends written so far, for messages
  bool after_cr_ = false;
  std::string error_;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_UTF16_CONVERTER_H_
