#include "io/utf16_converter.h"

#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <new>

namespace sqlglean::io {
namespace {

UConverter* OpenStopping(const char* name, UErrorCode& status) {
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) return nullptr;
  // The default callbacks substitute '?' or U+FFFD: that would change the
  // text without a word, so every failure stops the conversion instead.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return converter;
}

std::string CodePointName(const UChar* units, int32_t count) {
  if (count <= 0) return "a character";
  UChar32 c = units[0];
  if (count >= 2 && U16_IS_LEAD(units[0]) && U16_IS_TRAIL(units[1])) {
    c = U16_GET_SUPPLEMENTARY(units[0], units[1]);
  }
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Adds the line ends among `units` to `lines`: CR LF, LF and CR count once
// each, `after_cr` carrying a CR at the end of one piece to the next.
template <typename Unit>
void CountLineEnds(const Unit* unit, const Unit* end, std::size_t& lines, bool& after_cr) {
  for (; unit < end; ++unit) {
    if (*unit == Unit{'\n'}) {
      if (!after_cr) ++lines;
    } else if (*unit == Unit{'\r'}) {
      ++lines;
    }
    after_cr = *unit == Unit{'\r'};
  }
}

}  // namespace

Utf16Converter::Utf16Converter(InputEncoding from, const std::string& codeset)
    : from_encoding_(from), codeset_(codeset) {
  UErrorCode status = U_ZERO_ERROR;
  from_ = OpenStopping(EncodingName(from), status);
  if (U_SUCCESS(status)) to_ = OpenStopping(codeset.c_str(), status);
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) {
    error_ = "the locale's encoding, " + codeset + ", is unknown to ICU";
  }
}

Utf16Converter::~Utf16Converter() {
  if (from_ != nullptr) ucnv_close(from_);
  if (to_ != nullptr) ucnv_close(to_);
}

void Utf16Converter::Reset() {
  ucnv_reset(from_);
  ucnv_reset(to_);
  pivot_source_ = pivot_target_ = pivot_.data();
  reset_ = true;
  lines_ = 0;
  after_cr_ = false;
  error_.clear();
}

bool Utf16Converter::Convert(std::string_view bytes, bool at_end, std::string& out) {
  if (!ok()) return false;
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  while (true) {
    // Every UTF-16 unit gives at most four bytes in any ICU encoding, and so
    // does every UTF-32 unit, which is as large.
    const std::size_t room = 2 * static_cast<std::size_t>(source_end - source) + 64;
    const std::size_t written_from = out.size();
    out.resize(written_from + room);
    char* target = out.data() + written_from;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(to_, from_, &target, out.data() + out.size(), &source, source_end, pivot_.data(),
                   &pivot_source_, &pivot_target_, pivot_.data() + pivot_.size(), reset_, at_end,
                   &status);
    reset_ = false;
    out.resize(static_cast<std::size_t>(target - out.data()));
    CountLineEnds(out.data() + written_from, out.data() + out.size(), lines_, after_cr_);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) {
      DescribeFailure(status);
      return false;
    }
    return true;
  }
}

void Utf16Converter::DescribeFailure(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  const std::string where = "line " + std::to_string(lines_ + 1);
  UErrorCode ignored = U_ZERO_ERROR;
  UChar units[8];
  int8_t count = sizeof units / sizeof units[0];
  if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND) {
    // A character that reached the target converter and has no form there.
    ucnv_getInvalidUChars(to_, units, &count, &ignored);
    if (U_SUCCESS(ignored) && count > 0 && !(count == 1 && U16_IS_SURROGATE(units[0]))) {
      error_ = "the character " + CodePointName(units, count) + " on " + where +
               " has no form in the locale's encoding, " + codeset_ +
               " (a UTF-8 locale such as C.UTF-8 holds every character)";
      return;
    }
  }
  // Text decoded before the broken unit may still wait in the pivot,
  // unwritten: its line ends count too.
  std::size_t lines = lines_;
  bool after_cr = after_cr_;
  CountLineEnds(pivot_source_, pivot_target_, lines, after_cr);
  const std::string broken_where = "line " + std::to_string(lines + 1);
  const bool utf16 = from_encoding_ == InputEncoding::kUtf16Le || from_encoding_ == InputEncoding::kUtf16Be;
  const std::string family = utf16 ? "UTF-16" : "UTF-32";
  if (status == U_TRUNCATED_CHAR_FOUND) {
    error_ = "its " + family + " text ends in the middle of a character";
    return;
  }
  error_ = "its " + family + " text is broken on " + broken_where +
           (utf16 ? " (a lone surrogate)" : " (a unit that is no character)");
}

}  // namespace sqlglean::io
