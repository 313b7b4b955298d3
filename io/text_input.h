#ifndef SQLGLEAN_IO_TEXT_INPUT_H_
#define SQLGLEAN_IO_TEXT_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "io/byte_order_mark.h"
#include "io/byte_source.h"
#include "io/utf16_converter.h"

namespace sqlglean::io {

// An input's text as the commands read it: a UTF-8 byte-order mark at the
// start is dropped, and text that starts with a UTF-16 or UTF-32 mark is converted to
// the locale's encoding, or refused where a character has no form there.
// Text without a mark passes byte for byte. Line ends are left as they are
// (see line_ends.h).
//
// A regular file in UTF-16 or UTF-32 is converted once as a check before any of it is
// handed out, so a file that cannot be converted gives no text at all; a
// streamed one stops at the first character that cannot be converted.
class TextInput {
 public:
  enum Status {
    kText,        // text was appended
    kNothingYet,  // a streamed input had nothing within the wait
    kEnd,         // the input has ended; nothing was appended
    kFailed,      // reading or converting failed: see error()
  };

  // `codeset` is the locale's encoding (LocaleCodeset()).
  TextInput(ByteSource& source, std::string codeset);

  // Reads until the first bytes show whether a mark starts the input, so
  // that encoding() tells before any text is taken: kText (or kEnd for an
  // empty input) once it does. A UTF-16 file that cannot be converted fails
  // here already.
  Status Start(Wait wait);

  // For an input without a mark, just after Start: looks for the first byte
  // above 0x7F within the first `limit` bytes of text, to tell whether the
  // text is UTF-8 (kUtf8: that byte begins a well-formed UTF-8 character).
  // A file's bytes are read where they are, and read again after; a streamed
  // input's are kept, and handed out as text after. A streamed input with
  // nothing within `wait` ends the look with kNone, so that a live log is
  // not held back. kNone too where reading fails: a file read at offsets
  // fails now (failed() tells it); other inputs hand out the text read
  // before the failure first, and fail after it.
  Utf8Sign FindUtf8Sign(std::size_t limit, Wait wait);

  // Appends up to about `max_bytes` of text to `text`.
  Status Read(std::string& text, std::size_t max_bytes, Wait wait);
  // The same into the caller's memory: up to `capacity` bytes at `into`,
  // `size` of them written (kText). Text without a mark goes straight there,
  // with no copy and no memory cleared first.
  Status ReadInto(char* into, std::size_t capacity, std::size_t& size, Wait wait);

  // A regular file whose text passes as it is (no mark, or a UTF-8 one) can
  // also be read in parts, at any offset, by several threads at once: the
  // size of its text as it was when opened. Nothing for other inputs, and
  // before Start.
  std::optional<std::uint64_t> PartsSize() const;
  // Reads up to `capacity` bytes of text from `offset` (0 is the text's
  // start, after any mark). Any thread; only where PartsSize() tells a size.
  ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const;
  // A failure met reading parts (an errno): failed() and error() tell it.
  void SetReadFailure(int error);

  bool streamed() const { return source_.streamed(); }
  bool failed() const { return !error_.empty(); }
  // Why the input failed: strerror's text, or what made conversion stop.
  const std::string& error() const { return error_; }
  // Whether the failure was a conversion that stopped (not a read error).
  bool conversion_failed() const { return conversion_failed_; }
  // The mark found at the start (kLocale when there was none).
  InputEncoding encoding() const { return encoding_; }

 private:
  Status Sniff(std::string& text, std::size_t max_bytes, Wait wait);
  Status ReadRaw(char* into, std::size_t capacity, std::size_t& size, Wait wait);
  Status ReadConverted(std::string& text, std::size_t max_bytes, Wait wait);
  bool CheckWholeFileConverts();
  Status Fail(std::string error);

  ByteSource& source_;
  std::string codeset_;
  InputEncoding encoding_ = InputEncoding::kUndecided;
  std::size_t mark_size_ = 0;
  std::string head_;  // the first bytes, until they show whether a mark starts the input
  std::string raw_;   // UTF-16 or UTF-32 bytes read but not yet converted
  std::string ready_;  // text read by Start, or for ReadInto, not yet taken
  std::unique_ptr<Utf16Converter> converter_;
  bool checked_ = false;
  bool ended_ = false;
  bool conversion_failed_ = false;
  std::string error_;
  // A read that failed while looking ahead (FindUtf8Sign): told once the
  // text read before it is taken.
  std::optional<std::string> held_failure_;
};

// The locale's encoding, as nl_langinfo(CODESET) names it (the program calls
// setlocale(LC_CTYPE, "") first).
std::string LocaleCodeset();

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_TEXT_INPUT_H_
