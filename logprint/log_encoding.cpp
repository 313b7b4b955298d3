/*
 * Converts log bytes from an encoding ICU knows into UTF-8, and keeps one converter per encoding
 * for a set of inputs. Utf8Converter opens its ICU converter once and installs a callback that
 * turns undefined bytes into U+FFFD. It then checks whether ASCII passes through unchanged, so
 * that AppendUtf8 can copy pure-ASCII text directly and convert the rest in 4096-unit UTF-16
 * pieces. InputConverters records each input's encoding by pointer, falls back to the encoding it
 * was built with, and hands out cached converters shared by every input of the same encoding.
 */
#include "logprint/log_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <new>
#include <stdexcept>

#include "io/byte_source.h"

namespace sqlglean::logprint {
namespace {

// Every undefined or broken byte sequence becomes U+FFFD, so that no control
// character (such as the SUB some code pages map them to) reaches the output.
void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *error = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

bool IsAscii(std::string_view bytes) {
  // Whole blocks first, which the compiler folds many bytes at a time.
  constexpr std::size_t kBlock = 64;
  std::size_t at = 0;
  // Subtracting cannot wrap, because `at` grows by whole blocks only while a full block remains.
  for (; bytes.size() - at >= kBlock; at += kBlock) {
    unsigned char any = 0;
    for (std::size_t k = 0; k < kBlock; ++k) any |= static_cast<unsigned char>(bytes[at + k]);
    // OR-ing a block's bytes leaves bit 7 set if any byte is 0x80 or above, so each block needs
    // only one test.
    if (any >= 0x80) return false;
  }
  unsigned char any = 0;
  // The tail is shorter than a block; an empty view leaves `any` at 0 and counts as ASCII.
  for (; at < bytes.size(); ++at) any |= static_cast<unsigned char>(bytes[at]);
  return any < 0x80;
}

}  // namespace

bool IsKnownEncoding(const std::string& name) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &error);
  if (converter != nullptr) ucnv_close(converter);
  // The converter is closed whenever it was opened, so none stays open. An empty name is never
  // reported as known, whatever ICU opens for it.
  return U_SUCCESS(error) && !name.empty();
}

Utf8Converter::Utf8Converter(const std::string& encoding) {
  UErrorCode error = U_ZERO_ERROR;
  converter_ = ucnv_open(encoding.c_str(), &error);
  if (U_FAILURE(error) || converter_ == nullptr) {
    // Only an out-of-memory failure becomes bad_alloc; every other failure to open is reported as
    // an unknown name, with the name quoted.
    if (error == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    throw std::invalid_argument("unknown encoding '" + encoding + "'");
  }
  // The callback is installed before the check below, so the check already converts with
  // replacement.
  ucnv_setToUCallBack(converter_, ReplaceWithFffd, nullptr, nullptr, nullptr, &error);
  // Plain ASCII passes unconverted where the encoding keeps it as it is and
  // has no shift states (ISO-2022 and UTF-7 do not qualify).
  std::string ascii;
  // The check text holds every byte from 1 to 127, in order.
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  const UConverterType type = ucnv_getType(converter_);
  const bool stateless = type == UCNV_SBCS || type == UCNV_DBCS || type == UCNV_MBCS || type == UCNV_UTF8 ||
                         type == UCNV_LATIN_1 || type == UCNV_US_ASCII;
  // Cleared before the check because ToUtf8 goes through AppendUtf8, which reads ascii_same_. Left
  // unset, the check could take the copy path and prove nothing.
  ascii_same_ = false;
  ascii_same_ = stateless && ToUtf8(ascii) == ascii;
}

Utf8Converter::~Utf8Converter() { ucnv_close(converter_); }

std::string Utf8Converter::ToUtf8(std::string_view bytes) {
  std::string out;
  AppendUtf8(bytes, out);
  return out;
}

std::string_view Utf8Converter::Utf8View(std::string_view bytes, std::string& scratch) {
  // The result is either the caller's own bytes or `scratch`, so it stays valid only while both
  // live and `scratch` is not reused.
  if (ascii_same_ && IsAscii(bytes)) return bytes;
  scratch.clear();
  AppendUtf8(bytes, scratch);
  return scratch;
}

void Utf8Converter::AppendUtf8(std::string_view bytes, std::string& out) {
  if (bytes.empty()) return;
  if (ascii_same_ && IsAscii(bytes)) {
    out += bytes;
    return;
  }
  // Each call starts from a clean state, so a shift state or a partial sequence left by the
  // previous text cannot change this one.
  ucnv_resetToUnicode(converter_);
  // Piece by piece through a fixed buffer, so that texts of any length pass.
  constexpr std::size_t kUnits = 4096;
  units_.resize(kUnits);
  const char* source = bytes.data();
  const char* const source_end = source + bytes.size();
  std::size_t carried = 0;  // a lead surrogate kept for the next piece
  while (true) {
    UChar* target = units_.data() + carried;
    UErrorCode error = U_ZERO_ERROR;
    // Flushing on every call finishes a sequence cut off at the end of `bytes` through the
    // callback, rather than keeping it in the converter.
    ucnv_toUnicode(converter_, &target, units_.data() + kUnits, &source, source_end, nullptr, true, &error);
    // An overflow only means the buffer is full: `source` has moved past what was converted, and
    // the loop goes round for the rest.
    const bool more = error == U_BUFFER_OVERFLOW_ERROR;
    if (U_FAILURE(error) && !more) throw std::bad_alloc();  // the callback turns all else into U+FFFD
    auto count = static_cast<int32_t>(target - units_.data());
    carried = 0;
    // A lead surrogate at the very end of a full buffer has its trail in the next piece. Converted
    // alone, it would become U+FFFD, so it is held back.
    if (more && count > 0 && U16_IS_LEAD(units_[count - 1])) {
      carried = 1;
      --count;
    }
    const std::size_t from = out.size();
    // One UTF-16 unit yields at most three UTF-8 bytes (a pair yields four from two units), so 3 ×
    // count always suffices: a full piece of 4096 units needs at most 12288 bytes.
    out.resize(from + 3 * static_cast<std::size_t>(count));
    int32_t written = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + from, static_cast<int32_t>(out.size() - from), &written, units_.data(),
                       count, 0xFFFD, nullptr, &error);
    if (U_FAILURE(error)) throw std::bad_alloc();
    out.resize(from + static_cast<std::size_t>(written));
    if (!more) return;
    // units_[count] is the held lead surrogate, since count was stepped back past it; the next
    // piece is written after it, from index 1.
    if (carried != 0) units_[0] = units_[count];
  }
}

const char* OriginName(EncodingOrigin origin) {
  switch (origin) {
    case EncodingOrigin::kDefault:
      return "default";
    case EncodingOrigin::kGiven:
      return "given";
    case EncodingOrigin::kDetected:
      return "detected";
    case EncodingOrigin::kMark:
      return "byte-order mark";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

void InputConverters::Set(const std::string* input, std::string encoding, EncodingOrigin origin) {
  // Inputs are matched by pointer, not by name. A later Set for the same pointer replaces its
  // encoding and origin, while two pointers to equal names stay apart.
  for (SetEncoding& known : set_) {
    if (known.input == input) {
      known.encoding = std::move(encoding);
      known.origin = origin;
      return;
    }
  }
  set_.push_back({input, std::move(encoding), origin});
}

const std::string& InputConverters::EncodingOf(const std::string* input) const {
  for (const SetEncoding& known : set_) {
    if (known.input == input) return known.encoding;
  }
  // Inputs never Set, and null, take the encoding given at construction.
  return encoding_;
}

Utf8Converter& InputConverters::For(const std::string* input) {
  const std::string& encoding = EncodingOf(input);
  // Converters are cached by encoding name, so inputs sharing an encoding share one converter.
  // unique_ptr keeps every returned reference valid as open_ grows.
  for (auto& [name, converter] : open_) {
    if (name == encoding) return *converter;
  }
  return *open_.emplace_back(encoding, std::make_unique<Utf8Converter>(encoding)).second;
}

std::string InputConverters::Describe() {
  if (set_.empty()) return encoding_;
  const auto told = [](const SetEncoding& set) { return set.encoding + " (" + OriginName(set.origin) + ")"; };
  bool one = true;
  for (const SetEncoding& set : set_) {
    one = one && set.encoding == set_.front().encoding && set.origin == set_.front().origin;
  }
  // All Set inputs agree in both encoding and origin, so one entry speaks for them all.
  if (one) return told(set_.front());
  std::string text;
  for (const SetEncoding& set : set_) {
    if (!text.empty()) text += ", ";
    if (set.input == nullptr || io::IsStandardInput(*set.input)) {
      text += io::kStandardInputName;
    } else {
      // File names are bytes too. They are kept as they are when already valid UTF-8, otherwise
      // read in the construction-time encoding through For(nullptr), which may open a converter;
      // that is why Describe is not const.
      text += IsValidUtf8(*set.input) ? *set.input : For(nullptr).ToUtf8(*set.input);
    }
    text += ": " + told(set);
  }
  return text;
}

bool IsValidUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;  // the usual text, many bytes at a time
  const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  int64_t at = 0;
  while (at < length) {
    UChar32 c;
    U8_NEXT(text, at, length, c);
    // U8_NEXT yields a negative code point for an ill-formed or truncated sequence.
    if (c < 0) return false;
  }
  return true;
}

}  // namespace sqlglean::logprint
