#ifndef SQLGLEAN_CLI_MESSAGE_TEXT_H_
#define SQLGLEAN_CLI_MESSAGE_TEXT_H_

#include <string>
#include <string_view>

#include "io/text_input.h"

namespace sqlglean::cli {

// `text` made safe to show in a message on a terminal: a control byte (a CR,
// an escape sequence's ESC, a C1 control), a backslash, a byte that is not a
// character of the locale's encoding and a character it cannot print are
// written as escapes (\r, \t, \n, \\, \xNN), so a message never moves the
// cursor or changes the terminal. Printable text, also beyond ASCII, stays.
std::string EscapeForMessage(std::string_view text);

// `text` escaped and in single quotes (a quote inside is escaped as \').
std::string QuoteForMessage(std::string_view text);

// The name an input goes by in messages: "standard input" for "-", else the
// path, escaped.
std::string InputName(const std::string& path);

// The hint for an input that cannot be opened: only where the path may be
// wrong (no such file or folder); else empty.
const char* OpenHint(int error);

// Says on standard error that the input `name` (InputName) could not be
// opened: "PREFIXcannot read NAME: WHY", with the hint where the path may
// be wrong. `prefix` is "sqlglean: " and the command's name.
void ReportOpenFailure(const char* prefix, const std::string& name, int error);

// Says on standard error why `input` could not be read to its end:
// "PREFIXcannot convert NAME from ENCODING: WHY" followed by
// `after_conversion`, or "PREFIXcannot read NAME: WHY" followed by
// `after_read`; each tail tells what became of the text before.
void ReportInputFailure(const char* prefix, const io::TextInput& input, const std::string& name,
                        const char* after_conversion, const char* after_read);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_MESSAGE_TEXT_H_
