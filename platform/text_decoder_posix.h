#ifndef SQLGLEAN_PLATFORM_TEXT_DECODER_POSIX_H_
#define SQLGLEAN_PLATFORM_TEXT_DECODER_POSIX_H_

// Column bytes to characters under a locale's codeset. Bytes below 128 are
// ASCII under every codeset; a character from 128 up is read as UTF-8 (ICU's
// UTF-8 macros) or through ICU's converter for the codeset. A byte that does
// not begin a character of the codeset stands for itself as a private-use
// character, distinct from every real character and from each other.

#include <unicode/ucnv.h>
#include <unicode/umachine.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sqlglean::platform {

// How the texts of one locale are read; decided once per locale.
struct TextEncoding {
  enum class Kind { kAsciiOnly, kUtf8, kConverter };
  Kind kind = Kind::kAsciiOnly;
  std::string converter;  // ICU's converter name, for kConverter

  // "" (unknown) reads ASCII only; any spelling of UTF-8 reads UTF-8; any
  // other name goes to ICU's converter of that name, and when ICU has none,
  // bytes from 128 up do not decode.
  static TextEncoding Named(const std::string& codeset);
};

// The character of an undecodable byte b (128..255) is kUndecodable + b.
inline constexpr UChar32 kUndecodable = 0xF700;

// Reads characters for one batch; not shared between threads.
class TextDecoder {
 public:
  explicit TextDecoder(const TextEncoding& encoding) : encoding_(encoding) {}

  // The character that starts at text[i]; advances i past it. Throws
  // std::bad_alloc when ICU runs out of memory opening the converter.
  UChar32 Next(std::string_view text, std::size_t& i);

 private:
  UConverter* Converter();  // null when ICU has no converter of the name

  const TextEncoding& encoding_;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter_{nullptr, &ucnv_close};
  bool converter_missing_ = false;
};

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_TEXT_DECODER_POSIX_H_
