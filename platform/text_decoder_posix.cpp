#include "platform/text_decoder_posix.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "platform/icu_status_posix.h"

namespace sqlglean::platform {

TextEncoding TextEncoding::Named(const std::string& codeset) {
  TextEncoding encoding;
  if (codeset.empty()) return encoding;
  // ICU's comparison of converter names ignores case and punctuation:
  // "UTF-8", "utf8" and "UTF_8" are one name.
  if (ucnv_compareNames(codeset.c_str(), "UTF-8") == 0) {
    encoding.kind = Kind::kUtf8;
  } else {
    encoding.kind = Kind::kConverter;
    encoding.converter = codeset;
  }
  return encoding;
}

UConverter* TextDecoder::Converter() {
  if (converter_ != nullptr || converter_missing_) return converter_.get();
  UErrorCode status = U_ZERO_ERROR;
  converter_.reset(ucnv_open(encoding_.converter.c_str(), &status));
  ThrowIfOutOfMemory(status);
  if (U_SUCCESS(status)) {
    // Report bytes that do not decode instead of substituting a character,
    // so that they keep standing for themselves.
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  }
  if (U_FAILURE(status)) {
    converter_.reset();
    converter_missing_ = true;
  }
  return converter_.get();
}

UChar32 TextDecoder::Next(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t start = i;
  switch (encoding_.kind) {
    case TextEncoding::Kind::kUtf8: {
      UChar32 c;
      U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, text.size(), c);
      if (c >= 0) return c;
      break;
    }
    case TextEncoding::Kind::kConverter:
      if (UConverter* converter = Converter()) {
        const char* source = text.data() + start;
        UErrorCode status = U_ZERO_ERROR;
        const UChar32 c = ucnv_getNextUChar(converter, &source, text.data() + text.size(), &status);
        if (U_SUCCESS(status)) {
          i = static_cast<std::size_t>(source - text.data());
          return c;
        }
        ucnv_resetToUnicode(converter);
      }
      break;
    case TextEncoding::Kind::kAsciiOnly:
      break;
  }
  i = start + 1;  // only the first byte is taken: the next may begin a character
  return kUndecodable + b0;
}

}  // namespace sqlglean::platform
