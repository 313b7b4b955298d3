/*
 * Generates a synthetic server SQL log from a seed and hands it to a callback in pieces of about 1
 * MiB. A LogWriter first builds a pool of statement shapes, then writes statement records and, for
 * each, any blank lines, bind-value records and timing records. Timing records are either written
 * at once or held as pending Fetch times for a few statements. Every random choice draws from one
 * Random in a fixed order, so the same options give the same bytes. When a WrittenLog is passed,
 * it records what each line is and each statement's text, stamp, binds and summed costs, for
 * checking a reader's output against.
 */
#include "bench/corpus/sql_log.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sqlglean::bench {
namespace {

// splitmix64: the same numbers on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Reduces the full 64-bit draw modulo n; n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Percent(int p) { return Below(100) < p; }
  // Keeps the top 53 bits and scales them into [0, 1), so the result never reaches 1; Statement
  // relies on that to index shapes_.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

// A count of seconds since 1970 as the log writes a stamp (Howard Hinnant's
// civil-from-days): the generator's own arithmetic, apart from the library's.
std::string StampOf(std::int64_t seconds) {
  // Example: 1121337000 gives 12978 days and a rest of 37800 seconds, which is 10:30:00. The steps
  // below turn the days into 2005-07-14. The rest is only a time of day for counts at or after
  // 1970.
  std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  days += 719468;
  const std::int64_t era = days / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  char text[128];  // room for any year the count can name
  std::snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64,
                y, m, d, rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

const char* const kTables[] = {"S_ORG_EXT", "S_CONTACT", "S_OPTY", "S_ADDR_PER", "S_EVT_ACT", "S_SRV_REQ",
                               "S_PROD_INT", "S_ASSET", "S_ORDER", "S_ORDER_ITEM", "S_QUOTE", "S_PARTY",
                               "S_POSTN", "S_USER", "S_LST_OF_VAL", "S_NOTE"};
const char* const kColumns[] = {"ROW_ID", "CONFLICT_ID", "CREATED", "CREATED_BY", "LAST_UPD", "LAST_UPD_BY",
                                "DB_LAST_UPD", "DB_LAST_UPD_SRC", "MODIFICATION_NUM", "NAME", "LOC",
                                "PAR_ROW_ID", "PR_ADDR_ID", "PR_POSTN_ID", "BU_ID", "CUST_STAT_CD",
                                "OU_TYPE_CD", "MAIN_PH_NUM", "MAIN_FAX_PH_NUM", "X_ATTRIB_01", "X_ATTRIB_02",
                                "INTEGRATION_ID", "ACTIVE_FLG", "STATUS_CD", "TYPE_CD", "DESC_TEXT",
                                "EMAIL_ADDR", "FST_NAME", "LAST_NAME", "MID_NAME", "CITY", "STATE",
                                "ZIPCODE", "COUNTRY", "CURCY_CD", "PRI_LST_ID", "REVN_AMT", "SUM_WIN_PROB"};
// The counts follow the arrays, so names can be added to either list without further changes.
constexpr int kTableCount = sizeof kTables / sizeof kTables[0];
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// A statement shape: the same text runs many times with other values.
struct Shape {
  std::string kind;
  std::vector<std::string> lines;
  // How many numbered binds the text uses; Statement writes up to this many bind records, numbered
  // from 1.
  int placeholders = 0;
};

Shape MakeSelect(Random& random) {
  Shape shape;
  shape.kind = "SELECT";
  // T1 is always present, and T2 to Tn join to it. The column, FROM and WHERE parts below all use
  // this count.
  const int tables = random.Between(1, 6);
  shape.lines.push_back(random.Percent(10) ? "SELECT /*+ ALL_ROWS */" : "SELECT");
  // 80% of shapes get 4 to 25 columns, and the rest 4 to 90.
  const int columns = random.Between(4, random.Percent(80) ? 25 : 90);
  for (int k = 0; k < columns; ++k) {
    std::string column = "      T" + std::to_string(random.Between(1, tables)) + "." +
                         kColumns[random.Below(kColumnCount)];
    // substr(6) drops the six-space indent, so the call is re-indented around the bare Tn.COLUMN.
    if (random.Percent(5)) column = "      NVL(" + column.substr(6) + ", 'N')";
    if (k + 1 < columns) column += ",";
    shape.lines.push_back(std::move(column));
  }
  shape.lines.push_back("   FROM ");
  for (int t = 1; t <= tables; ++t) {
    shape.lines.push_back(std::string("       CRMAPP.") + kTables[random.Below(kTableCount)] + " T" + std::to_string(t) +
                          (t < tables ? "," : ""));
  }
  shape.lines.push_back("   WHERE ");
  for (int t = 2; t <= tables; ++t) {
    // Each join condition ends in AND because the bind conditions always follow it.
    shape.lines.push_back("      T1.PAR_ROW_ID = T" + std::to_string(t) + ".ROW_ID (+) AND");
  }
  const int binds = random.Between(1, 6);
  for (int b = 1; b <= binds; ++b) {
    std::string condition = std::string("      T1.") + kColumns[random.Below(kColumnCount)] +
                            (random.Percent(20) ? " LIKE :" : " = :") + std::to_string(b);
    // The quoted literal holds a colon and digit that are not a placeholder.
    if (b == 1 && random.Percent(15)) condition += " AND T1.DESC_TEXT != 'a:1 quoted'";
    // Swaps the six-space indent for two TABs.
    if (random.Percent(5)) condition = "\t\t" + condition.substr(6);  // a line holding TABs
    shape.lines.push_back(condition + (b < binds ? " AND" : ""));
  }
  shape.placeholders = binds;
  if (random.Percent(30)) {
    shape.lines.push_back("   ORDER BY ");
    shape.lines.push_back("      T1.NAME");
  }
  return shape;
}

Shape MakeInsertOrUpdate(Random& random) {
  Shape shape;
  shape.kind = "INSERT/UPDATE";
  const std::string table = std::string("CRMAPP.") + kTables[random.Below(kTableCount)];
  const int columns = random.Between(2, 20);
  if (random.Percent(50)) {
    shape.lines.push_back("INSERT INTO " + table + " (");
    for (int k = 0; k < columns; ++k) {
      shape.lines.push_back(std::string("      ") + kColumns[random.Below(kColumnCount)] + (k + 1 < columns ? "," : ")"));
    }
    std::string values = "   VALUES (";
    for (int k = 1; k <= columns; ++k) values += ":" + std::to_string(k) + (k < columns ? ", " : ")");
    shape.lines.push_back(values);
    // Example: 3 columns give VALUES (:1, :2, :3) and 3 placeholders.
    shape.placeholders = columns;
  } else {
    shape.lines.push_back("UPDATE " + table + " SET ");
    for (int k = 1; k <= columns; ++k) {
      shape.lines.push_back(std::string("      ") + kColumns[random.Below(kColumnCount)] + " = :" + std::to_string(k) +
                            (k < columns ? "," : ""));
    }
    shape.lines.push_back("   WHERE ");
    shape.lines.push_back("      ROW_ID = :" + std::to_string(columns + 1) + " AND MODIFICATION_NUM = :" +
                          std::to_string(columns + 2));
    // Example: 3 SET items use :1 to :3, and the WHERE uses :4 and :5, so there are 5
    // placeholders.
    shape.placeholders = columns + 2;
  }
  return shape;
}

Shape MakeDelete(Random& random) {
  Shape shape;
  shape.kind = "DELETE";
  shape.lines.push_back(std::string("DELETE FROM CRMAPP.") + kTables[random.Below(kTableCount)] + " ");
  shape.lines.push_back("   WHERE ");
  shape.lines.push_back("      ROW_ID = :1");
  shape.placeholders = 1;
  return shape;
}

// A bind value as written (windows-1252) and in UTF-8.
std::pair<std::string, std::string> MakeValue(Random& random) {
  static const char* const kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Cases 13 to 19 fall to the default, so 7 draws in 20 give a short id. Some values read like a
  // statement header, SQL or a date, so a reader must not treat bind text as log structure.
  switch (random.Below(20)) {
    case 0: return {"O'Brien", "O'Brien"};
    case 1: return {"", ""};
    case 2: return {"M\xFCller", "M\xC3\xBC" "ller"};
    case 3: return {"\x80 100,00", "\xE2\x82\xAC 100,00"};
    case 4: return {"Caf\xE9 'Zum L\xF6wen'", "Caf\xC3\xA9 'Zum L\xC3\xB6wen'"};
    case 5: return {"a\tb", "a\tb"};
    case 6: return {"see statement with ID: 77", "see statement with ID: 77"};
    case 7: return {"WHERE x = :1", "WHERE x = :1"};
    case 8: return {"  padded  ", "  padded  "};
    case 9: return {"07/14/2005 10:30:00", "07/14/2005 10:30:00"};
    case 10: return {"Y", "Y"};
    // An empty second member means the UTF-8 form equals the written one; Statement then shows the
    // first member.
    case 11: return {std::to_string(random.Between(0, 99999)), ""};
    case 12: {
      std::string long_value(static_cast<std::size_t>(random.Between(100, 400)), 'x');
      return {long_value, long_value};
    }
    default: {
      std::string id = std::to_string(random.Between(1, 99)) + "-";
      for (int k = random.Between(3, 6); k > 0; --k) id += kAlphabet[random.Below(36)];
      return {id, id};
    }
  }
}

// Used only for timings that match no statement; NewId never hands it out.
constexpr char kUnmatchedId[] = "0BADC0DE";

class LogWriter {
 public:
  LogWriter(const SqlLogOptions& options, const std::function<void(std::string_view)>& write, WrittenLog* written)
      : options_(options), write_(write), written_(written), random_(options.seed) {
    // Example: 1000 statements give 25 shapes. Picks split 70% SELECT, 20% INSERT/UPDATE and 10%
    // DELETE. The shapes are drawn before the session number, and reordering these draws changes
    // all output for a given seed.
    const std::size_t shapes = std::max<std::size_t>(20, options.statements / 40);
    for (std::size_t k = 0; k < shapes; ++k) {
      const int pick = random_.Below(100);
      shapes_.push_back(pick < 70 ? MakeSelect(random_) : pick < 90 ? MakeInsertOrUpdate(random_) : MakeDelete(random_));
    }
    session_ = "0003a2f1:" + std::to_string(random_.Below(10));
  }

  void Run();

 private:
  struct Pending {  // a Fetch time written some statements later
    // The statement count after which the Fetch line is written.
    std::size_t due;
    std::string id;
    std::int64_t nanoseconds;
    // The statement's slot in WrittenLog::statements, passed on to Timing.
    std::size_t statement;
  };

  void Line(std::string_view text, WrittenLine use, bool end = true);
  void Record(std::string_view message, WrittenLine use);
  void Statement(std::size_t index, bool cut);
  // `statement` is the index of the statement the line belongs to, or
  // kNoStatement for a line naming no statement.
  void Timing(const std::string& phase, const std::string& id, std::int64_t nanoseconds, std::size_t statement);
  static constexpr std::size_t kNoStatement = SIZE_MAX;
  void OtherRecords();
  void LeadIn();
  std::string NewId();
  void Flush() {
    write_(buffer_);
    buffer_.clear();
  }

  // options_ and write_ are held by reference, so the writer must not outlive the caller's
  // objects; WriteSqlLog keeps it to one call.
  const SqlLogOptions& options_;
  const std::function<void(std::string_view)>& write_;
  WrittenLog* written_;
  Random random_;
  std::vector<Shape> shapes_;
  std::string session_;
  std::string buffer_;
  // Lines written so far, so line_ + 1 is the 1-based number of the next line.
  std::uint64_t line_ = 0;
  // Bytes already flushed; the log's size so far is bytes_ + buffer_.size().
  std::uint64_t bytes_ = 0;
  // Whether the last line end was a lone CR; used only by the mixed line ends.
  bool after_cr_ = false;
  std::int64_t seconds_ = 1121337000;  // 2005-07-14 10:30:00
  // The sub-second part of the clock; Record carries it into seconds_, but stamps never show it.
  int milliseconds_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::string> recent_ids_;
};

void LogWriter::Line(std::string_view text, WrittenLine use, bool end) {
  buffer_ += text;
  ++line_;
  // Each line, including one written without a line end, adds one entry, so lines stays in step
  // with line_.
  if (written_ != nullptr) written_->lines.push_back(use);
  if (end) {
    std::string_view line_end = "\r\n";
    switch (options_.line_ends) {
      case LineEnds::kCrLf: break;
      case LineEnds::kLf: line_end = "\n"; break;
      case LineEnds::kCr: line_end = "\r"; break;
      case LineEnds::kMixed: {
        const int pick = random_.Below(100);
        // The mix is 45% LF, 45% CR LF and 10% CR.
        line_end = pick < 45 ? "\n" : pick < 90 ? "\r\n" : "\r";
        // After a lone CR, an empty line ending in LF would read as the CR's LF.
        if (after_cr_ && text.empty() && line_end == "\n") line_end = "\r\n";
        break;
      }
    }
    after_cr_ = line_end == "\r";
    buffer_ += line_end;
  }
  // bytes_ is advanced before Flush clears the buffer, so the size check in Run stays right.
  if (buffer_.size() >= (std::size_t{1} << 20)) {
    bytes_ += buffer_.size();
    Flush();
  }
}

void LogWriter::Record(std::string_view message, WrittenLine use) {
  // Example: 900 ms plus a draw of 250 carries one second into seconds_ and leaves 150 ms.
  milliseconds_ += random_.Below(400);
  seconds_ += milliseconds_ / 1000;
  milliseconds_ %= 1000;
  // Event names and the number of fields before the stamp vary.
  std::string line;
  // One draw in 20 omits the numeric field, one draws an SQLProfiling prefix with an extra field,
  // and the other 18 give the usual prefix.
  switch (random_.Below(20)) {
    case 0: line = "ObjMgrSqlLog\tDetail\t" + session_ + "\t"; break;
    case 1: line = "SQLProfiling\tStatement\t4\t" + session_ + "\t0\t"; break;
    default: line = "ObjMgrSqlLog\tDetail\t4\t" + session_ + "\t"; break;
  }
  line += StampOf(seconds_);
  line += '\t';
  line += message;
  if (written_ != nullptr) ++written_->records;
  Line(line, use);
}

std::string LogWriter::NewId() {
  // A cursor id is now and then used again, once nothing is pending for it.
  if (!recent_ids_.empty() && random_.Percent(30)) {
    const std::string& id = recent_ids_[static_cast<std::size_t>(random_.Below(static_cast<int>(recent_ids_.size())))];
    const bool busy = std::any_of(pending_.begin(), pending_.end(), [&id](const Pending& p) { return p.id == id; });
    if (!busy) return id;
  }
  char id[16];
  do {
    // Eight upper-case hex digits from the low 32 bits of a draw.
    std::snprintf(id, sizeof id, "%08" PRIX64, random_.Next() & 0xFFFFFFFFu);
  } while (std::string_view(id) == kUnmatchedId);
  // Up to 50 ids are kept. After that, a new id overwrites a random one.
  if (recent_ids_.size() < 50) {
    recent_ids_.push_back(id);
  } else {
    recent_ids_[static_cast<std::size_t>(random_.Below(50))] = id;
  }
  return id;
}

void LogWriter::Timing(const std::string& phase, const std::string& id, std::int64_t nanoseconds,
                       std::size_t statement) {
  char message[160];
  std::snprintf(message, sizeof message,
                "***** SQL Statement %s Time for SQL Cursor with ID %s: %" PRId64 ".%03" PRId64 " seconds *****",
                phase.c_str(), id.c_str(), nanoseconds / 1'000'000'000, nanoseconds / 1'000'000 % 1000);
  Record(message, statement == kNoStatement ? WrittenLine::kOther : WrittenLine::kTiming);
  if (statement == kNoStatement) {
    if (written_ != nullptr) ++written_->unmatched_timings;
    return;
  }
  if (written_ == nullptr) return;
  WrittenStatement& written = written_->statements[statement];
  // Times for a phase seen before are summed, so each phase appears once per statement.
  auto time = std::find_if(written.times.begin(), written.times.end(), [&phase](const auto& t) { return t.first == phase; });
  if (time == written.times.end()) {
    written.times.emplace_back(phase, nanoseconds);
  } else {
    time->second += nanoseconds;
  }
  written.cost_nanoseconds += nanoseconds;
}

// A cost in whole milliseconds, as the log writes them: mostly a few, now
// and then seconds.
std::int64_t MakeCost(Random& random) {
  // 3% of costs take an exponent of 3 to 4.2, which is about 1 to 16 seconds. The rest take the
  // product of two units times 3.2, which leans low, giving 1 to about 1584 ms.
  const double exponent = random.Percent(3) ? 3.0 + random.Unit() * 1.2 : random.Unit() * random.Unit() * 3.2;
  // Truncating to whole milliseconds: an exponent of 0.5 gives 3.16, hence 3 ms, or 3'000'000 ns.
  std::int64_t milliseconds = static_cast<std::int64_t>(std::pow(10.0, exponent));
  return milliseconds * 1'000'000;
}

void LogWriter::Statement(std::size_t index, bool cut) {
  const Shape& shape = shapes_[static_cast<std::size_t>(
      static_cast<double>(shapes_.size()) * random_.Unit() * random_.Unit())];
  const std::string id = NewId();
  const std::string message = shape.kind + " statement with ID: " + id;
  // Where the statement is recorded; its index all the same when nothing is.
  std::size_t slot = index;
  if (written_ != nullptr) {
    slot = written_->statements.size();
    WrittenStatement& written = written_->statements.emplace_back();
    // The header's 1-based line number, taken before Record writes it.
    written.line = line_ + 1;
    written.kind = shape.kind;
    written.id = id;
    // The recorded text joins lines with CR LF whatever line ends the log uses.
    written.text = message;
  }
  Record(message, WrittenLine::kStatement);
  if (written_ != nullptr) {
    WrittenStatement& written = written_->statements[slot];
    // Read after Record, because Record moves the clock forward.
    written.seconds = seconds_;
    written.stamp = StampOf(seconds_);
  }

  std::size_t lines = shape.lines.size();
  // Example: an 11-line shape keeps 5 lines, and the fifth is cut to half its characters and
  // written with no line end. Nothing follows, because the cut statement ends the log.
  if (cut) lines = std::max<std::size_t>(1, lines / 2);
  for (std::size_t k = 0; k < lines; ++k) {
    std::string_view line = shape.lines[k];
    const bool last_cut = cut && k + 1 == lines;
    if (last_cut) line = line.substr(0, std::max<std::size_t>(1, line.size() / 2));
    if (written_ != nullptr) {
      written_->statements[slot].text += "\r\n";
      written_->statements[slot].text += line;
    }
    Line(line, WrittenLine::kStatement, !last_cut);
  }
  if (cut) return;
  // Blank lines after the text belong to it but are not given to the formatter.
  const int blank = random_.Below(10);
  if (blank < 5) Line("", WrittenLine::kStatement);
  if (blank == 5) Line("   ", WrittenLine::kStatement);
  if (blank == 6) {
    Line("", WrittenLine::kStatement);
    Line("\t", WrittenLine::kStatement);
  }

  for (int b = 1; b <= shape.placeholders; ++b) {
    // A skipped number leaves an empty string in binds at that position if a later number is
    // written.
    if (random_.Percent(3)) continue;  // a value the log does not give
    const auto [value, utf8] = MakeValue(random_);
    const std::string& shown = utf8.empty() ? value : utf8;
    Record("Bind variable " + std::to_string(b) + ": " + value, WrittenLine::kBind);
    if (written_ != nullptr) {
      WrittenStatement& written = written_->statements[slot];
      if (written.binds.size() < static_cast<std::size_t>(b)) {
        written.binds.resize(static_cast<std::size_t>(b));
        written.binds_utf8.resize(static_cast<std::size_t>(b));
      }
      written.binds[static_cast<std::size_t>(b - 1)] = value;
      written.binds_utf8[static_cast<std::size_t>(b - 1)] = shown;
    }
  }

  if (!random_.Percent(8)) {  // some statements have no timing lines at all
    const std::int64_t cost = MakeCost(random_);
    // Prepare and Initial Fetch take a tenth and a quarter of the cost, rounded down to whole
    // milliseconds.
    if (random_.Percent(25)) Timing("Prepare", id, cost / 10 / 1'000'000 * 1'000'000, slot);
    Timing("Execute", id, cost, slot);
    if (shape.kind == "SELECT" && random_.Percent(90)) Timing("Initial Fetch", id, cost / 4 / 1'000'000 * 1'000'000, slot);
    if (shape.kind == "SELECT" && random_.Percent(25)) {
      // Due 1 to 6 statements after this one. Run writes it once index reaches due, for example
      // after statement 11 when this is statement 10 and due is 12.
      pending_.push_back({index + static_cast<std::size_t>(random_.Between(1, 6)), id, random_.Between(0, 50) * 1'000'000, slot});
    }
  }
  // A stray timing that Run's pending list never sees, counted as unmatched.
  if (random_.Percent(1)) Timing("Execute", kUnmatchedId, 1'000'000, kNoStatement);
}

void LogWriter::OtherRecords() {
  // k starts at -1 to 2, so half the time no record is written, and otherwise one or two.
  for (int k = random_.Below(4) - 1; k > 0; --k) {
    switch (random_.Below(5)) {
      case 0: Record("Login name : SADMIN", WrittenLine::kOther); break;
      case 1: Record("Begin: BusComp \"Account\" at 1a2b3c4d", WrittenLine::kOther); break;
      case 2: Record("Time: 0.012\tCount: 3\tName: Account List Applet", WrittenLine::kOther); break;
      case 3:
        Record("(sqlcmd.cpp (1234)) SBL-DBC-00105: An error has occurred executing a Sql statement.",
               WrittenLine::kOther);
        // A continuation line with no record prefix, counted as a line but not as a record.
        Line("Please continue or ask your systems administrator to check your application configuration.",
             WrittenLine::kOther);
        break;
      default:
        Record("Warning: the next line has no readable time stamp", WrittenLine::kOther);
        // Its stamp cannot be read, and it goes through Line, so it is not counted as a record.
        Line("ObjMgrLog\tWarning\t2\t" + session_ + "\t2005-13-45 99:99:99\tnot a record", WrittenLine::kOther);
        break;
    }
  }
}

// Lines that come before the first record: a file header, the tail of an earlier statement, and a
// bind and timing belonging to no statement here.
void LogWriter::LeadIn() {
  Line("2021 2005-07-14 10:29:59 0000-00-00 00:00:00 +0000 00000000 001 003f 0001 09 SCCObjMgr_enu 47 1234 5678 "
       "/crmapp/log/SCCObjMgr_enu_0047_49283.log 8.1.1.11 [23030] ENU",
       WrittenLine::kOther);
  Line("      T1.ROW_ID = :1", WrittenLine::kOther);  // the tail of a statement from the log before
  Record("Bind variable 1: 1-ABC", WrittenLine::kOther);
  if (written_ != nullptr) ++written_->unmatched_binds;
  Timing("Execute", kUnmatchedId, 2'000'000, kNoStatement);
}

void LogWriter::Run() {
  if (options_.lead_in) LeadIn();
  std::size_t index = 0;
  auto more = [&] {
    // Writing goes on until both the statement count and the byte minimum are reached.
    return index < options_.statements || bytes_ + buffer_.size() < options_.min_bytes;
  };
  while (more()) {
    // The byte test uses the size before this statement, so the statement that meets both limits
    // is the one marked last.
    const bool last = index + 1 >= options_.statements && bytes_ + buffer_.size() >= options_.min_bytes;
    if (last && options_.cut_last) {
      // Everything pending first: the cut statement ends the log.
      for (const Pending& p : pending_) Timing("Fetch", p.id, p.nanoseconds, p.statement);
      pending_.clear();
      Statement(index++, true);
      break;
    }
    Statement(index++, false);
    for (std::size_t k = 0; k < pending_.size();) {
      // index was advanced by Statement's call, so due counts statements already written.
      if (pending_[k].due <= index) {
        Timing("Fetch", pending_[k].id, pending_[k].nanoseconds, pending_[k].statement);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
    if (random_.Percent(20)) OtherRecords();
  }
  // A cut log ends mid-statement, with no trailing Fetch lines or logoff.
  if (!options_.cut_last) {
    for (const Pending& p : pending_) Timing("Fetch", p.id, p.nanoseconds, p.statement);
    Record("User SADMIN logged off", WrittenLine::kOther);
  }
  // Hands over whatever is left below the 1 MiB flush size.
  Flush();
}

}  // namespace

void WriteSqlLog(const SqlLogOptions& options, const std::function<void(std::string_view)>& write,
                 WrittenLog* written) {
  LogWriter(options, write, written).Run();
}

std::string SqlLogText(const SqlLogOptions& options, WrittenLog* written) {
  std::string text;
  // The pieces arrive in order, so appending them rebuilds the whole log.
  WriteSqlLog(options, [&text](std::string_view piece) { text += piece; }, written);
  return text;
}

}  // namespace sqlglean::bench
