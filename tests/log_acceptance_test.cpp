// `sqlglean log` end to end on generated logs: every statement of --json,
// --slowest, --inline-binds, --html, --summary, --other and the listing is
// compared with what the generator wrote, and every group's costs with a
// model of them worked out here. The expected SQL is what the
// library's FormatStatement returns for the written text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/corpus/sql_log.h"
#include "sqlglean/sqlglean.hpp"

namespace {

using nlohmann::json;
using sqlglean::bench::WrittenLog;
using sqlglean::bench::WrittenStatement;

// A statement as the command should show it.
struct Truth {
  // Path of the log the statement was written to, exactly as passed on the command line, so it
  // matches the command's "file" field and FILE:LINE strings.
  std::string file;
  // Points into an element of logs_; it stays valid because logs_ is sized once and its statement
  // vectors are never changed after setup.
  const WrittenStatement* written;
  std::string sql;  // FormatStatement's result
  // Index in truth_, which is file order (a.log then b.log) and then position within the file; it
  // is also the tie-breaker for first appearance.
  std::size_t order;
};

// Runs the built CLI through the shell and returns everything it wrote to stdout; stderr is not
// captured. If popen fails, the result is empty and *status is left as it was. A command killed by
// a signal reports -1.
std::string RunCommand(const std::string& arguments, int* status = nullptr) {
  const std::string command = std::string(SQLGLEAN_CLI_PATH) + " " + arguments;
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char block[1 << 16];
  // Reads until fread returns 0, so output of any length is gathered in 64 KiB blocks.
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return out;
}

// getline splits on '\n' only, so a CRLF line keeps its '\r'. A final newline does not produce an
// empty last element, but an empty line in the middle does.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The lines of --json that are statements, and those that are groups
// (which come after them).
std::vector<std::string> JsonLines(const std::string& text, bool groups) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text)) {
    // Statement and group lines are told apart by their opening bytes only, so a line belongs to
    // exactly one of the two lists.
    if (line.starts_with("{\"group\":") == groups) lines.push_back(line);
  }
  return lines;
}

// The rule the command follows, written again plainly: :N outside single
// and double quotes becomes its value in quotes, quotes doubled.
std::string InlineModel(const std::string& sql, const std::vector<std::optional<std::string>>& binds) {
  // Works byte by byte. The quote being inside is remembered as the character that opened it; a
  // doubled quote closes and reopens it, which gives the same result.
  std::string out;
  char quote = 0;
  for (std::size_t k = 0; k < sql.size(); ++k) {
    const char c = sql[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    // Only :1 and up count as placeholders, so :0 or a lone ':' passes through unchanged.
    if (c == ':' && k + 1 < sql.size() && sql[k + 1] >= '1' && sql[k + 1] <= '9') {
      std::size_t end = k + 1;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      // Takes every following digit: with binds {"x", "it's"}, "a = :2" becomes "a = 'it''s'".
      const std::size_t n = std::stoul(sql.substr(k + 1, end - k - 1));
      // An out-of-range number such as :10 with three binds, or a null bind, leaves the colon here
      // and its digits on later passes, so the text stays as written.
      if (n <= binds.size() && binds[n - 1]) {
        out += '\'';
        for (char v : *binds[n - 1]) out += v == '\'' ? std::string("''") : std::string(1, v);
        out += '\'';
        k = end - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Truncates rather than rounds, giving whole seconds and three decimals: 1'234'567'890 ns gives
// "1.234" and 999'999 ns gives "0.000". This matches the listing header's format.
std::string Milliseconds(std::int64_t nanoseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%03" PRId64, nanoseconds / 1'000'000'000,
                nanoseconds / 1'000'000 % 1000);
  return text;
}

class LogAcceptanceTest : public testing::Test {
 protected:
  // Builds the two logs once for the whole suite. The statics are heap pointers so that
  // TearDownTestSuite can free them.
  static void SetUpTestSuite() {
    // The process id in the name keeps concurrent runs from writing into each other's directory.
    directory_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("sqlglean-log-acceptance-" + std::to_string(getpid())));
    std::filesystem::create_directories(*directory_);
    // Sized to two before any log is written, so the addresses of the elements used below never
    // move.
    logs_ = new std::vector<WrittenLog>(2);
    truth_ = new std::vector<Truth>();
    const struct {
      const char* name;
      sqlglean::bench::LineEnds line_ends;
      std::size_t statements;
    } files[] = {{"a.log", sqlglean::bench::LineEnds::kCrLf, 2500}, {"b.log", sqlglean::bench::LineEnds::kMixed, 1200}};
    for (int f = 0; f < 2; ++f) {
      sqlglean::bench::SqlLogOptions options;
      options.statements = files[f].statements;
      // Distinct fixed seeds make each log different from the other but the same on every run.
      options.seed = 100 + static_cast<std::uint64_t>(f);
      options.line_ends = files[f].line_ends;
      const std::string path = (*directory_ / files[f].name).string();
      // SqlLogText fills the WrittenLog it is given as it produces the text. Binary mode keeps the
      // generated line ends byte for byte.
      std::ofstream(path, std::ios::binary) << sqlglean::bench::SqlLogText(options, &(*logs_)[f]);
      for (const WrittenStatement& statement : (*logs_)[f].statements) {
        // Expected text comes from the library itself, so these tests check the command's
        // plumbing, not the formatter.
        truth_->push_back({path, &statement, sqlglean::FormatStatement(statement.text), truth_->size()});
      }
    }
  }

  static void TearDownTestSuite() {
    std::filesystem::remove_all(*directory_);
    delete directory_;
    delete logs_;
    delete truth_;
  }

  // The order here, a.log before b.log, is what truth_'s order and every tie-break assume.
  static std::string Files() { return Path("a.log") + " " + Path("b.log"); }
  static std::string Path(const char* name) { return (*directory_ / name).string(); }

  // Costliest first, of equal costs the earlier: the order --slowest promises.
  static std::vector<const Truth*> Slowest() {
    std::vector<const Truth*> ranked;
    for (const Truth& truth : *truth_) ranked.push_back(&truth);
    // stable_sort keeps truth_ order among equal costs, so ties rank by file and then by line.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Truth* a, const Truth* b) {
      return a->written->cost_nanoseconds > b->written->cost_nanoseconds;
    });
    return ranked;
  }

  // Compares one --json statement object field by field. Seconds are compared as exact doubles, so
  // the command must divide nanoseconds by 1e9 the same way. Each failure names FILE:LINE.
  static void ExpectStatement(const json& got, const Truth& truth, const std::string& sql) {
    const WrittenStatement& written = *truth.written;
    const std::string at = truth.file + ":" + std::to_string(written.line);
    EXPECT_EQ(got.at("file"), truth.file) << at;
    EXPECT_EQ(got.at("line"), written.line) << at;
    EXPECT_EQ(got.at("id"), written.id) << at;
    EXPECT_EQ(got.at("kind"), written.kind) << at;
    EXPECT_EQ(got.at("stamp"), written.stamp) << at;
    EXPECT_EQ(got.at("seconds"), written.seconds) << at;
    json binds = json::array();
    // A null bind must appear as JSON null, keeping its position so later binds keep their
    // numbers.
    for (const auto& bind : written.binds_utf8) binds.push_back(bind ? json(*bind) : json(nullptr));
    EXPECT_EQ(got.at("binds"), binds) << at;
    json times = json::object();
    for (const auto& [phase, nanoseconds] : written.times) times[phase] = static_cast<double>(nanoseconds) / 1e9;
    EXPECT_EQ(got.at("times"), times) << at;
    EXPECT_EQ(got.at("cost"), static_cast<double>(written.cost_nanoseconds) / 1e9) << at;
    EXPECT_EQ(got.at("sql"), sql) << at;
  }

  static std::filesystem::path* directory_;
  static std::vector<WrittenLog>* logs_;
  static std::vector<Truth>* truth_;
};

std::filesystem::path* LogAcceptanceTest::directory_ = nullptr;
std::vector<WrittenLog>* LogAcceptanceTest::logs_ = nullptr;
std::vector<Truth>* LogAcceptanceTest::truth_ = nullptr;

TEST_F(LogAcceptanceTest, JsonHasEveryStatementInLogOrder) {
  int status = -1;
  // Only statement lines are kept; the group objects that follow are checked elsewhere.
  const std::vector<std::string> lines = JsonLines(RunCommand("log --json " + Files(), &status), false);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), truth_->size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Line k must be the k-th statement written, which checks both content and log order.
    ExpectStatement(json::parse(lines[k]), (*truth_)[k], (*truth_)[k].sql);
  }
}

TEST_F(LogAcceptanceTest, JsonWithInlineBinds) {
  // With three jobs the output must still come in log order, since line k is matched to truth k.
  const std::vector<std::string> lines = JsonLines(RunCommand("log --json --inline-binds --jobs 3 " + Files()), false);
  ASSERT_EQ(lines.size(), truth_->size());
  std::size_t changed = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Truth& truth = (*truth_)[k];
    const std::string inlined = InlineModel(truth.sql, truth.written->binds_utf8);
    changed += inlined != truth.sql;
    ExpectStatement(json::parse(lines[k]), truth, inlined);
  }
  // More than half the statements must change under inlining, so the comparison is not passing on
  // text that has no binds.
  EXPECT_GT(changed, truth_->size() / 2);
}

TEST_F(LogAcceptanceTest, SlowestCostliestFirst) {
  // The default run and a single-job run must both give the same ranking, ties included.
  for (const char* jobs : {"", "--jobs 1 "}) {
    const std::vector<std::string> lines =
        JsonLines(RunCommand(std::string("log --json --slowest 40 ") + jobs + Files()), false);
    const std::vector<const Truth*> slowest = Slowest();
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t k = 0; k < lines.size(); ++k) ExpectStatement(json::parse(lines[k]), *slowest[k], slowest[k]->sql);
  }
}

TEST_F(LogAcceptanceTest, ListingShowsEachStatementWithItsValues) {
  // 100000 is far above the 3700 statements, so every statement is listed, costliest first.
  const std::vector<std::string> lines = SplitLines(RunCommand("log --lf --slowest 100000 --inline-binds " + Files()));
  const std::vector<const Truth*> slowest = Slowest();
  std::vector<std::string> expected;
  for (const Truth* truth : slowest) {
    const WrittenStatement& w = *truth->written;
    // Header: stamp, kind and id, cost, each timing phase in written order or "no timing lines",
    // then FILE:LINE.
    std::string header = "-- " + w.stamp + " | " + w.kind + " " + w.id + " | cost " +
                         Milliseconds(w.cost_nanoseconds) + " s (";
    if (w.times.empty()) header += "no timing lines";
    for (std::size_t t = 0; t < w.times.size(); ++t) {
      header += (t > 0 ? ", " : "") + w.times[t].first + " " + Milliseconds(w.times[t].second);
    }
    expected.push_back(header + ") | " + truth->file + ":" + std::to_string(w.line));
    // Uses the raw binds, not binds_utf8. Null binds get no line, but numbering still counts them,
    // so a null :1 leaves the first line as ":2".
    for (std::size_t b = 0; b < w.binds.size(); ++b) {
      if (!w.binds[b]) continue;
      std::string literal = "'";
      for (char c : *w.binds[b]) literal += c == '\'' ? std::string("''") : std::string(1, c);
      expected.push_back("-- :" + std::to_string(b + 1) + " = " + literal + "'");
    }
    std::string sql = InlineModel(truth->sql, w.binds);
    // Removes only the '\r' of each CRLF pair, turning it into '\n' as --lf asks; a lone '\r' is
    // kept.
    for (std::size_t at; (at = sql.find("\r\n")) != std::string::npos;) sql.erase(at, 1);
    for (const std::string& line : SplitLines(sql)) expected.push_back(line);
    // Each statement block ends with one empty line.
    expected.push_back("");
  }
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(lines[k], expected[k]) << "line " << k + 1;
}

TEST_F(LogAcceptanceTest, SummaryCountsEveryLine) {
  const std::string out = RunCommand("log --summary --group exact --lf " + Files());
  std::size_t lines = 0, statement = 0, bind = 0, timing = 0, other = 0, records = 0;
  for (const WrittenLog& log : *logs_) {
    lines += log.lines.size();
    records += log.records;
    for (auto use : log.lines) {
      // Each generated line has exactly one use, so the four counts add up to the total line
      // count.
      statement += use == sqlglean::bench::WrittenLine::kStatement;
      bind += use == sqlglean::bench::WrittenLine::kBind;
      timing += use == sqlglean::bench::WrittenLine::kTiming;
      other += use == sqlglean::bench::WrittenLine::kOther;
    }
  }
  std::map<std::string, int> distinct;
  // Distinct tidied texts give the number of groups that --group exact should report.
  for (const Truth& truth : *truth_) ++distinct[truth.sql];
  const std::string heading = "-- " + std::to_string(truth_->size()) + " statements, " +
                              std::to_string(distinct.size()) + " groups by text, ";
  EXPECT_TRUE(out.starts_with(heading)) << out.substr(0, 200);
  const std::string counts = "-- lines: " + std::to_string(lines) + " (statement text " + std::to_string(statement) +
                             ", binds " + std::to_string(bind) + ", timings " + std::to_string(timing) + ", other " +
                             std::to_string(other) + ")\n-- records: " + std::to_string(records) + " (statements " +
                             std::to_string(truth_->size()) + ", ";
  EXPECT_NE(out.find(counts), std::string::npos) << out.substr(out.size() - 600);
}

// A group as the model has it: its costs kept whole, read plainly.
struct GroupModel {
  // Costs are kept as integer nanoseconds, so sums and sorting are exact before conversion to
  // seconds.
  std::vector<std::int64_t> costs;
  std::int64_t total = 0;
  std::string first;      // FILE:LINE
  std::size_t order = 0;  // where it first appeared
  std::string sql;        // the costliest statement's, the first of equals
  std::int64_t sql_cost = -1;

  void Add(std::int64_t cost, const std::string& at, std::size_t k, const std::string& text) {
    // first and order are set only on the first Add, so they name where the group first appears.
    if (costs.empty()) {
      first = at;
      order = k;
    }
    costs.push_back(cost);
    total += cost;
    // Strictly greater keeps the first of equal costs. The initial -1 means even a zero first cost
    // sets sql.
    if (cost > sql_cost) {
      sql_cost = cost;
      sql = text;
    }
  }
};

double InSeconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// Groups of the command's --json (or --summary --json) against the model:
// ranked by total, each one's count, total, percentiles (the sorted costs
// picked at rank ceil(p/100 n)), spread and decade histogram.
void ExpectGroups(const std::vector<std::string>& lines, std::map<std::string, GroupModel> model) {
  std::vector<std::pair<std::string, const GroupModel*>> ranked;
  for (const auto& [key, group] : model) ranked.emplace_back(key, &group);
  // Equal totals rank by first appearance, which the command must reproduce for line k to match.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second->total != b.second->total) return a.second->total > b.second->total;
    return a.second->order < b.second->order;
  });
  ASSERT_EQ(lines.size(), ranked.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const json got = json::parse(lines[k]);
    const GroupModel& want = *ranked[k].second;
    SCOPED_TRACE("group " + std::to_string(k + 1) + " first at " + want.first);
    ASSERT_EQ(got.at("group"), ranked[k].first);
    std::vector<std::int64_t> sorted = want.costs;
    std::sort(sorted.begin(), sorted.end());
    const auto at_rank = [&sorted](double p) {
      // Nearest-rank percentile: with 10 costs, p50 is rank 5 (sorted[4]) and p95 and p99 are rank
      // 10. The 1e-9 keeps a product that should be whole from being rounded up one rank by
      // floating error.
      const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(sorted.size()) - 1e-9));
      // The clamp to rank 1 covers p/100·n below one; for a single cost, every percentile is that
      // cost.
      return InSeconds(sorted[std::max<std::size_t>(rank, 1) - 1]);
    };
    EXPECT_EQ(got.at("count"), sorted.size());
    EXPECT_EQ(got.at("total"), InSeconds(want.total));
    EXPECT_EQ(got.at("min"), InSeconds(sorted.front()));
    EXPECT_EQ(got.at("median"), at_rank(50));
    EXPECT_EQ(got.at("p95"), at_rank(95));
    EXPECT_EQ(got.at("p99"), at_rank(99));
    EXPECT_EQ(got.at("max"), InSeconds(sorted.back()));
    double mean = 0, squares = 0;
    for (std::int64_t cost : sorted) mean += static_cast<double>(cost);
    mean /= static_cast<double>(sorted.size());
    for (std::int64_t cost : sorted) squares += (static_cast<double>(cost) - mean) * (static_cast<double>(cost) - mean);
    // Population standard deviation (divide by n), allowed 1e-9 s of difference because the
    // command may sum in a different order.
    EXPECT_NEAR(got.at("stddev").get<double>(), std::sqrt(squares / static_cast<double>(sorted.size())) / 1e9, 1e-9);
    json histogram = json::array();
    const double bounds[] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0};
    // Nine buckets: bucket 0 holds costs up to 1 µs, bucket b holds costs in (bounds[b-1],
    // bounds[b]], and bucket 8 holds costs above 10 s with a null bound. For example, 0.0005 s
    // falls in bucket 3.
    for (std::size_t b = 0; b <= 8; ++b) {
      std::size_t n = 0;
      for (std::int64_t cost : sorted) {
        const double s = InSeconds(cost);
        n += (b == 0 || s > bounds[b - 1]) && (b == 8 || s <= bounds[b]);
      }
      histogram.push_back(json::array({b < 8 ? json(bounds[b]) : json(nullptr), n}));
    }
    EXPECT_EQ(got.at("histogram"), histogram);
    EXPECT_EQ(got.at("first"), want.first);
    EXPECT_EQ(got.at("sql"), want.sql);
    // Groups built from the log carry no significant_digits value, so the field must be null.
    EXPECT_EQ(got.at("significant_digits"), nullptr);
  }
}

TEST_F(LogAcceptanceTest, GroupsByTextHaveTheModelsCosts) {
  std::map<std::string, GroupModel> model;
  for (const Truth& truth : *truth_) {
    model[truth.sql].Add(truth.written->cost_nanoseconds, truth.file + ":" + std::to_string(truth.written->line),
                         truth.order, truth.sql);
  }
  // Fewer than a quarter as many groups as statements ensures most groups hold several costs, so
  // percentiles are meaningful.
  ASSERT_LT(model.size(), truth_->size() / 4) << "groups of one say little";
  const std::vector<std::string> alone = SplitLines(RunCommand("log --summary --json --group exact " + Files()));
  ExpectGroups(alone, model);
  // After the statements of --json, the same objects; --slowest keeps that
  // many of them.
  EXPECT_EQ(JsonLines(RunCommand("log --json --group exact --jobs 3 " + Files()), true), alone);
  const std::vector<std::string> first = SplitLines(RunCommand("log --summary --json --slowest 3 --group exact " + Files()));
  // --slowest N on groups keeps the first N in ranking order, not some other selection.
  EXPECT_EQ(first, std::vector<std::string>(alone.begin(), alone.begin() + 3));
}

// By shape: each statement's group is its "fingerprint" (as its own --json
// line gives it), and the groups are those fingerprints' costs.
TEST_F(LogAcceptanceTest, GroupsByShapeHaveTheirStatementsCosts) {
  const std::string out = RunCommand("log --json " + Files());
  const std::vector<std::string> statements = JsonLines(out, false);
  ASSERT_EQ(statements.size(), truth_->size());
  std::map<std::string, GroupModel> model;
  std::map<std::string, std::set<std::string>> texts;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const json statement = json::parse(statements[k]);
    const Truth& truth = (*truth_)[k];
    // The grouping key is the command's own fingerprint; only the costs and positions come from
    // the generator.
    const std::string fingerprint = statement.at("fingerprint");
    model[fingerprint].Add(truth.written->cost_nanoseconds, truth.file + ":" + std::to_string(truth.written->line),
                           k, truth.sql);
    texts[fingerprint].insert(truth.sql);
  }
  ExpectGroups(JsonLines(out, true), model);
  // A shape is never split: every text is in one group.
  std::map<std::string, int> groups_of_text;
  for (const auto& [fingerprint, sqls] : texts) {
    // A text found under two fingerprints is counted twice and fails below.
    for (const std::string& sql : sqls) ++groups_of_text[sql];
  }
  for (const auto& [sql, groups] : groups_of_text) EXPECT_EQ(groups, 1) << sql;
}

TEST_F(LogAcceptanceTest, OtherPrintsTheOtherLines) {
  const std::vector<std::string> lines = SplitLines(RunCommand("log --other --lf " + Files()));
  std::size_t other = 0;
  for (const WrittenLog& log : *logs_) {
    for (auto use : log.lines) other += use == sqlglean::bench::WrittenLine::kOther;
  }
  // Exactly the lines the generator marked as other are printed, one per output line.
  ASSERT_EQ(lines.size(), other);
  // Each line is prefixed with path and line number; a.log's first line is one of these.
  EXPECT_TRUE(lines[0].starts_with(Path("a.log") + ":1:2021 2005-07-14")) << lines[0];
}

TEST_F(LogAcceptanceTest, HtmlReportHoldsEveryStatement) {
  const std::string page_path = Path("report.html");
  int status = -1;
  const std::string out = RunCommand("log --html " + page_path + " " + Files(), &status);
  EXPECT_EQ(status, 0);
  // With --html, nothing goes to stdout; the report exists only in the file.
  EXPECT_TRUE(out.empty());
  std::ifstream file(page_path, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Nothing to fetch from elsewhere.
  for (const char* outside : {"http://", "https://", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t from = page.find(open);
  ASSERT_NE(from, std::string::npos);
  // The JSON is taken up to the first "</script>" after the opening tag, so the data itself must
  // not contain that text.
  const std::size_t to = page.find("</script>", from);
  const json data = json::parse(page.substr(from + open.size(), to - from - open.size()));

  // A dot for every statement, in time order, naming it.
  std::vector<const Truth*> by_time;
  for (const Truth& truth : *truth_) by_time.push_back(&truth);
  // stable_sort keeps truth order for equal times, which the command must match point for point.
  std::stable_sort(by_time.begin(), by_time.end(),
                   [](const Truth* a, const Truth* b) { return a->written->seconds < b->written->seconds; });
  const json& points = data.at("points");
  ASSERT_EQ(points.size(), truth_->size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const WrittenStatement& w = *by_time[k]->written;
    EXPECT_EQ(points[k][0], w.seconds);
    EXPECT_EQ(points[k][1], static_cast<double>(w.cost_nanoseconds) / 1e9);
    // The kind is stored as an index into data["kinds"] rather than as text.
    EXPECT_EQ(data.at("kinds")[points[k][2].get<std::size_t>()], w.kind);
    EXPECT_EQ(points[k][3], w.id);
    EXPECT_EQ(points[k][4], by_time[k]->file + ":" + std::to_string(w.line));
  }

  const json& slowest = data.at("slowest");
  const std::vector<const Truth*> expected = Slowest();
  // The page holds exactly 25 slowest statements, in the same ranking as --slowest.
  ASSERT_EQ(slowest.size(), 25u);
  for (std::size_t k = 0; k < slowest.size(); ++k) ExpectStatement(slowest[k], *expected[k], expected[k]->sql);

  // Rows by tidied text, costliest total first.
  struct Row {
    std::string sql;
    std::uint64_t count = 0;
    std::int64_t total = 0, max = 0;
    std::string first;
  };
  std::vector<Row> rows;
  std::map<std::string, std::size_t> index;
  for (const Truth& truth : *truth_) {
    // Rows are indexed by tidied text; the first time a text is seen records its FILE:LINE.
    auto [at, added] = index.emplace(truth.sql, rows.size());
    if (added) rows.push_back({truth.sql, 0, 0, 0, truth.file + ":" + std::to_string(truth.written->line)});
    Row& row = rows[at->second];
    ++row.count;
    row.total += truth.written->cost_nanoseconds;
    row.max = std::max(row.max, truth.written->cost_nanoseconds);
  }
  // Equal totals keep first-appearance order.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.total > b.total; });
  const json& summary = data.at("summary");
  // At most 100 rows are shown; fewer if there are fewer distinct texts.
  ASSERT_EQ(summary.size(), std::min<std::size_t>(100, rows.size()));
  for (std::size_t k = 0; k < summary.size(); ++k) {
    EXPECT_EQ(summary[k].at("sql"), rows[k].sql);
    EXPECT_EQ(summary[k].at("count"), rows[k].count);
    EXPECT_EQ(summary[k].at("total"), static_cast<double>(rows[k].total) / 1e9);
    EXPECT_EQ(summary[k].at("max"), static_cast<double>(rows[k].max) / 1e9);
    // The page gives file and line separately; joined here to compare with the row's first
    // FILE:LINE.
    EXPECT_EQ(summary[k].at("file").get<std::string>() + ":" + std::to_string(summary[k].at("line").get<int>()),
              rows[k].first);
  }
  // The slowest statements are on the page itself too, escaped.
  EXPECT_NE(page.find("<article class=\"statement\" id=\"slow-25\""), std::string::npos);
}

// The page's slowest statements are what --json --slowest writes for them,
// field for field and in the same order, binds inlined or not.
TEST_F(LogAcceptanceTest, HtmlReportsSlowestAreTheJsonLines) {
  // The same comparison is made with and without inlined binds; each run overwrites the same page.
  for (const std::string options : {"", "--inline-binds "}) {
    const std::vector<std::string> lines = JsonLines(RunCommand("log --json --slowest 25 " + options + Files()), false);
    const std::string page_path = Path("slowest.html");
    RunCommand("log --html " + page_path + " " + options + Files());
    std::ifstream file(page_path, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const std::size_t from = page.find(open);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = page.find("</script>", from);
    // ordered_json keeps key order, so dump() can be compared as text with the command's own
    // --json line.
    const nlohmann::ordered_json data =
        nlohmann::ordered_json::parse(page.substr(from + open.size(), to - from - open.size()));
    const nlohmann::ordered_json& slowest = data.at("slowest");
    ASSERT_EQ(slowest.size(), 25u);
    ASSERT_EQ(lines.size(), slowest.size());
    // Matching the dump exactly means the page and --json write the same fields in the same order
    // with the same number formatting.
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(slowest[k].dump(), lines[k]) << options << k;
  }
}

}  // namespace
