#ifndef SIEBTIDY_CLI_TEXT_INPUT_H_
#define SIEBTIDY_CLI_TEXT_INPUT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "cli/byte_order_mark.h"
#include "cli/byte_source.h"
#include "cli/utf16_converter.h"

namespace siebtidy::cli {

// An input's text as the commands read it: a UTF-8 byte-order mark at the
// start is dropped, and text that starts with a UTF-16 mark is converted to
// the locale's encoding, or refused where a character has no form there.
// Text without a mark passes byte for byte. Line ends are left as they are
// (see line_ends.h).
//
// A regular file in UTF-16 is converted once as a check before any of it is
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

  // Appends up to about `max_bytes` of text to `text`.
  Status Read(std::string& text, std::size_t max_bytes, Wait wait);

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
  Status ReadConverted(std::string& text, std::size_t max_bytes, Wait wait);
  bool CheckWholeFileConverts();
  Status Fail(std::string error);

  ByteSource& source_;
  std::string codeset_;
  InputEncoding encoding_ = InputEncoding::kUndecided;
  std::string head_;  // the first bytes, until they show whether a mark starts the input
  std::string raw_;   // UTF-16 bytes read but not yet converted
  std::unique_ptr<Utf16Converter> converter_;
  bool checked_ = false;
  bool ended_ = false;
  bool conversion_failed_ = false;
  std::string error_;
};

// The locale's encoding, as nl_langinfo(CODESET) names it (the program calls
// setlocale(LC_ALL, "") first).
std::string LocaleCodeset();

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_TEXT_INPUT_H_
