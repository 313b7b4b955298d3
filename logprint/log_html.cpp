/*
 * Builds the whole HTML report as one string. It writes a head with the style and an error hook,
 * then a header naming the inputs, any filter and any baseline, then tiles of totals. After those
 * come the timeline, summary, comparison, sessions, slowest statements and line counts, each
 * appended in that order by its own function. Log text comes in each input's own encoding, so
 * every piece goes through the converter InputConverters gives for its file before Escape prepares
 * it for HTML. Numbers are grouped with commas, with raw values in data-value attributes for
 * sorting. The page ends with the report data as JSON inside a script element, then the page's
 * script.
 */
#include "logprint/log_html.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "io/byte_source.h"
#include "logprint/inline_binds.h"
#include "logprint/log_json.h"
#include "logprint/log_text.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::logprint {

using sqllog::LogCounts;
using sqllog::LogStatement;
using sqllog::OtherLine;
using sqllog::Seconds;
using sqllog::Text;

namespace {

// Text (UTF-8) for HTML: the five characters with a meaning escaped.
std::string Escape(std::string_view text) {
  std::string out;
  // An eighth more room covers the usual few escapes without growing the string again.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r': break;  // CR LF shows as one line end
      default: out += c;
    }
  }
  return out;
}

// Seconds since 1970 on the log's wall clock as "2005-07-14 10:30:00".
std::string StampFromSeconds(std::int64_t seconds) {
  // Division truncates toward zero; the correction below makes it floor division, so a moment
  // before 1970 still gets a rest from 0 to 86399. For example, -1 s gives day -1 and rest 86399,
  // that is 1969-12-31 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from a day count (Howard Hinnant's algorithm).
  days += 719468;
  // Eras are 400 years of 146097 days; negative day counts round down to the era before.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  // month_index 0 is March, so 10 and 11 are January and February, which belong to the next civil
  // year (the +1 below).
  const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // One buffer size serves every stamp; snprintf truncates rather than overruns.
  char text[128];  // room for any year the count can name
  std::snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64,
                year, month, day, rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A statement (UTF-8) on one line, cut to `limit` bytes with an ellipsis
// where more follows: how a table row and a trace step name it.
std::string OneLine(std::string_view sql, std::size_t limit) {
  std::string line;
  bool space = false;
  for (char c : sql) {
    // Every byte at or below space, tabs and line ends included, collapses into one pending space.
    // Leading ones are dropped because `space` stays false while the line is empty; trailing ones
    // vanish because the space is written only before a following byte. Bytes 0x80 and above count
    // as text.
    if (static_cast<unsigned char>(c) <= ' ') {
      space = !line.empty();
      continue;
    }
    // The cut happens only when another visible byte follows, so text that ends at the limit stays
    // whole. With limit 3, "abcd" gives "abc…", the ellipsis adding three bytes.
    if (line.size() >= limit) {
      // Not in the middle of a UTF-8 sequence: one that goes on is dropped.
      if (IsContinuationByte(c)) {
        while (!line.empty() && IsContinuationByte(line.back())) line.pop_back();
        if (!line.empty()) line.pop_back();
      }
      line += "\u2026";
      break;
    }
    if (space) line += ' ';
    space = false;
    line += c;
  }
  return line;
}

std::string Percent(std::int64_t part, std::int64_t whole) {
  // A whole of zero or below shows as 0%, rather than being divided by.
  if (whole <= 0) return "0%";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// A number's whole digits in groups of three, "8,553,255,926.29": every
// number on the page is written so, and the page's script writes its own so.
std::string Grouped(std::string number) {
  // Only the run of digits after an optional minus is grouped, so a fraction stays as it is. For
  // "-1234567.89", end is 8 and commas go in at 5 and then at 2, giving "-1,234,567.89".
  const std::size_t start = !number.empty() && number[0] == '-' ? 1 : 0;
  std::size_t end = start;
  while (end < number.size() && number[end] >= '0' && number[end] <= '9') ++end;
  // Inserting from the right keeps the positions still to come valid.
  for (std::size_t at = end; at > start + 3; at -= 3) number.insert(at - 3, ",");
  return number;
}

std::string Number(std::uint64_t n) { return Grouped(std::to_string(n)); }

// Seconds as the page shows them: SecondsText, grouped.
std::string PageSeconds(std::int64_t nanoseconds) { return Grouped(SecondsText(nanoseconds)); }

void AppendTile(std::string& page, const std::string& value, const std::string& label) {
  page += "<div class=\"tile\"><b>" + value + "</b><span>" + label + "</span></div>\n";
}

// Data for the script: the timeline, and the summary and slowest statements
// once more, for other programs that read the page. Appended to `page`,
// which takes room at once for it and for the `room_after` bytes that end
// the page.
void AppendReportData(std::string& page, const ReportInput& input, const std::vector<const SummaryRow*>& rows,
                      InputConverters& converters, std::size_t room_after) {
  // Written as text, not built as a JSON value first: a value's destruction
  // takes memory of its own, which would end the program were memory to
  // run out while the page is made.
  std::string text;
  text += "{\"statements\":";
  AppendJsonInteger(std::uint64_t{input.timeline->statements()}, text);
  // Each point becomes [seconds, cost in seconds, index into "kinds", id, "file:line", timed
  // flag]. Kind names are listed once, and points refer to them by index.
  const std::vector<const TimelinePoint*> kept = input.timeline->PointsInOrder();
  std::vector<std::string> kind_names;
  std::string points;
  // Points come from few files: each file's converter and name are found
  // once for a run of its points.
  const std::string* file = nullptr;
  Utf8Converter* converter = nullptr;
  std::string file_name;
  std::string kind_scratch;
  std::string id_scratch;
  for (const TimelinePoint* kept_point : kept) {
    const TimelinePoint& point = *kept_point;
    // Also taken for the first point, whose file may be null, because `converter` starts out null.
    if (converter == nullptr || point.file != file) {
      file = point.file;
      converter = &converters.For(file);
      file_name = FileNameUtf8(file, *converter) + ":";
    }
    // `kind` may point into kind_scratch, which the next point overwrites, so a new name is stored
    // as a string of its own.
    const std::string_view kind = converter->Utf8View(point.kind, kind_scratch);
    // A linear search over the kinds seen so far gives each kind its first-met index.
    auto found = std::find(kind_names.begin(), kind_names.end(), kind);
    if (found == kind_names.end()) found = kind_names.insert(kind_names.end(), std::string(kind));
    points += points.empty() ? "[" : ",[";
    AppendJsonInteger(std::int64_t{point.seconds}, points);
    points += ',';
    AppendJsonNumber(Seconds(point.cost_nanoseconds), points);
    points += ',';
    AppendJsonInteger(std::int64_t{found - kind_names.begin()}, points);
    points += ',';
    AppendJsonString(converter->Utf8View(point.id, id_scratch), points);
    points += ',';
    AppendJsonString(file_name + std::to_string(point.line), points);
    // Whether it has timing lines: a cost of 0 s is drawn apart from none.
    points += point.timed ? ",1]" : ",0]";
  }
  text += ",\"kinds\":[";
  for (std::size_t k = 0; k < kind_names.size(); ++k) {
    if (k > 0) text += ',';
    AppendJsonString(kind_names[k], text);
  }
  text += "],\"points\":[";
  text += points;
  // Buckets go out as three parallel arrays (start, count, cost), one entry per bucket, in the
  // order Buckets returns.
  text += "],\"buckets\":{\"seconds\":";
  AppendJsonInteger(std::int64_t{input.timeline->bucket_seconds()}, text);
  const std::vector<TimelineBucket> buckets = input.timeline->Buckets();
  text += ",\"from\":[";
  for (std::size_t k = 0; k < buckets.size(); ++k) {
    if (k > 0) text += ',';
    AppendJsonInteger(std::int64_t{buckets[k].from_seconds}, text);
  }
  text += "],\"count\":[";
  for (std::size_t k = 0; k < buckets.size(); ++k) {
    if (k > 0) text += ',';
    AppendJsonInteger(std::uint64_t{buckets[k].count}, text);
  }
  text += "],\"cost\":[";
  for (std::size_t k = 0; k < buckets.size(); ++k) {
    if (k > 0) text += ',';
    AppendJsonNumber(Seconds(buckets[k].cost_nanoseconds), text);
  }
  text += "]},\"summary\":[";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const SummaryRow& row = *rows[k];
    Utf8Converter& row_converter = converters.For(row.file);
    // The rank is the row's 1-based place in `rows`, the order the summary table shows.
    text += k > 0 ? ",{\"rank\":" : "{\"rank\":";
    AppendJsonInteger(std::uint64_t{k + 1}, text);
    text += ",\"count\":";
    AppendJsonInteger(std::uint64_t{row.count()}, text);
    text += ",\"total\":";
    AppendJsonNumber(Seconds(row.total_nanoseconds()), text);
    text += ",\"mean\":";
    AppendJsonNumber(Seconds(row.mean_nanoseconds()), text);
    text += ",\"max\":";
    AppendJsonNumber(Seconds(row.max_nanoseconds()), text);
    text += ",\"min\":";
    AppendJsonNumber(Seconds(row.costs.min()), text);
    text += ",\"median\":";
    AppendJsonNumber(Seconds(row.costs.Percentile(50)), text);
    text += ",\"p95\":";
    AppendJsonNumber(Seconds(row.costs.Percentile(95)), text);
    text += ",\"p99\":";
    AppendJsonNumber(Seconds(row.costs.Percentile(99)), text);
    text += ",\"stddev\":";
    // StandardDeviation is a double in nanoseconds, so it is divided here rather than passed to
    // Seconds.
    AppendJsonNumber(row.costs.StandardDeviation() / 1e9, text);
    text += ",\"histogram\":[";
    for (std::size_t b = 0; b < row.costs.histogram().size(); ++b) {
      if (b > 0) text += ',';
      AppendJsonInteger(std::uint64_t{row.costs.histogram()[b]}, text);
    }
    text += "],\"group\":";
    // Every text of a row goes through the converter for the file the row's text came from.
    AppendJsonString(row_converter.ToUtf8(row.key), text);
    text += ",\"file\":";
    AppendJsonString(FileNameUtf8(row.file, row_converter), text);
    text += ",\"line\":";
    AppendJsonInteger(std::uint64_t{row.line}, text);
    text += ",\"kind\":";
    AppendJsonString(row_converter.ToUtf8(row.kind), text);
    text += ",\"sql\":";
    AppendJsonString(row_converter.ToUtf8(row.sql), text);
    text += '}';
  }
  text += "],\"slowest\":[";
  for (std::size_t k = 0; k < input.slowest.size(); ++k) {
    if (k > 0) text += ',';
    const ReportStatement& shown = input.slowest[k];
    // Its --json line, less the line's end.
    AppendStatementJson(*shown.statement, shown.sql, shown.fingerprint, converters.For(shown.statement->file), text);
    // AppendStatementJson ends its line with a LF; removing it lets the entries be joined by
    // commas.
    text.pop_back();
  }
  text += "]}";
  // Inside a script element "</script>" or "<!--" would end or confuse it;
  // '<' appears only within JSON strings, where \u003c means the same.
  constexpr std::string_view kLessThan = "\\u003c";
  // Counting first lets one reserve cover the escaped text and the page's tail, since each '<'
  // grows by five bytes.
  const auto less_thans = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
  page.reserve(page.size() + text.size() + less_thans * (kLessThan.size() - 1) + room_after);
  std::size_t start = 0;
  // Copies the text between one '<' and the next, with each '<' replaced by its escape.
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', start)) {
    page.append(text, start, at - start);
    page += kLessThan;
    start = at + 1;
  }
  // The rest after the last '<', or the whole text when it has none.
  page.append(text, start, std::string::npos);
}

// The decade buckets' names, as the text summary writes them.
constexpr const char* kBucketNames[sqllog::CostDistribution::kBuckets] = {
    "\u2264 1 \u00b5s", "\u2264 10 \u00b5s", "\u2264 100 \u00b5s", "\u2264 1 ms", "\u2264 10 ms",
    "\u2264 100 ms", "\u2264 1 s", "\u2264 10 s", "> 10 s"};

// A group's histogram as a small inline drawing: a bar for each decade,
// as tall as its count against the group's fullest; its title names them.
std::string HistogramSvg(const sqllog::CostDistribution& costs) {
  const auto& histogram = costs.histogram();
  // The fullest bucket scales every bar. When it is 0, every height is 0 and the division below
  // never runs.
  const std::uint64_t most = *std::max_element(histogram.begin(), histogram.end());
  std::string title;
  for (std::size_t b = 0; b < histogram.size(); ++b) {
    if (b > 0) title += ", ";
    title += std::string(kBucketNames[b]) + ": " + Number(histogram[b]);
  }
  // Each bar is 8 wide with a gap of 2, so the drawing is 10 per bucket wide. Its height of 24
  // holds a bar area of 22 plus a base strip of 2.
  constexpr int kBar = 8, kGap = 2, kHeight = 22;
  std::string svg = "<svg class=\"histogram\" width=\"" +
                    std::to_string(static_cast<int>(histogram.size()) * (kBar + kGap)) + "\" height=\"" +
                    std::to_string(kHeight + 2) + "\" role=\"img\" aria-label=\"" + title + "\"><title>" + title +
                    "</title>";
  for (std::size_t b = 0; b < histogram.size(); ++b) {
    const int x = static_cast<int>(b) * (kBar + kGap);
    // A count above 0 shows, however small beside the most.
    const int height = histogram[b] == 0 ? 0
                                         : std::max(2, static_cast<int>(std::lround(
                                                           kHeight * static_cast<double>(histogram[b]) /
                                                           static_cast<double>(most))));
    svg += "<rect class=\"base\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kHeight) +
           "\" width=\"" + std::to_string(kBar) + "\" height=\"2\"/>";
    if (height > 0) {
      // SVG y grows downward, so y = 24 − height makes every bar end at the bottom edge, covering
      // its base strip.
      svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kHeight + 2 - height) +
             "\" width=\"" + std::to_string(kBar) + "\" height=\"" + std::to_string(height) + "\"/>";
    }
  }
  return svg + "</svg>";
}

// What a row stands for, as the summary's note says it.
std::string GroupNote(GroupBy by) {
  switch (by) {
    case GroupBy::kFingerprint:
      return "One row per shape of statement: statements whose tidied text has the same fingerprint (literals and "
             "bind values aside), shown by the costliest of them.";
    case GroupBy::kExact: return "One row per distinct tidied statement (bind values aside).";
    case GroupBy::kTable:
      return "One row per first table named, shown by the costliest of its statements.";
    case GroupBy::kSession: return "One row per session, shown by the costliest of its statements.";
  }
  // Reached only for a value outside the four groupings.
  return "";
}

void AppendSummaryTable(std::string& page, const ReportInput& input, const std::vector<const SummaryRow*>& rows,
                        InputConverters& converters) {
  const LogSummary& summary = *input.summary;
  page += "<section id=\"summary\">\n<h2>Statements by total cost</h2>\n";
  page += "<p class=\"note\">" + GroupNote(summary.by()) +
          " The costs of each: the smallest, the median, the 95th and 99th percentiles (nearest rank), the largest, "
          "the spread (standard deviation) and a bar for each decade from 1 \u00b5s to over 10 s. Click a heading "
          "to sort; click a statement to see it whole.";
  // `rows` may have been trimmed by HtmlReport, while summary.size() counts every group.
  if (rows.size() < summary.size()) {
    page += " The " + Number(rows.size()) + " costliest of " + Number(summary.size()) + " are shown.";
  }
  page += "</p>\n<table id=\"summary-table\" class=\"sortable\">\n<thead><tr>"
          "<th data-type=\"number\">#</th><th data-type=\"number\">count</th>"
          "<th data-type=\"number\">total s</th><th data-type=\"number\">share</th>"
          "<th data-type=\"number\">mean s</th><th data-type=\"number\">min s</th>"
          "<th data-type=\"number\">median s</th><th data-type=\"number\">p95 s</th>"
          "<th data-type=\"number\">p99 s</th><th data-type=\"number\">max s</th>"
          "<th data-type=\"number\">spread s</th><th data-type=\"none\">costs</th>"
          "<th data-type=\"text\">first at</th><th data-type=\"text\">statement</th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const SummaryRow& row = *rows[k];
    const sqllog::CostDistribution& costs = row.costs;
    Utf8Converter& converter = converters.For(row.file);
    const std::string sql = converter.ToUtf8(row.sql);
    const std::string file = FileNameUtf8(row.file, converter);
    // The count cell carries the plain number in data-value because its shown text holds commas.
    // The spread is a double in nanoseconds, rounded to a whole count before it is formatted.
    page += "<tr><td>" + Number(k + 1) + "</td><td data-value=\"" + std::to_string(row.count()) + "\">" +
            Number(row.count()) + "</td><td>" + PageSeconds(row.total_nanoseconds()) + "</td><td>" +
            Percent(row.total_nanoseconds(), summary.total_nanoseconds()) + "</td><td>" +
            Grouped(RoundedSecondsText(row.mean_nanoseconds())) + "</td><td>" + PageSeconds(costs.min()) +
            "</td><td>" + PageSeconds(costs.Percentile(50)) + "</td><td>" + PageSeconds(costs.Percentile(95)) +
            "</td><td>" + PageSeconds(costs.Percentile(99)) + "</td><td>" + PageSeconds(costs.max()) + "</td><td>" +
            Grouped(RoundedSecondsText(static_cast<std::int64_t>(std::llround(costs.StandardDeviation())))) +
            "</td>";
    page += "<td class=\"costs\"";
    // A nonzero digit count means the group exceeded kMaxDistinct distinct costs. The title then
    // warns that the figures from min to spread come from costs cut to that many significant
    // digits.
    if (costs.significant_digits() != 0) {
      page += " title=\"more than " + Number(sqllog::CostDistribution::kMaxDistinct) +
              " distinct costs: min to spread are read from them cut to " +
              std::to_string(costs.significant_digits()) + " significant digits\"";
    }
    page += ">" + HistogramSvg(costs) + "</td>";
    page += "<td class=\"at\">" + Escape(file + ":" + std::to_string(row.line)) + "</td>";
    // The row shows the statement on one line cut to 140 bytes; the whole text opens beneath it on
    // click.
    page += "<td class=\"sql\"><details><summary>" + Escape(OneLine(sql, 140)) + "</summary><pre>" + Escape(sql) +
            "</pre></details></td></tr>\n";
  }
  page += "</tbody>\n</table>\n</section>\n";
}

// The slowest section's heading: it says so when nothing was found, and
// when the statements shown are merely the first because no cost tells
// them apart.
std::string SlowestHeading(const ReportInput& input) {
  const std::size_t shown = input.slowest.size();
  // The checks run in order: no statements at all, then no timing line in any input, then timings
  // that add up to zero. Only past all three are the statements shown ranked by cost; in the two
  // middle cases they are merely the log's first.
  if (shown == 0) return "Slowest statements: no statement found";
  const std::string first = shown == 1 ? "this is the first in the log" : "these are the first " + Number(shown) +
                                                                              " in the log";
  if (input.counts->timing_lines == 0) return "No statement has a timing: " + first;
  if (input.summary->total_nanoseconds() == 0) return "Every statement's timings add to 0 s: " + first;
  return shown == 1 ? "The slowest statement" : "The " + Number(shown) + " slowest statements";
}

void AppendSlowest(std::string& page, const ReportInput& input, InputConverters& converters) {
  page += "<section id=\"slowest\">\n<h2>" + SlowestHeading(input) + "</h2>\n";
  if (input.slowest.empty()) page += "<p class=\"note\">The input holds no statements.</p>\n";
  for (std::size_t k = 0; k < input.slowest.size(); ++k) {
    const LogStatement& statement = *input.slowest[k].statement;
    Utf8Converter& converter = converters.For(statement.file);
    const std::string file = FileNameUtf8(statement.file, converter);
    const std::string location = file + ":" + std::to_string(statement.line);
    // The slow-N id is what the timeline's click jumps to, and data-at carries the same file:line
    // the heading shows. An empty kind is shown as "statement".
    page += "<article class=\"statement\" id=\"slow-" + std::to_string(k + 1) + "\" data-at=\"" + Escape(location) +
            "\">\n<h3><span class=\"rank\">#" + Number(k + 1) + "</span> <span class=\"cost\">" +
            PageSeconds(statement.cost_nanoseconds) + " s</span> " +
            Escape(converter.ToUtf8(statement.kind.empty() ? std::string("statement") : statement.kind)) + " " +
            Escape(converter.ToUtf8(statement.id)) + "</h3>\n<p class=\"meta\">" +
            Escape(converter.ToUtf8(statement.stamp)) + " &middot; " + Escape(location) + " &middot; ";
    // Otherwise each timing line is listed as its phase and seconds, comma separated.
    if (statement.times.empty()) page += "no timing lines";
    for (std::size_t t = 0; t < statement.times.size(); ++t) {
      if (t > 0) page += ", ";
      page += Escape(converter.ToUtf8(statement.times[t].phase)) + " " +
              PageSeconds(statement.times[t].nanoseconds) + " s";
    }
    page += "</p>\n";
    bool any_bind = false;
    for (const sqllog::LogBind& bind : statement.binds) {
      // The table is opened only at the first bind, so a statement without binds gets none.
      if (!any_bind) page += "<table class=\"binds\"><tbody>\n";
      any_bind = true;
      // Each value is written as an SQL literal before conversion and escaping.
      page += "<tr><th>:" + std::to_string(bind.number) + "</th><td><code>" +
              Escape(converter.ToUtf8(SqlLiteral(bind.value))) + "</code></td></tr>\n";
    }
    if (any_bind) page += "</tbody></table>\n";
    page += "<pre class=\"sql\">" + Escape(converter.ToUtf8(input.slowest[k].sql)) + "</pre>\n</article>\n";
  }
  page += "</section>\n";
}

// "+3 s", "+2 min 5 s", "+1 h 2 min": the time since the step before.
std::string GapText(std::int64_t seconds) {
  // A negative gap is the positive one with its '+' replaced by '-': -65 gives "-1 min 5 s".
  if (seconds < 0) return "-" + GapText(-seconds).substr(1);
  std::string text = "+";
  // A larger unit appears only once it is reached, and the smaller ones always follow it: 3725
  // gives "+1 h 2 min 5 s", 3600 gives "+1 h 0 min 0 s" and 59 gives "+59 s".
  if (seconds >= 3600) text += std::to_string(seconds / 3600) + " h ";
  if (seconds >= 60) text += std::to_string(seconds / 60 % 60) + " min ";
  return text + std::to_string(seconds % 60) + " s";
}

// The sessions, costliest first, each opening to its statements in order
// with the time between them: what one user's clicks made the server do.
void AppendSessions(std::string& page, const ReportInput& input, InputConverters& converters) {
  // Without a session table, or with an empty one, the section is left out entirely.
  if (input.sessions == nullptr || input.sessions->size() == 0) return;
  const sqllog::SessionTable& sessions = *input.sessions;
  std::vector<const sqllog::SessionTable::Entry*> ranked;
  ranked.reserve(sessions.size());
  for (std::size_t k = 0; k < sessions.size(); ++k) ranked.push_back(&sessions[k]);
  // stable_sort keeps sessions of equal cost in their table order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto* a, const auto* b) {
    return a->second.cost_nanoseconds > b->second.cost_nanoseconds;
  });
  constexpr std::size_t kShown = 100;
  const std::size_t shown = std::min(ranked.size(), kShown);
  // Session names and stamps belong to no single file, so they go through the converter for null,
  // that is, the default encoding.
  Utf8Converter& names = converters.For(nullptr);
  page += "<section id=\"sessions\">\n<h2>Sessions</h2>\n<p class=\"note\">Each session's statements, their total "
          "cost and first and last stamp. Click a session to see what it ran, in order, with the time between its "
          "statements.";
  if (shown < ranked.size()) {
    page += " The " + Number(shown) + " costliest of " + Number(ranked.size()) + " sessions are shown.";
  }
  // A nonzero untraced count means statements of sessions past the first kSessions were counted
  // but not kept.
  if (input.traces != nullptr && input.traces->untraced() != 0) {
    page += " The statements of the first " + Number(SessionTraces::kSessions) +
            " sessions are kept for their traces; " + Number(input.traces->untraced()) + " statements of later " +
            "sessions are counted only.";
  }
  page += "</p>\n<table id=\"sessions-table\" class=\"sortable\">\n<thead><tr>"
          "<th data-type=\"text\">session</th><th data-type=\"number\">statements</th>"
          "<th data-type=\"number\">total s</th><th data-type=\"text\">first stamp</th>"
          "<th data-type=\"text\">last stamp</th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < shown; ++k) {
    const auto& [session, stats] = *ranked[k];
    const std::string name = names.ToUtf8(session);
    page += "<tr><td class=\"session\"><details id=\"session-" + std::to_string(k + 1) + "\"><summary>" +
            Escape(name) + "</summary>";
    // Find gives null for a session whose statements were not kept, and so does a missing trace
    // set.
    const SessionTrace* trace = input.traces != nullptr ? input.traces->Find(session) : nullptr;
    if (trace == nullptr) {
      page += "<p class=\"note\">Its statements were not kept (a later session than the first " +
              Number(SessionTraces::kSessions) + ").</p>";
    } else {
      page += "<ol class=\"trace\">";
      const TraceStep* previous = nullptr;
      for (const TraceStep& step : trace->steps) {
        Utf8Converter& converter = converters.For(step.file);
        page += "<li><span class=\"when\">" + (step.stamped ? StampFromSeconds(step.seconds) : std::string("-"));
        // A gap is shown only between two stamped steps in a row.
        if (previous != nullptr && previous->stamped && step.stamped) {
          page += " (" + GapText(step.seconds - previous->seconds) + ")";
        }
        page += "</span> <span class=\"cost\">" + PageSeconds(step.cost_nanoseconds) + " s</span> " +
                Escape(converter.ToUtf8(step.kind)) + " <span class=\"at\">" +
                Escape(FileNameUtf8(step.file, converter) + ":" + std::to_string(step.line)) +
                "</span> <code>" + Escape(OneLine(converter.ToUtf8(step.text), SessionTraces::kTextBytes)) +
                "</code></li>";
        previous = &step;
      }
      page += "</ol>";
      // left_out counts the session's statements past those its trace kept.
      if (trace->left_out != 0) {
        page += "<p class=\"note\">and " + Number(trace->left_out) + " statements more.</p>";
      }
    }
    page += "</details></td><td data-value=\"" + std::to_string(stats.statements) + "\">" +
            Number(stats.statements) + "</td><td>" + PageSeconds(stats.cost_nanoseconds) + "</td><td>" +
            Escape(names.ToUtf8(stats.first_stamp)) + "</td><td>" + Escape(names.ToUtf8(stats.last_stamp)) +
            "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n</section>\n";
}

// The groups set against those of a baseline, the most cost added first.
void AppendComparison(std::string& page, const ReportInput& input, InputConverters& converters) {
  // With no comparison the section is left out entirely.
  if (input.compared == nullptr) return;
  const std::vector<BaselineRow>& rows = *input.compared;
  constexpr std::size_t kShown = 100;
  const std::size_t shown = std::min(rows.size(), kShown);
  page += "<section id=\"baseline\">\n<h2>Compared with the baseline</h2>\n<p class=\"note\">Each group's count, "
          "total cost and 95th percentile in the baseline (before) and in the logs read (after), the cost added and "
          "the ratio of the totals; new groups ran only after, gone ones only before. The most cost added first.";
  if (shown < rows.size()) page += " The first " + Number(shown) + " of " + Number(rows.size()) + " are shown.";
  page += "</p>\n";
  if (rows.empty()) page += "<p class=\"note\">Neither set holds a statement.</p>\n";
  page += "<table id=\"baseline-table\" class=\"sortable\">\n<thead><tr>"
          "<th data-type=\"number\">#</th><th data-type=\"text\">status</th>"
          "<th data-type=\"number\">count before</th><th data-type=\"number\">count after</th>"
          "<th data-type=\"number\">total before s</th><th data-type=\"number\">total after s</th>"
          "<th data-type=\"number\">added s</th><th data-type=\"number\">p95 before s</th>"
          "<th data-type=\"number\">p95 after s</th><th data-type=\"number\">ratio</th>"
          "<th data-type=\"text\">statement</th></tr></thead>\n<tbody>\n";
  const auto figure = [](const std::optional<GroupFigures>& figures, auto get) {
    return figures ? get(*figures) : std::string("-");
  };
  for (std::size_t k = 0; k < shown; ++k) {
    const BaselineRow& row = rows[k];
    // A row with an after side took its text from the logs read, so it uses their converters. A
    // gone row's text came from the baseline and uses the baseline's converters when given, else
    // the logs'.
    Utf8Converter& converter = row.after || input.baseline_converters == nullptr
                                   ? converters.For(row.file)
                                   : input.baseline_converters->For(row.file);
    const std::string sql = converter.ToUtf8(row.sql);
    const std::int64_t added = row.added_nanoseconds;
    char ratio[32] = "-";
    // The ratio stays "-" when the row has none: a group on one side only, or a before total of 0.
    if (row.ratio) std::snprintf(ratio, sizeof ratio, "%.2f", *row.ratio);
    page += "<tr class=\"" + std::string(StatusName(row.status)) + "\"><td>" + Number(k + 1) + "</td><td>" +
            std::string(StatusName(row.status)) + "</td><td>" +
            figure(row.before, [](const GroupFigures& f) { return Number(f.count); }) + "</td><td>" +
            figure(row.after, [](const GroupFigures& f) { return Number(f.count); }) + "</td><td>" +
            figure(row.before, [](const GroupFigures& f) { return PageSeconds(f.total_nanoseconds); }) +
            "</td><td>" +
            figure(row.after, [](const GroupFigures& f) { return PageSeconds(f.total_nanoseconds); }) +
            "</td><td data-value=\"" + std::to_string(sqllog::Seconds(added)) + "\">" +
            (added < 0 ? "-" + PageSeconds(added == INT64_MIN ? INT64_MAX : -added)
                       : (added > 0 ? "+" : "") + PageSeconds(added)) +
            "</td><td>" +
            figure(row.before, [](const GroupFigures& f) { return PageSeconds(f.p95_nanoseconds); }) + "</td><td>" +
            figure(row.after, [](const GroupFigures& f) { return PageSeconds(f.p95_nanoseconds); }) + "</td><td>" +
            ratio + "</td><td class=\"sql\"><details><summary>" + Escape(OneLine(sql, 140)) +
            "</summary><pre>" + Escape(sql) + "</pre></details></td></tr>\n";
  }
  page += "</tbody>\n</table>\n</section>\n";
}

void AppendCounts(std::string& page, const LogCounts& counts) {
  // other_by_kind is indexed by the OtherLine values.
  const auto& other = counts.other_by_kind;
  // Labels are written into the page as they are, which is why they may hold &nbsp; and <code>.
  auto row = [&page](const std::string& name, std::uint64_t n) {
    page += "<tr><th>" + name + "</th><td>" + Number(n) + "</td></tr>\n";
  };
  page += "<section id=\"counts\">\n<h2>Every line of the input</h2>\n<table class=\"counts\"><tbody>\n";
  row("lines", counts.lines);
  row("&nbsp;&nbsp;statement text (header records and the lines that follow them)", counts.statement_lines);
  row("&nbsp;&nbsp;bind values", counts.bind_lines);
  row("&nbsp;&nbsp;timings", counts.timing_lines);
  row("&nbsp;&nbsp;other lines (<code>sqlglean log --other</code> prints them)", counts.other_lines);
  row("&nbsp;&nbsp;&nbsp;&nbsp;before the first record", other[static_cast<int>(OtherLine::kBeforeFirstRecord)]);
  row("&nbsp;&nbsp;&nbsp;&nbsp;records of other kinds", other[static_cast<int>(OtherLine::kRecord)]);
  row("&nbsp;&nbsp;&nbsp;&nbsp;lines continuing them", other[static_cast<int>(OtherLine::kContinuation)]);
  row("&nbsp;&nbsp;&nbsp;&nbsp;timings reaching no statement", other[static_cast<int>(OtherLine::kUnmatchedTiming)]);
  row("&nbsp;&nbsp;&nbsp;&nbsp;binds before any statement", other[static_cast<int>(OtherLine::kUnmatchedBind)]);
  row("records", counts.records);
  row("statements", counts.statements);
  page += "</tbody></table>\n</section>\n";
}

}  // namespace

std::string HtmlReport(const ReportInput& input, InputConverters& converters) {
  const LogSummary& summary = *input.summary;
  const LogTimeline& timeline = *input.timeline;
  std::vector<const SummaryRow*> rows = summary.Ranked();
  // A summary_rows of 0 keeps every ranked row; otherwise only the costliest that many.
  if (input.summary_rows != 0 && rows.size() > input.summary_rows) rows.resize(input.summary_rows);

  std::string names;
  for (const std::string& name : input.inputs) {
    if (!names.empty()) names += ", ";
    // Input names are file names, not log text, so they go through the default converter, the one
    // for null.
    names += io::IsStandardInput(name) ? std::string(io::kStandardInputName) : FileNameUtf8(&name, converters.For(nullptr));
  }

  std::string page;
  page += kReportStart;
  // kReportStart ends inside an attribute value, which the version and the quote and bracket
  // close.
  page += std::string(Version()) + "\">\n";
  page += "<title>SQL log report: " + Escape(names) + "</title>\n";
  // Set first, so that an error in any later script is seen.
  page += "<script>window.addEventListener('error', function (e) { document.documentElement.setAttribute("
          "'data-report-error', String(e.message || e.type)); });</script>\n";
  page += "<style>\n";
  page += kReportStyle;
  page += "</style>\n</head>\n<body data-report=\"loading\">\n";
  page += "<header>\n<h1>SQL log report</h1>\n<p class=\"inputs\">" + Escape(names) + " &middot; read as " +
          Escape(input.encoding) + " &middot; sqlglean " + Escape(Version()) + "</p>\n";
  // What was chosen of the logs, and what they were compared with.
  std::string chosen;
  // Since and until are written as stamps; a session filter's name is converted like any session
  // name.
  if (input.filter.since) chosen += "from " + StampFromSeconds(*input.filter.since);
  if (input.filter.until) chosen += std::string(chosen.empty() ? "" : " ") + "up to " + StampFromSeconds(*input.filter.until);
  if (!chosen.empty()) chosen = "statements stamped " + chosen;
  if (input.filter.session) {
    chosen += std::string(chosen.empty() ? "" : " &middot; ") + "session " +
              Escape(converters.For(nullptr).ToUtf8(*input.filter.session));
  }
  if (!chosen.empty()) page += "<p class=\"window\">" + chosen + "</p>\n";
  if (input.compared != nullptr) {
    std::string baseline;
    for (const std::string& name : input.baseline_inputs) {
      if (!baseline.empty()) baseline += ", ";
      baseline += io::IsStandardInput(name) ? std::string(io::kStandardInputName)
                                            : FileNameUtf8(&name, converters.For(nullptr));
    }
    page += "<p class=\"baseline-inputs\">compared with " + Escape(baseline) + "</p>\n";
  }
  page += "</header>\n";

  page += "<section class=\"tiles\">\n";
  AppendTile(page, Number(summary.statements()), "statements");
  // Exact grouping is labelled "distinct", any other "groups" followed by the words for its
  // grouping.
  AppendTile(page, Number(summary.size()), summary.by() == GroupBy::kExact ? "distinct" : "groups " + std::string(GroupByWords(summary.by())));
  AppendTile(page, PageSeconds(summary.total_nanoseconds()) + " s", "total cost");
  // First and last stamps exist only when the timeline holds a statement.
  if (timeline.statements() > 0) {
    AppendTile(page, StampFromSeconds(timeline.first_seconds()), "first stamp");
    AppendTile(page, StampFromSeconds(timeline.last_seconds()), "last stamp");
  }
  AppendTile(page, Number(input.counts->lines), "lines read");
  AppendTile(page, Number(input.counts->other_lines), "other lines");
  page += "</section>\n";

  page += "<section id=\"timeline\">\n<h2>Timeline</h2>\n<p class=\"note\">Each dot is one statement: across, its "
          "time stamp; up, its cost (a log scale). The bars behind show the total cost of all statements in each "
          "stretch of time. Hover over a dot to name it; click it to jump to it among the slowest.";
  // Beyond kMaxPoints, only the costliest statements are drawn as dots, while the bars still count
  // them all.
  if (timeline.statements() > LogTimeline::kMaxPoints) {
    page += " The " + Number(LogTimeline::kMaxPoints) + " costliest of " + Number(timeline.statements()) +
            " statements are drawn as dots; the bars count them all.";
  }
  page += "</p>\n<div class=\"plot\" id=\"plot-box\"><canvas id=\"plot\" role=\"img\" "
          "aria-label=\"statement cost over time\"></canvas><div id=\"tip\" hidden></div></div>\n"
          "<div class=\"legend\" id=\"legend\"></div>\n"
          "<noscript><p class=\"note\">The timeline is drawn by the page's script.</p></noscript>\n</section>\n";

  // The sections follow the order of the page; the report data must come after them all.
  AppendSummaryTable(page, input, rows, converters);
  AppendComparison(page, input, converters);
  AppendSessions(page, input, converters);
  AppendSlowest(page, input, converters);
  AppendCounts(page, *input.counts);

  page += "<script type=\"application/json\" id=\"report-data\">";
  constexpr std::string_view kDataEnd = "</script>\n<script>\n";
  const std::string_view script = kReportScript;
  constexpr std::string_view kPageEnd = "</script>\n</body>\n</html>\n";
  // The three closing pieces' sizes are passed so that AppendReportData's single reserve also
  // covers them, and the appends below never regrow a page that may be large.
  AppendReportData(page, input, rows, converters, kDataEnd.size() + script.size() + kPageEnd.size());
  page += kDataEnd;
  page += script;
  page += kPageEnd;
  return page;
}

}  // namespace sqlglean::logprint
