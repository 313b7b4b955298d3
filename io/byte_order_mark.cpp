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

}  // namespace sqlglean::io
