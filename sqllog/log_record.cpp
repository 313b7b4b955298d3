#include "sqllog/log_record.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Skips a run of digits; false when there is none.
bool SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > from;
}

}  // namespace

bool LooksLikeStamp(std::string_view field) {
  // Far longer than any stamp: "2005-07-14 10:30:00.500 PM" with room to spare.
  if (field.size() > kMaxStampSize) return false;
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  // The date: numbers joined by '-', two or three of them.
  if (!SkipDigits(field, at)) return false;
  int dashes = 0;
  while (dashes < 2 && at < field.size() && field[at] == '-') {
    ++at;
    if (!SkipDigits(field, at)) return false;
    ++dashes;
  }
  if (dashes == 0) return false;
  // The time and its mark.
  while (at < field.size()) {
    const char c = field[at];
    if (IsDigit(c) || c == ' ' || c == ':' || c == '.') {
      ++at;
    } else if ((c == 'A' || c == 'a' || c == 'P' || c == 'p') && at + 1 < field.size() &&
               (field[at + 1] == 'M' || field[at + 1] == 'm') &&
               (at + 2 == field.size() || !IsLetter(field[at + 2]))) {
      at += 2;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<std::int64_t> StampReader::Read(std::string_view field) {
  if (IsLast(field)) return last_seconds_;
  const std::optional<std::int64_t> seconds = TryDateTextToSeconds(field);
  if (seconds && field.size() <= sizeof last_) {
    std::memcpy(last_, field.data(), field.size());
    last_size_ = field.size();
    last_seconds_ = *seconds;
  }
  return seconds;
}

namespace {

// The places of the TABs among the first 64 bytes of a line that has that
// many, as bits: the fields before a record's message are short, so one
// pass finds them all.
std::uint64_t TabsOfFirst64(const char* line) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  std::uint64_t tabs = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * k));
    tabs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab))))
            << (16 * k);
  }
  return tabs;
#else
  std::uint64_t tabs = 0;
  for (int k = 0; k < 64; ++k) tabs |= static_cast<std::uint64_t>(line[k] == '\t') << k;
  return tabs;
#endif
}

std::size_t CountTabs(std::string_view text) {
  std::size_t tabs = 0;
  for (char c : text) tabs += c == '\t';
  return tabs;
}

// The fields of a line that is not known to begin as the last record did.
std::optional<LogRecordLine> FindRecordFields(std::string_view line, StampReader& stamps) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  // The field after the TAB at `at`, if a TAB at `next` ends it, as a stamp.
  auto stamp_field = [&](const char* at, const char* next) -> std::optional<LogRecordLine> {
    const std::string_view text(at + 1, static_cast<std::size_t>(next - at - 1));
    const std::string_view message =
        next == end ? std::string_view(end, 0) : std::string_view(next + 1, static_cast<std::size_t>(end - next - 1));
    // Neighbouring records mostly share their stamp.
    const std::string_view fields(begin, static_cast<std::size_t>(at - begin));
    if (stamps.IsLast(text)) return LogRecordLine{text, stamps.last_seconds(), message, fields};
    if (LooksLikeStamp(text)) {
      if (const std::optional<std::int64_t> seconds = stamps.Read(text)) {
        return LogRecordLine{text, *seconds, message, fields};
      }
    }
    return std::nullopt;
  };
  // The first field is never the stamp.
  const char* at = begin;
  if (line.size() >= 64) {
    std::uint64_t tabs = TabsOfFirst64(begin);
    if (tabs == 0) {
      at = begin + 64;
    } else {
      at = begin + __builtin_ctzll(tabs);
      tabs &= tabs - 1;
      for (; tabs != 0; tabs &= tabs - 1) {
        const char* const next = begin + __builtin_ctzll(tabs);
        if (std::optional<LogRecordLine> record = stamp_field(at, next)) return record;
        at = next;
      }
      // What follows the last TAB among them is looked at below.
    }
  }
  // Fields are short: a plain walk finds their TABs sooner than a search
  // per field would.
  while (at < end && *at != '\t') ++at;
  while (at < end) {
    const char* next = at + 1;
    while (next < end && *next != '\t') ++next;
    if (next == end) {
      // A stamp needs a TAB after it, but for a record with no message at
      // all, whose stamp ends the line behind three fields or more.
      if (CountTabs(std::string_view(begin, static_cast<std::size_t>(at - begin))) < 2) return std::nullopt;
      return stamp_field(at, next);
    }
    if (std::optional<LogRecordLine> record = stamp_field(at, next)) return record;
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LogRecordLine> ParseRecordLine(std::string_view line, StampReader& stamps) {
  if (std::optional<LogRecordLine> same = stamps.SameBeginning(line)) return same;
  std::optional<LogRecordLine> record = FindRecordFields(line, stamps);
  // Only a beginning that ends in the stamp's TAB tells a record by itself.
  if (record && record->message.data() > line.data() && record->message.data()[-1] == '\t') {
    stamps.KeepBeginning(line, *record);
  }
  return record;
}

namespace {

// The fields before a stamp, each without its separators.
struct FieldList {
  std::string_view items[9];
  std::size_t count = 0;
};

FieldList SplitFields(const LogRecordLine& record) {
  FieldList list;
  std::string_view rest = record.fields;
  const char separator = record.spaced ? ' ' : '\t';
  while (list.count < 9) {
    if (record.spaced) {
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      if (rest.empty()) break;
    }
    const std::size_t end = rest.find(separator);
    list.items[list.count++] = rest.substr(0, end);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return list;
}

}  // namespace

std::string_view RecordSubtype(const LogRecordLine& record) {
  const FieldList list = SplitFields(record);
  if (list.count < 2) return {};
  if (!record.spaced || list.count < 5) return TrimSpaces(list.items[1]);
  // Words between the event and the level: "Bind Vars", "Prepare + Execute".
  const char* const from = list.items[1].data();
  const char* const to = list.items[list.count - 3].data() + list.items[list.count - 3].size();
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

std::string_view RecordSession(const LogRecordLine& record) {
  const FieldList list = SplitFields(record);
  return list.count >= 4 ? TrimSpaces(list.items[list.count - 1]) : std::string_view();
}

bool IsNumber(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::optional<LogRecordLine> ParseSpacedRecordLine(std::string_view line, StampReader& stamps) {
  constexpr std::size_t kMostFields = 8;
  // The words, up to the first that is a date, and that date's time.
  std::size_t at = 0;
  std::size_t words = 0;
  std::string_view level;    // the word two before this one
  std::string_view session;  // the word before it
  while (words <= kMostFields) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) return std::nullopt;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end < line.size() && line[end] == '\t') return std::nullopt;  // such a line is read by its TABs
    const std::string_view word = line.substr(at, end - at);
    // Event, subtype (a word or more), level (a number) and session: the
    // level stands two words before the date.
    if (words >= 4 && IsDigit(word.front()) && word.find('-') != std::string_view::npos && LooksLikeStamp(word) &&
        IsNumber(level)) {
      // The time: digits and ':' (a point for fractions), then maybe AM or PM.
      std::size_t time_end = end + 1;
      if (end >= line.size() || !IsDigit(line[time_end])) return std::nullopt;
      bool colon = false;
      while (time_end < line.size() && (IsDigit(line[time_end]) || line[time_end] == ':' || line[time_end] == '.')) {
        colon = colon || line[time_end] == ':';
        ++time_end;
      }
      if (!colon) return std::nullopt;
      if (time_end + 2 < line.size() + 1 && time_end + 1 < line.size() && line[time_end] == ' ') {
        const char a = line[time_end + 1];
        if ((a == 'A' || a == 'a' || a == 'P' || a == 'p') && time_end + 2 < line.size() &&
            (line[time_end + 2] == 'M' || line[time_end + 2] == 'm') &&
            (time_end + 3 == line.size() || line[time_end + 3] == ' ')) {
          time_end += 3;
        }
      }
      const std::string_view stamp = line.substr(at, time_end - at);
      if (!LooksLikeStamp(stamp)) return std::nullopt;
      const std::optional<std::int64_t> seconds = stamps.Read(stamp);
      if (!seconds) return std::nullopt;
      std::string_view fields = line.substr(0, at);
      while (!fields.empty() && fields.back() == ' ') fields.remove_suffix(1);
      const std::size_t message_at = std::min(line.size(), time_end + 1);
      if (time_end < line.size() && line[time_end] != ' ') return std::nullopt;
      return LogRecordLine{stamp, *seconds, line.substr(message_at), fields, true};
    }
    ++words;
    level = session;
    session = word;
    at = end;
  }
  return std::nullopt;
}

std::string StatementWord(std::string_view line) {
  static constexpr std::string_view kWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE",
                                                "WITH",   "CALL",   "BEGIN",  "DECLARE", "LOCK"};
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && IsLetter(line[end])) ++end;
  if (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '(' &&
      !(line[end] == '/' && end + 1 < line.size() && line[end + 1] == '*')) {
    return {};
  }
  std::string word(line.substr(0, end));
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (std::string_view known : kWords) {
    if (word == known) return word;
  }
  return {};
}

std::optional<std::int64_t> ParseTimeMessage(std::string_view message) {
  constexpr std::string_view kTime = "Time: ";
  message = TrimSpaces(message);
  if (!message.starts_with(kTime)) return std::nullopt;
  message.remove_prefix(kTime.size());
  std::size_t end = 0;
  while (end < message.size() && (IsDigit(message[end]) || message[end] == '.')) ++end;
  const std::optional<std::int64_t> nanoseconds = ParseSecondsText(message.substr(0, end));
  if (!nanoseconds || end >= message.size() || message[end] != 's') return std::nullopt;
  if (end + 1 < message.size() && message[end + 1] != ',' && message[end + 1] != ' ') return std::nullopt;
  return nanoseconds;
}

std::optional<BindLine> ParseBindVarsMessage(std::string_view message) {
  while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  std::size_t at = 0;
  std::uint64_t number = 0;
  while (at < message.size() && IsDigit(message[at])) {
    number = number * 10 + static_cast<std::uint64_t>(message[at] - '0');
    if (number > kMaxBind) return std::nullopt;
    ++at;
  }
  if (at == 0 || number == 0 || at >= message.size() || message[at] != ':') return std::nullopt;
  ++at;
  if (at < message.size() && message[at] == ' ') ++at;
  return BindLine{static_cast<std::uint32_t>(number), message.substr(at)};
}

std::optional<StatementHeader> ParseStatementHeader(std::string_view message) {
  const std::size_t mark = message.find(kStatementMark);
  if (mark == std::string_view::npos) return std::nullopt;
  return StatementHeader{TrimSpaces(message.substr(0, mark)),
                         TrimSpaces(message.substr(mark + kStatementMark.size()))};
}

std::optional<BindLine> ParseBindLine(std::string_view message) {
  constexpr std::string_view kBind = "Bind variable ";
  while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  if (!message.starts_with(kBind)) return std::nullopt;
  std::size_t at = kBind.size();
  std::uint64_t number = 0;
  const std::size_t digits_from = at;
  while (at < message.size() && IsDigit(message[at])) {
    number = number * 10 + static_cast<std::uint64_t>(message[at] - '0');
    if (number > kMaxBind) return std::nullopt;
    ++at;
  }
  if (at == digits_from || number == 0 || at >= message.size() || message[at] != ':') {
    return std::nullopt;
  }
  ++at;
  if (at < message.size() && message[at] == ' ') ++at;
  return BindLine{static_cast<std::uint32_t>(number), message.substr(at)};
}

std::optional<std::int64_t> ParseSecondsText(std::string_view text) {
  constexpr std::int64_t kMaxWholeSeconds = 9'000'000'000;  // nanoseconds stay within 63 bits
  std::size_t at = 0;
  std::int64_t whole = 0;
  while (at < text.size() && IsDigit(text[at])) {
    whole = whole * 10 + (text[at] - '0');
    if (whole > kMaxWholeSeconds) return std::nullopt;
    ++at;
  }
  bool any_digit = at > 0;
  std::int64_t fraction = 0;
  std::int64_t scale = 100'000'000;  // the first fraction digit's worth in nanoseconds
  if (at < text.size() && text[at] == '.') {
    ++at;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
      any_digit = true;
    }
  }
  if (!any_digit || at != text.size()) return std::nullopt;
  return whole * 1'000'000'000 + fraction;
}

std::optional<TimingLine> ParseTimingLine(std::string_view message) {
  constexpr std::string_view kStart = "SQL Statement ";
  constexpr std::string_view kMiddle = " Time for SQL Cursor with ID ";
  // How the server writes it, taken in one compare; else any stars and
  // spaces before "SQL Statement ".
  constexpr std::string_view kUsualStart = "***** SQL Statement ";
  if (message.size() >= kUsualStart.size() &&
      std::memcmp(message.data(), kUsualStart.data(), kUsualStart.size()) == 0) {
    message.remove_prefix(kUsualStart.size());
  } else {
    while (!message.empty() && (message.front() == '*' || message.front() == ' ')) message.remove_prefix(1);
    if (!message.starts_with(kStart)) return std::nullopt;
    message.remove_prefix(kStart.size());
  }
  // The phase is a word or two: a walk to each space, with a compare of
  // known size there, beats a general search.
  if (message.size() >= kMiddle.size() && std::memcmp(message.data(), kMiddle.data(), kMiddle.size()) == 0) {
    return std::nullopt;  // no phase
  }
  // Older servers name no cursor: " Time: " follows the phase.
  constexpr std::string_view kNoCursor = " Time: ";
  std::size_t middle = 1;
  bool named = true;
  for (;; ++middle) {
    if (middle + kNoCursor.size() > message.size()) return std::nullopt;
    if (message[middle] != ' ') continue;
    if (middle + kMiddle.size() <= message.size() &&
        std::memcmp(message.data() + middle, kMiddle.data(), kMiddle.size()) == 0) {
      break;
    }
    if (std::memcmp(message.data() + middle, kNoCursor.data(), kNoCursor.size()) == 0) {
      named = false;
      break;
    }
  }
  const std::string_view phase = message.substr(0, middle);
  std::string_view id;
  if (named) {
    message.remove_prefix(middle + kMiddle.size());
    std::size_t colon = 0;
    while (colon + 1 < message.size() && (message[colon] != ':' || message[colon + 1] != ' ')) ++colon;
    if (colon + 1 >= message.size()) return std::nullopt;
    id = TrimSpaces(message.substr(0, colon));
    message.remove_prefix(colon + 2);
  } else {
    message.remove_prefix(middle + kNoCursor.size());
  }
  while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  std::size_t number_end = 0;
  while (number_end < message.size() && (IsDigit(message[number_end]) || message[number_end] == '.')) {
    ++number_end;
  }
  const std::optional<std::int64_t> nanoseconds = ParseSecondsText(message.substr(0, number_end));
  if (!nanoseconds) return std::nullopt;
  message.remove_prefix(number_end);
  while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  constexpr std::string_view kUnit = "second";
  if (message.size() < kUnit.size() || std::memcmp(message.data(), kUnit.data(), kUnit.size()) != 0) {
    return std::nullopt;
  }
  return TimingLine{phase, id, *nanoseconds};
}

}  // namespace sqlglean::sqllog
