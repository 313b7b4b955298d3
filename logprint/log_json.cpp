#include "logprint/log_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqlglean::logprint {

using sqllog::LogStatement;
using sqllog::LogTiming;
using sqllog::Seconds;

namespace {

using Json = nlohmann::ordered_json;

// What the serializer writes, to the end: compact, and whatever is not UTF-8
// replaced (every text is UTF-8 by then; this is a second line of defence).
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Each ASCII character as nlohmann-json writes it within a string: itself,
// or its escape. Taken from the library once, so that a string written a
// character at a time is what its serializer writes for the whole.
struct AsciiForms {
  std::array<std::array<char, 8>, 128> form{};  // "\\u001f" at the longest
  std::array<std::uint8_t, 128> form_size{};
  std::array<bool, 128> plain{};  // written as it is
  // Every byte from ' ' to DEL but '"' and '\\' is plain: runs of them may
  // be found 16 bytes at a time.
  bool printable_plain = true;
};

const AsciiForms& Ascii() {
  static const AsciiForms forms = [] {
    AsciiForms made;
    for (int c = 0; c < 128; ++c) {
      const std::string dumped = Dump(Json(std::string(1, static_cast<char>(c))));
      const std::string form = dumped.substr(1, dumped.size() - 2);
      std::copy_n(form.data(), std::min(form.size(), made.form[c].size()), made.form[c].data());
      made.form_size[c] = static_cast<std::uint8_t>(std::min(form.size(), made.form[c].size()));
      made.plain[c] = form.size() == 1 && form[0] == static_cast<char>(c);
      if (c >= 0x20 && c != '"' && c != '\\' && !made.plain[c]) made.printable_plain = false;
    }
    return made;
  }();
  return forms;
}

// The end of the run of plain ASCII from `at`.
const char* PlainRunEnd(const char* at, const char* end, const AsciiForms& ascii) {
#if defined(__SSE2__)
  if (ascii.printable_plain) {
    // As signed bytes, control characters and every byte beyond ASCII are
    // below ' '.
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - at >= 16; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i stops = _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (mask != 0) return at + __builtin_ctz(mask);
    }
  }
#endif
  while (at < end && static_cast<unsigned char>(*at) < 0x80 && ascii.plain[static_cast<unsigned char>(*at)]) ++at;
  return at;
}

// The log's text as a JSON string.
void AppendText(std::string_view bytes, Utf8Converter& converter, std::string& scratch, std::string& out) {
  AppendJsonString(converter.Utf8View(bytes, scratch), out);
}

// A file's name as JSON shows it: as it is when it is UTF-8 already (as
// names usually are), else read in the log's encoding into `scratch`.
std::string_view FileNameUtf8View(std::string_view name, Utf8Converter& converter, std::string& scratch) {
  if (IsValidUtf8(name)) return name;
  scratch = converter.ToUtf8(name);
  return scratch;
}

// The fields that name a statement, first in its line and in a late
// timing's: {"file", "line", "id", "kind" (the object left open).
void AppendStatementNames(const std::string* file, std::uint64_t line, std::string_view id, std::string_view kind,
                          Utf8Converter& converter, std::string& scratch, std::string& out) {
  out += "{\"file\":";
  AppendJsonString(file != nullptr ? FileNameUtf8View(*file, converter, scratch) : "-", out);
  out += ",\"line\":";
  AppendJsonInteger(line, out);
  out += ",\"id\":";
  AppendText(id, converter, scratch, out);
  out += ",\"kind\":";
  AppendText(kind, converter, scratch, out);
}

}  // namespace

// `utf8` as a JSON string, byte for byte as the serializer writes it: runs
// of plain ASCII are copied, other ASCII characters take the library's form,
// and every run beyond ASCII is written by the library itself.
void AppendJsonString(std::string_view utf8, std::string& out) {
  const AsciiForms& ascii = Ascii();
  out += '"';
  const char* at = utf8.data();
  const char* const end = at + utf8.size();
  while (at < end) {
    const char* run = at;
    at = PlainRunEnd(at, end, ascii);
    out.append(run, static_cast<std::size_t>(at - run));
    if (at == end) break;
    const auto c = static_cast<unsigned char>(*at);
    if (c < 0x80) {
      out.append(ascii.form[c].data(), ascii.form_size[c]);
      ++at;
      continue;
    }
    run = at;
    while (at < end && static_cast<unsigned char>(*at) >= 0x80) ++at;
    const std::string dumped = Dump(Json(std::string(run, at)));
    out.append(dumped, 1, dumped.size() - 2);
  }
  out += '"';
}

void AppendJsonInteger(std::int64_t value, std::string& out) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendJsonInteger(std::uint64_t value, std::string& out) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Numbers with a fraction as the serializer writes them: the library's own
// shortest form that reads back the same, "null" for what JSON cannot hold.
void AppendJsonNumber(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char digits[64];
  out.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, value));
}

std::string FileNameUtf8(const std::string* file, Utf8Converter& converter) {
  if (file == nullptr) return "-";
  std::string scratch;
  return std::string(FileNameUtf8View(*file, converter, scratch));
}

void AppendStatementJson(const LogStatement& statement, std::string_view sql, std::string_view fingerprint,
                         Utf8Converter& converter, std::string& out) {
  // Written field by field, straight into the line: no object, and no copy
  // of a text that is UTF-8 already. The scratch memory stays with the thread.
  thread_local std::string scratch;
  thread_local std::vector<std::pair<std::string, double>> times;
  out.reserve(out.size() + sql.size() + sql.size() / 4 + 256);  // a CR LF TAB for every line or so
  AppendStatementNames(statement.file, statement.line, statement.id, statement.kind, converter, scratch, out);
  out += ",\"stamp\":";
  AppendText(statement.stamp, converter, scratch, out);
  out += ",\"seconds\":";
  AppendJsonInteger(statement.seconds, out);
  out += ",\"binds\":[";
  // Placeholder :N at index N-1, null where no line gave one.
  std::uint32_t next = 1;
  for (const sqllog::LogBind& bind : statement.binds) {
    for (; next < bind.number; ++next) out += next > 1 ? ",null" : "null";
    if (next > 1) out += ',';
    AppendText(bind.value, converter, scratch, out);
    ++next;
  }
  out += "],\"times\":{";
  // Two phase names that differ only in bytes the encoding lacks share one
  // key, their times added up in the order they came.
  times.clear();
  // A handful of phases is searched in line; many are found by name.
  constexpr std::size_t kSearchedInLine = 8;
  thread_local std::unordered_map<std::string, std::size_t> places;
  bool indexed = false;
  for (const LogTiming& time : statement.times) {
    const std::string_view phase = converter.Utf8View(time.phase, scratch);
    std::size_t found = 0;
    if (times.size() <= kSearchedInLine) {
      while (found < times.size() && times[found].first != phase) ++found;
    } else {
      if (!indexed) {
        places.clear();
        indexed = true;
        for (std::size_t k = 0; k < times.size(); ++k) places.emplace(times[k].first, k);
      }
      const auto place = places.find(std::string(phase));
      found = place == places.end() ? times.size() : place->second;
    }
    if (found == times.size()) {
      times.emplace_back(std::string(phase), 0.0);
      if (indexed) places.emplace(times.back().first, found);
    }
    times[found].second = times[found].second + Seconds(time.nanoseconds);
  }
  for (std::size_t k = 0; k < times.size(); ++k) {
    if (k > 0) out += ',';
    AppendJsonString(times[k].first, out);
    out += ':';
    AppendJsonNumber(times[k].second, out);
  }
  out += "},\"cost\":";
  AppendJsonNumber(Seconds(statement.cost_nanoseconds), out);
  out += ",\"sql\":";
  AppendText(sql, converter, scratch, out);
  out += ",\"session\":";
  if (statement.session.empty()) {
    out += "null";
  } else {
    AppendText(statement.session, converter, scratch, out);
  }
  out += ",\"fingerprint\":";
  AppendText(fingerprint, converter, scratch, out);
  out += "}\n";
}

void AppendGroupJson(const SummaryRow& row, bool lf, Utf8Converter& converter, std::string& out) {
  std::string scratch;
  std::string lf_text;
  // The texts as JSON strings, every CR LF a LF with `lf`.
  auto text = [&](std::string_view bytes) {
    if (lf) {
      lf_text.clear();
      io::AppendWithLineEnds(lf_text, bytes, true);
      bytes = lf_text;
    }
    AppendText(bytes, converter, scratch, out);
  };
  auto seconds = [&out](std::int64_t nanoseconds) { AppendJsonNumber(Seconds(nanoseconds), out); };
  const sqllog::CostDistribution& costs = row.costs;
  out += "{\"group\":";
  text(row.key);
  out += ",\"sql\":";
  text(row.sql);
  out += ",\"count\":";
  AppendJsonInteger(costs.count(), out);
  out += ",\"total\":";
  seconds(costs.total());
  out += ",\"min\":";
  seconds(costs.min());
  out += ",\"median\":";
  seconds(costs.Percentile(50));
  out += ",\"p95\":";
  seconds(costs.Percentile(95));
  out += ",\"p99\":";
  seconds(costs.Percentile(99));
  out += ",\"max\":";
  seconds(costs.max());
  out += ",\"mean\":";
  seconds(costs.mean());
  out += ",\"stddev\":";
  AppendJsonNumber(costs.StandardDeviation() / 1e9, out);
  out += ",\"histogram\":[";
  for (std::size_t k = 0; k < sqllog::CostDistribution::kBuckets; ++k) {
    out += k == 0 ? "[" : ",[";
    if (k < sqllog::CostDistribution::kBucketBounds.size()) {
      seconds(sqllog::CostDistribution::kBucketBounds[k]);
    } else {
      out += "null";
    }
    out += ',';
    AppendJsonInteger(costs.histogram()[k], out);
    out += ']';
  }
  out += "],\"first\":";
  AppendJsonString(FileNameUtf8(row.file, converter) + ":" + std::to_string(row.line), out);
  out += ",\"significant_digits\":";
  if (costs.significant_digits() == 0) {
    out += "null";
  } else {
    AppendJsonInteger(std::int64_t{costs.significant_digits()}, out);
  }
  out += "}\n";
}

void AppendLateTimingJson(const sqllog::LogLateTiming& timing, Utf8Converter& converter, std::string& out) {
  std::string scratch;
  AppendStatementNames(timing.file, timing.statement_line, timing.id, timing.kind, converter, scratch, out);
  out += ",\"late_timing\":{\"phase\":";
  AppendText(timing.phase, converter, scratch, out);
  out += ",\"seconds\":";
  AppendJsonNumber(Seconds(timing.nanoseconds), out);
  out += ",\"line\":";
  AppendJsonInteger(timing.line, out);
  out += "}}\n";
}

nlohmann::ordered_json StatementJson(const LogStatement& statement, std::string_view sql,
                                     std::string_view fingerprint, Utf8Converter& converter) {
  // Read back rather than built, so that the fields are written in one place
  // and a report shows a statement in the bytes --json does. Only the few
  // statements a report holds come here.
  std::string line;
  AppendStatementJson(statement, sql, fingerprint, converter, line);
  return nlohmann::ordered_json::parse(line);
}

}  // namespace sqlglean::logprint
