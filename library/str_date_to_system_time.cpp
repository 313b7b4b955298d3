// StrDateToSystemTime and its checked variant: the boundary around the
// date-time conversion. Neither allocates: the caller's text is only read.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "NuvTime/NuvTime.h"
#include "platform/failure.h"
#include "sqlglean/sqlglean.h"

namespace {

// A null pointer reads as empty text, so both entry points take the same conversion and failure
// paths instead of reading through null.
std::string_view TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" SQLGLEAN_API int32_t SQLGLEAN_CALL StrDateToSystemTime(const char* text) {
  const std::string_view view = TextOrEmpty(text);
  const sqlglean::NuvTime::EpochCount count = sqlglean::NuvTime::DateTextToEpochSeconds(view);
  // The 64-bit count is narrowed to the int32_t return through LowThirtyTwoBits.
  if (count.ok) return sqlglean::NuvTime::LowThirtyTwoBits(count.seconds);
  // An unreadable text never yields a value.
  sqlglean::platform::StoreFailureMessage(view, sqlglean::NuvTime::kFailureSuffix);
  sqlglean::platform::RaiseStoredFailure();
}

extern "C" SQLGLEAN_API int32_t SQLGLEAN_CALL TryStrDateToSystemTime(const char* text,
                                                                    int64_t* seconds,
                                                                    char* message,
                                                                    int32_t message_size) {
  const std::string_view view = TextOrEmpty(text);
  const sqlglean::NuvTime::EpochCount count = sqlglean::NuvTime::DateTextToEpochSeconds(view);
  if (count.ok) {
    if (seconds != nullptr) *seconds = count.seconds;
    // Success returns -1 and failure 0; the count is stored only when `seconds` is non-null, so a
    // caller may test a text without taking its value.
    return -1;
  }
  if (message != nullptr && message_size > 0) {
    const std::string_view suffix = sqlglean::NuvTime::kFailureSuffix;
    // One byte is kept for the terminator, and the text gets the room before the suffix: with
    // message_size 8 and a 10-byte text, the message is the text's first 7 bytes and no suffix.
    const auto room = static_cast<std::size_t>(message_size) - 1;
    const std::size_t from_text = std::min(view.size(), room);
    const std::size_t from_suffix = std::min(suffix.size(), room - from_text);
    std::memmove(message, view.data(), from_text);  // the caller may pass its own text
    std::memcpy(message + from_text, suffix.data(), from_suffix);
    message[from_text + from_suffix] = '\0';
  }
  return 0;
}
