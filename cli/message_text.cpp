/*
 * Makes arbitrary text fit to print in a terminal message, and writes the standard messages for
 * inputs that cannot be opened, read or converted. Escape takes ASCII a byte at a time and
 * anything above through mbrtowc, with one conversion state that is cleared whenever an ASCII byte
 * or an escaped byte is met. EscapeForMessage and QuoteForMessage differ only in whether a single
 * quote is escaped. The report functions pass the input's error text through EscapeForMessage
 * before it reaches standard error.
 */
#include "cli/message_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "io/byte_source.h"

namespace sqlglean::cli {
namespace {

// High nibble first, then low, in uppercase: 0x1B becomes \x1B and 0x7F becomes \x7F.
void AppendHexEscape(unsigned char byte, std::string& out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// Only QuoteForMessage sets `escape_quote`, so a quote inside quoted text cannot close the quotes
// early.
std::string Escape(std::string_view text, bool escape_quote) {
  std::string out;
  // Reserving the input's size covers text with nothing to escape; each escape grows the string
  // beyond that.
  out.reserve(text.size());
  std::mbstate_t state{};
  std::size_t k = 0;
  while (k < text.size()) {
    const char c = text[k];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      // An ASCII byte clears the conversion state, so the next non-ASCII byte is decoded from the
      // initial state.
      state = std::mbstate_t{};
      switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '\'':
          out += escape_quote ? "\\'" : "'";
          break;
        default:
          // The other C0 controls and DEL become hex escapes: ESC, for example, becomes \x1B.
          if (byte < 0x20 || byte == 0x7F) {
            AppendHexEscape(byte, out);
          } else {
            out += c;
          }
      }
      ++k;
      continue;
    }
    // Beyond ASCII the locale decides what is one printable character.
    wchar_t wide = 0;
    // The result is a character's byte count, (size_t)-1 for an invalid sequence, (size_t)-2 for
    // one cut off by the text's end, or 0 for a null character.
    const std::size_t length = std::mbrtowc(&wide, text.data() + k, text.size() - k, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        length == 0 || !std::iswprint(static_cast<wint_t>(wide))) {
      state = std::mbstate_t{};
      // For -1 and -2 the length exceeds what remains, so a single byte is escaped and decoding
      // resumes at the next one. A valid but unprintable character has all its bytes escaped: in a
      // UTF-8 locale, U+0085 gives \xC2\x85.
      const std::size_t bytes =
          length == 0 || length > text.size() - k ? 1 : length;  // a bad byte alone
      for (std::size_t b = 0; b < bytes; ++b) AppendHexEscape(static_cast<unsigned char>(text[k + b]), out);
      k += bytes;
      continue;
    }
    // A printable character keeps its original bytes.
    out.append(text, k, length);
    k += length;
  }
  return out;
}

}  // namespace

std::string EscapeForMessage(std::string_view text) { return Escape(text, false); }

std::string QuoteForMessage(std::string_view text) { return "'" + Escape(text, true) + "'"; }

// The path the io layer takes for standard input is named by its fixed name. Any other path is
// escaped, so control bytes in a file name cannot reach the terminal.
std::string InputName(const std::string& path) {
  return io::IsStandardInput(path) ? std::string(io::kStandardInputName) : EscapeForMessage(path);
}

// Only ENOENT and ENOTDIR, where part of the path does not exist, get the hint. Any other error,
// such as EACCES, yields an empty string, which prints as nothing.
const char* OpenHint(int error) {
  return error == ENOENT || error == ENOTDIR ? " (check the path; '-' reads standard input)" : "";
}

void ReportOpenFailure(const char* prefix, const std::string& name, int error) {
  std::fprintf(stderr, "%scannot read %s: %s%s\n", prefix, name.c_str(), std::strerror(error), OpenHint(error));
}

void ReportInputFailure(const char* prefix, const io::TextInput& input, const std::string& name,
                        const char* after_conversion, const char* after_read) {
  // A conversion failure also names the encoding found at the input's start. Each branch appends
  // its own tail.
  if (input.conversion_failed()) {
    std::fprintf(stderr, "%scannot convert %s from %s: %s%s\n", prefix, name.c_str(),
                 io::EncodingName(input.encoding()), EscapeForMessage(input.error()).c_str(), after_conversion);
  } else {
    std::fprintf(stderr, "%scannot read %s: %s%s\n", prefix, name.c_str(), EscapeForMessage(input.error()).c_str(),
                 after_read);
  }
}

}  // namespace sqlglean::cli
