#ifndef SQLGLEAN_IO_BYTE_ORDER_MARK_H_
#define SQLGLEAN_IO_BYTE_ORDER_MARK_H_

#include <cstddef>
#include <string_view>

namespace sqlglean::io {

// What the first bytes of an input say about its encoding.
enum class InputEncoding {
  kUndecided,  // too few bytes yet: they could still begin a mark
  kLocale,     // no mark: the bytes are taken as they are
  kUtf8,       // a UTF-8 mark, dropped; the rest is taken as it is
  kUtf16Le,    // converted to the locale's encoding
  kUtf16Be,
  kUtf32Le,    // converted as UTF-16 is
  kUtf32Be,
};

// True for the marks whose text is converted (UTF-16 and UTF-32).
bool IsConverted(InputEncoding encoding);

struct ByteOrderMark {
  InputEncoding encoding;
  std::size_t size;  // bytes of the mark
};

// Reads the mark at the start of `head`, the first bytes of an input. With
// `at_end` false, a head that could still grow into a mark is kUndecided.
ByteOrderMark DetectByteOrderMark(std::string_view head, bool at_end);

// "UTF-16LE" and so on, as ICU and messages name them.
const char* EncodingName(InputEncoding encoding);

// What the first byte above 0x7F in a text says of it: the sign that text
// without a mark is UTF-8, the first multi-byte character being one.
enum class Utf8Sign {
  kNone,      // no such byte: plain ASCII
  kUtf8,      // it begins a well-formed UTF-8 character of 2 to 4 bytes
  kNotUtf8,   // it does not
  kCutShort,  // the text ends within what may still be one
};

struct Utf8Look {
  Utf8Sign sign;
  std::size_t at;  // where that byte is (the text's size for kNone)
};

// Looks at `text` for its first byte above 0x7F. With `at_end`, a character
// cut short by the text's end is kNotUtf8.
Utf8Look LookForUtf8(std::string_view text, bool at_end);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_BYTE_ORDER_MARK_H_
