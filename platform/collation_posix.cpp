// POSIX column comparison: ICU sort keys, tailored so that printable ASCII
// sorts as CompareStringA sorts it under an English locale on Windows.
//
// A key has three parts, each free of 0x00 and ended by 0x00, so comparing
// keys byte by byte compares the parts in turn:
//   1. primary: the text without its passed-over characters (hyphen,
//      apostrophe, controls), ICU key at secondary strength (case ignored);
//   2. passed-over characters: position and weight of each, so that they
//      decide only between texts that are otherwise equal (coop < co'op <
//      co-op);
//   3. the case-folded text (ICU keys only), so that texts are the same column
//      exactly when they differ in letter case alone.
// A batch of pure ASCII texts skips ICU: its primary part is one weight byte
// per character, and the third part adds nothing, as the weights of ASCII
// characters never tie except for the two cases of a letter.

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/collation.h"

namespace siebtidy::platform {
namespace {

// The printable ASCII order of CompareStringA (English), after the letters
// and digits' punctuation-free order is applied: first to last.
constexpr std::string_view kOrderedSymbols =
    " \t\n\v\f\r!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>0123456789abcdefghijklmnopqrstuvwxyz";

bool IsPassedOver(std::uint32_t c) {
  return c == '-' || c == '\'' || c < 9 || (c >= 14 && c < 32) || c == 127;
}

// Weight of a passed-over character within part 2: controls, then the
// apostrophe, then the hyphen.
std::uint8_t PassedOverWeight(std::uint32_t c) {
  if (c == '\'') return 34;
  if (c == '-') return 35;
  return c == 127 ? 33 : static_cast<std::uint8_t>(c + 1);
}

constexpr std::uint8_t kNotAscii = 0xFF;

struct AsciiWeights {
  std::array<std::uint8_t, 256> weight{};  // 0: passed over; kNotAscii above 127
  AsciiWeights() {
    for (std::size_t c = 128; c < 256; ++c) weight[c] = kNotAscii;
    for (std::size_t i = 0; i < kOrderedSymbols.size(); ++i) {
      const auto c = static_cast<unsigned char>(kOrderedSymbols[i]);
      weight[c] = static_cast<std::uint8_t>(i + 1);
      if (c >= 'a' && c <= 'z') weight[c - 'a' + 'A'] = weight[c];
    }
  }
};
const AsciiWeights kAscii;

void AppendPassedOver(std::string& key, std::size_t position, std::uint32_t c) {
  // Position in four base-255 digits, each 1..255: order-preserving, no 0x00.
  for (int shift = 3; shift >= 0; --shift) {
    std::size_t digit = position;
    for (int k = 0; k < shift; ++k) digit /= 255;
    key.push_back(static_cast<char>(digit % 255 + 1));
  }
  key.push_back(static_cast<char>(PassedOverWeight(c)));
}

// Keys of a batch of pure ASCII texts, end to end in `keys`, each one weight
// byte per character; false when a text holds a byte above 127. The buffer
// is sized once for the whole batch and written through a pointer.
bool BuildAsciiKeys(std::span<const std::string_view> columns, std::string& keys,
                    std::vector<std::size_t>& ends) {
  std::size_t remaining = 0;  // room still needed by the texts not yet keyed
  for (std::string_view column : columns) remaining += column.size() + 2;
  keys.resize(remaining);
  std::size_t at = 0;
  std::string passed;
  for (std::string_view text : columns) {
    remaining -= text.size() + 2;
    char* out = keys.data() + at;
    std::uint8_t seen = 0xFF;  // AND of all weights: 0 if any passed over
    std::uint8_t high = 0;     // OR of all bytes: bit 7 if any is not ASCII
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      const std::uint8_t w = kAscii.weight[c];
      *out = static_cast<char>(w);
      out += w != 0;  // no branch: passed-over characters are rare
      seen &= w == 0 ? 0 : 0xFF;
      high |= c;
    }
    if ((high & 0x80) != 0) return false;
    *out++ = '\0';
    if (seen == 0) {
      passed.clear();
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kAscii.weight[c] == 0) AppendPassedOver(passed, i, c);
      }
      // The passed-over part needs more room than the text had: grow the
      // buffer by the difference only, never by what the rest still needs.
      at = static_cast<std::size_t>(out - keys.data());
      const std::size_t needed = at + passed.size() + 1 + remaining;
      if (needed > keys.size()) keys.resize(needed);
      out = keys.data() + at;
      std::memcpy(out, passed.data(), passed.size());
      out += passed.size();
    }
    *out++ = '\0';
    at = static_cast<std::size_t>(out - keys.data());
    ends.push_back(at);
  }
  keys.resize(at);
  return true;
}

// The user's locale as POSIX names it: LC_ALL, then LC_COLLATE, then LANG.
struct UserLocale {
  std::string icu_name;  // "" for the root collation
  bool utf8 = false;
};

UserLocale ReadUserLocale() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    value = std::getenv(name);
    if (value != nullptr && *value != '\0') break;
    value = nullptr;
  }
  UserLocale locale;
  std::string name = value != nullptr ? value : "C";
  std::string modifier_free = name.substr(0, name.find('@'));
  const std::size_t dot = modifier_free.find('.');
  std::string language = modifier_free.substr(0, dot);
  std::string codeset = dot == std::string::npos ? "" : modifier_free.substr(dot + 1);
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  locale.utf8 = codeset == "utf-8" || codeset == "utf8";
  if (language != "C" && language != "POSIX") locale.icu_name = language;
  return locale;
}

// Resets the ASCII symbols to sort right after the space, in Windows' order.
std::u16string AsciiTailoring() {
  std::u16string rules = u"&' '";
  for (std::size_t i = 1; i < kOrderedSymbols.size(); ++i) {
    const char c = kOrderedSymbols[i];
    if (c == '0') break;  // digits and letters keep ICU's own order
    rules += u"<'";       // quoted: every symbol stands for itself
    rules.push_back(static_cast<char16_t>(c));
    rules.push_back(u'\'');
  }
  return rules;
}

// Exhausted memory inside ICU fails the call like exhausted memory anywhere
// else: falling back to another order would give a wrong result without a
// word, and for the shared collator for the rest of the process.
void ThrowIfOutOfMemory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
}

UCollator* OpenTailored(const char* locale_name) {
  UErrorCode status = U_ZERO_ERROR;
  // Closed however this function is left: copying its rules may throw.
  const std::unique_ptr<UCollator, decltype(&ucol_close)> base(ucol_open(locale_name, &status),
                                                               &ucol_close);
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
  UCollator* collator = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                       static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                                       UCOL_SECONDARY, &parse_error, &status);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return nullptr;
  ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_OFF, &status);
  ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
  if (status == U_MEMORY_ALLOCATION_ERROR) ucol_close(collator);
  ThrowIfOutOfMemory(status);
  return collator;
}

struct SharedCollator {
  UCollator* collator = nullptr;
  bool utf8 = false;
};

// Built once, on the first text that is not pure ASCII; only read afterwards.
const SharedCollator& Collator() {
  static const SharedCollator shared = [] {
    SharedCollator result;
    const UserLocale locale = ReadUserLocale();
    result.utf8 = locale.utf8;
    result.collator = OpenTailored(locale.icu_name.empty() ? "" : locale.icu_name.c_str());
    if (result.collator == nullptr) result.collator = OpenTailored("");
    return result;
  }();
  return shared;
}

// Decodes one character. Bytes that do not decode stand for themselves as
// private-use characters, distinct from every real character and each other.
std::uint32_t Decode(std::string_view text, std::size_t& i, bool utf8) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if (utf8) {
    int length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (length != 0 && i + length <= text.size()) {
      std::uint32_t c = b0 & (0x7F >> length);
      bool valid = true;
      for (int k = 1; k < length && valid; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        valid = (b & 0xC0) == 0x80;
        c = (c << 6) | (b & 0x3F);
      }
      const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (valid && c >= minimum && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
        i += length;
        return c;
      }
    }
  }
  ++i;
  return 0xF700 + b0;
}

void AppendFolded(std::string& key, std::uint32_t c) {
  c = static_cast<std::uint32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  char bytes[4];
  int n = 0;
  if (c < 0x80) {
    bytes[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  for (int k = 0; k < n; ++k) {
    // 0x00 and 0x01 escaped as 0x01 0x01 and 0x01 0x02: no 0x00, order kept.
    if (static_cast<unsigned char>(bytes[k]) <= 1) {
      key.push_back('\x01');
      key.push_back(static_cast<char>(bytes[k] + 1));
    } else {
      key.push_back(bytes[k]);
    }
  }
}

class IcuKeyBuilder {
 public:
  IcuKeyBuilder() : shared_(Collator()) {
    UErrorCode status = U_ZERO_ERROR;
    // A private clone per batch: collators are not shared between threads.
    if (shared_.collator != nullptr) collator_ = ucol_clone(shared_.collator, &status);
    ThrowIfOutOfMemory(status);
    if (U_FAILURE(status)) collator_ = nullptr;
  }
  ~IcuKeyBuilder() {
    if (collator_ != nullptr) ucol_close(collator_);
  }
  IcuKeyBuilder(const IcuKeyBuilder&) = delete;
  IcuKeyBuilder& operator=(const IcuKeyBuilder&) = delete;

  void Append(std::string_view text, std::string& key) {
    units_.clear();
    passed_.clear();
    folded_.clear();
    std::size_t position = 0;
    for (std::size_t i = 0; i < text.size(); ++position) {
      const std::uint32_t c = Decode(text, i, shared_.utf8);
      AppendFolded(folded_, c);
      if (IsPassedOver(c)) {
        AppendPassedOver(passed_, position, c);
      } else if (c < 0x10000) {
        units_.push_back(static_cast<char16_t>(c));
      } else {
        units_.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
        units_.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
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
  void AppendPrimary(std::string& key) {
    if (collator_ == nullptr) {  // no ICU data: code point order still works
      for (char16_t u : units_) AppendFolded(key, u);
      return;
    }
    const auto* units = reinterpret_cast<const UChar*>(units_.data());
    const auto length = static_cast<int32_t>(units_.size());
    const std::size_t start = key.size();
    key.resize(start + 64 + units_.size() * 4);
    int32_t needed = ucol_getSortKey(collator_, units, length,
                                     reinterpret_cast<uint8_t*>(key.data() + start),
                                     static_cast<int32_t>(key.size() - start));
    if (static_cast<std::size_t>(needed) > key.size() - start) {
      key.resize(start + static_cast<std::size_t>(needed));
      needed = ucol_getSortKey(collator_, units, length,
                               reinterpret_cast<uint8_t*>(key.data() + start), needed);
    }
    // A key holds at least its NUL; none means ICU ran out of memory.
    if (needed <= 0) throw std::bad_alloc();
    key.resize(start + static_cast<std::size_t>(needed > 0 ? needed - 1 : 0));  // drop ICU's NUL
  }

  const SharedCollator& shared_;
  UCollator* collator_ = nullptr;
  std::u16string units_;
  std::string passed_;
  std::string folded_;
};


}  // namespace

ColumnOrder::ColumnOrder(std::span<const std::string_view> columns) : columns_(columns) {
  key_ends_.reserve(columns.size());
  if (BuildAsciiKeys(columns, keys_, key_ends_)) return;
  std::size_t total = 0;
  for (std::string_view column : columns) total += column.size() + 2;
  // One text beyond ASCII: the whole batch takes ICU keys, so that all keys
  // of a batch compare with each other.
  keys_.clear();
  key_ends_.clear();
  keys_.reserve(total * 3);
  IcuKeyBuilder builder;
  for (std::string_view column : columns) {
    builder.Append(column, keys_);
    key_ends_.push_back(keys_.size());
  }
}

std::string_view ColumnOrder::Key(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : key_ends_[i - 1];
  return std::string_view(keys_.data() + begin, key_ends_[i] - begin);
}

int ColumnOrder::Compare(std::size_t i, std::size_t j) const {
  const int c = Key(i).compare(Key(j));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::vector<std::size_t> ColumnOrder::StableOrder() const {
  // The first twelve key bytes as numbers decide most comparisons without
  // touching the keys, in an entry of sixteen bytes. No key is a proper
  // prefix of another (each ends in its last 0x00 separator), so zero padding
  // keeps the byte order.
  struct Entry {
    std::uint64_t head;
    std::uint32_t next;
    std::uint32_t index;
  };
  static_assert(sizeof(Entry) == 16);
  auto big_endian = [](const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < count; ++k) value = (value << 8) | bytes[k];
    return value;
  };
  std::vector<Entry> entries(columns_.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view key = Key(i);
    unsigned char bytes[12] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes));
    std::uint64_t head;
    std::memcpy(&head, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
    entries[i] = {head, static_cast<std::uint32_t>(big_endian(bytes + 8, 4)),
                  static_cast<std::uint32_t>(i)};
  }
  // Ties go by collection index: the same result as a stable sort.
  std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    const int c = Key(a.index).compare(Key(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<std::size_t> order(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) order[k] = entries[k].index;
  return order;
}

int CompareColumns(std::string_view a, std::string_view b) {
  const std::string_view pair[2] = {a, b};
  return ColumnOrder(pair).Compare(0, 1);
}

}  // namespace siebtidy::platform
