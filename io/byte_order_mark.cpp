/*
 * Works out what the first bytes of an input say about its encoding. DetectByteOrderMark checks
 * them against a table of marks and can ask for more bytes. IsConverted and EncodingName describe
 * what it finds. LookForUtf8 judges text without a mark by its first byte above 0x7F.
 */
#include "io/byte_order_mark.h"

namespace sqlglean::io {
namespace {

struct KnownMark {
  std::string_view bytes;
  InputEncoding encoding;
};

constexpr KnownMark kMarks[] = {
    {"\xEF\xBB\xBF", InputEncoding::kUtf8},
    // UTF-32LE first: its mark begins with UTF-16LE's.
    {std::string_view("\xFF\xFE\0\0", 4), InputEncoding::kUtf32Le},
    {std::string_view("\0\0\xFE\xFF", 4), InputEncoding::kUtf32Be},
    {"\xFF\xFE", InputEncoding::kUtf16Le},
    {"\xFE\xFF", InputEncoding::kUtf16Be},
};

}  // namespace

// The marks are tried in table order, and the first one the head starts with wins. Example: the
// two UTF-16LE mark bytes followed by a letter match neither UTF-32 mark, so the result is
// kUtf16Le of size 2. An empty head could still become any mark, so it is kUndecided until at_end,
// and then kLocale.
ByteOrderMark DetectByteOrderMark(std::string_view head, bool at_end) {
  for (const KnownMark& mark : kMarks) {
    if (head.starts_with(mark.bytes)) return {mark.encoding, mark.bytes.size()};
    if (!at_end && mark.bytes.starts_with(head)) return {InputEncoding::kUndecided, 0};
  }
  return {InputEncoding::kLocale, 0};
}

bool IsConverted(InputEncoding encoding) {
  return encoding == InputEncoding::kUtf16Le || encoding == InputEncoding::kUtf16Be ||
         encoding == InputEncoding::kUtf32Le || encoding == InputEncoding::kUtf32Be;
}

const char* EncodingName(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::kUtf8:
      return "UTF-8";
    case InputEncoding::kUtf16Le:
      return "UTF-16LE";
    case InputEncoding::kUtf16Be:
      return "UTF-16BE";
    case InputEncoding::kUtf32Le:
      return "UTF-32LE";
    case InputEncoding::kUtf32Be:
      return "UTF-32BE";
    case InputEncoding::kUndecided:
    case InputEncoding::kLocale:
      break;
  }
  return "the locale's encoding";
}

// Skips the ASCII bytes, then checks only the first multi-byte sequence, using the range the lead
// byte allows for its second byte. Example: after lead 0xE0, the second byte must be 0xA0..0xBF,
// so 0xE0 0x80 is kNotUtf8 at that offset. A 0xE0 alone at the end of a text that may still grow
// is kCutShort.
Utf8Look LookForUtf8(std::string_view text, bool at_end) {
  std::size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  if (at == text.size()) return {Utf8Sign::kNone, at};
  // The well-formed sequences as Unicode lists them: the lead byte tells the
  // length and the range of the second byte; later bytes are 80..BF.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {Utf8Sign::kNotUtf8, at};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k == text.size()) return {at_end ? Utf8Sign::kNotUtf8 : Utf8Sign::kCutShort, at};
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {Utf8Sign::kNotUtf8, at};
  }
  return {Utf8Sign::kUtf8, at};
}

}  // namespace sqlglean::io
