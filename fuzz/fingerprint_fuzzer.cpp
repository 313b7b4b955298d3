// Fuzz target: a statement's fingerprint, first table and anonymized text
// (statements/fingerprint.h, statements/anonymize.h), on any bytes: cut off
// in a quote or a comment, with line ends of any kind, bytes of 128 and
// above.
//
// Checked for every input:
//  - the anonymized text is exactly what a plain byte-by-byte model makes of
//    it: every literal one ?, every comment but a hint /* ? */ or -- ?, every
//    other byte as it was; so nothing of a literal's content or length stays;
//  - anonymizing the anonymized text changes nothing;
//  - the fingerprint is its own fingerprint, and the anonymized text has the
//    same fingerprint and first table as the text itself;
//  - the first table stands in the text (letter case aside);
//  - a bind value anonymized is ?.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "statements/anonymize.h"
#include "statements/fingerprint.h"

namespace {

bool NameByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == '$' ||
         b == '#' || b >= 0x80;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

// The model: one pass over the bytes, each literal, comment, quoted name,
// name and bind placeholder taken whole.
std::string ModelAnonymized(std::string_view s) {
  const std::size_t n = s.size();
  auto byte = [&](std::size_t k) { return k < n ? s[k] : '\0'; };
  // The end of a '...' literal opening at `k`, '' standing for a quote.
  auto string_end = [&](std::size_t k) {
    for (++k; k < n; ++k) {
      if (s[k] != '\'') continue;
      if (byte(k + 1) != '\'') return k + 1;
      ++k;
    }
    return n;
  };
  std::string out;
  for (std::size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '-' && byte(i + 1) == '-') {
      out += "-- ?";
      while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
    } else if (c == '/' && byte(i + 1) == '*') {
      const std::size_t close = s.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? n : close + 2;
      out += byte(i + 2) == '+' ? std::string(s.substr(i, end - i)) : "/* ? */";
      i = end;
    } else if (c == '"') {
      const std::size_t close = s.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? n : close + 1;
      out += s.substr(i, end - i);
      i = end;
    } else if (c == '\'') {
      out += '?';
      i = string_end(i);
    } else if (Digit(c) || (c == '.' && Digit(byte(i + 1)) && !(i > 0 && NameByte(s[i - 1])))) {
      out += '?';
      while (Digit(byte(i))) ++i;
      if (byte(i) == '.' && byte(i + 1) != '.') {
        ++i;
        while (Digit(byte(i))) ++i;
      }
      if (byte(i) == 'e' || byte(i) == 'E') {
        const std::size_t sign = byte(i + 1) == '+' || byte(i + 1) == '-' ? 1 : 0;
        if (Digit(byte(i + 1 + sign))) {
          i += 1 + sign;
          while (Digit(byte(i))) ++i;
        }
      }
      const char suffix = byte(i);
      if ((suffix == 'f' || suffix == 'F' || suffix == 'd' || suffix == 'D') && !NameByte(byte(i + 1))) ++i;
    } else if (NameByte(c)) {
      std::size_t end = i;
      while (end < n && NameByte(s[end])) ++end;
      const std::string word = Upper(s.substr(i, end - i));
      if (byte(end) == '\'' && (word == "Q" || word == "NQ")) {
        out += '?';
        // q'<open>...<close>': brackets close with their partner.
        if (end + 1 >= n) {
          i = n;
          continue;
        }
        const std::string_view opens = "[{(<", closes = "]})>";
        const char open = s[end + 1];
        const std::size_t bracket = opens.find(open);
        const char close = bracket == std::string_view::npos ? open : closes[bracket];
        i = n;
        for (std::size_t k = end + 2; k + 1 < n; ++k) {
          if (s[k] == close && s[k + 1] == '\'') {
            i = k + 2;
            break;
          }
        }
      } else if (byte(end) == '\'' && (word == "N" || word == "X")) {
        out += '?';
        i = string_end(end);
      } else {
        out += s.substr(i, end - i);
        i = end;
      }
    } else if (c == ':' && NameByte(byte(i + 1))) {
      std::size_t end = i + 1;
      while (end < n && NameByte(s[end])) ++end;
      out += s.substr(i, end - i);
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace sqlglean::statements;
  const std::string_view sql(reinterpret_cast<const char*>(bytes), size);

  const std::string anonymized = AnonymizeSql(sql);
  FUZZ_CHECK(anonymized == ModelAnonymized(sql));
  FUZZ_CHECK(AnonymizeSql(anonymized) == anonymized);

  const std::string fingerprint = Fingerprint(sql);
  FUZZ_CHECK(Fingerprint(fingerprint) == fingerprint);
  FUZZ_CHECK(Fingerprint(anonymized) == fingerprint);

  const std::string table = FirstTable(sql);
  FUZZ_CHECK(Upper(sql).find(Upper(table)) != std::string::npos);
  FUZZ_CHECK(FirstTable(anonymized) == table);

  FUZZ_CHECK(AnonymizeValue(sql) == "?");
  return 0;
}
