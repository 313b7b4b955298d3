#include "logprint/log_printer.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "io/line_ends.h"
#include "io/output.h"
#include "io/text_block.h"
#include "logprint/inline_binds.h"
#include "logprint/log_html.h"
#include "logprint/log_json.h"
#include "logprint/log_text.h"
#include "sqlglean/sqlglean.hpp"
#include "statements/anonymize.h"
#include "statements/fingerprint.h"

namespace sqlglean::logprint {


using sqllog::CostlierFirst;
using sqllog::LogCounts;
using sqllog::LogStatement;
using sqllog::OtherLine;
using sqllog::Text;

using io::OrderedPoolOf;
using io::WriteOutput;

namespace {

// The statement's literals and bind values replaced by placeholders, in place
// (again where it was already: a placeholder stays one).
void AnonymizeStatement(LogStatement& statement) {
  if (!Text(statement).empty()) {
    statement.text = statements::AnonymizeSql(Text(statement));
    statement.held_text = std::string_view();
  }
  for (sqllog::LogBind& bind : statement.binds) bind.value = statements::AnonymizeValue(bind.value);
}

constexpr std::size_t kReportSlowest = 25;
constexpr std::size_t kReportSummaryRows = 100;
constexpr std::size_t kBatchStatements = 1024;
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxPieces = 1024;   // statements written in one call at most
constexpr std::size_t kDyingBatch = 256;   // statements handed over to be freed at a time
constexpr std::size_t kMaxDone = 16384 / kDyingBatch;  // batches waiting for a worker to free them

// Whether the texts JSON and the report convert are UTF-8 (the stamp is
// ASCII, as a stamp is recognised).
bool IsUtf8Statement(const LogStatement& statement, std::string_view text) {
  if (!IsValidUtf8(text) || !IsValidUtf8(statement.kind) || !IsValidUtf8(statement.id)) return false;
  for (const sqllog::LogBind& bind : statement.binds) {
    if (!IsValidUtf8(bind.value)) return false;
  }
  for (const sqllog::LogTiming& time : statement.times) {
    if (!IsValidUtf8(time.phase)) return false;
  }
  return true;
}

}  // namespace

LogPrinter::LogPrinter(const PrintOptions& options)
    : options_(options), encoding_(options.encoding), encodings_(options.encoding), summary_(options.group) {
  const bool listing = options.listing == Listing::kText || options.listing == Listing::kJson;
  print_ = listing && options.slowest == 0;
  if (listing && options.slowest != 0) keep_slowest_ = options.slowest;
  if (options.report) {
    keep_slowest_ = std::max(keep_slowest_, options.slowest != 0 ? options.slowest : kReportSlowest);
  }
  // JSON ends with the groups.
  summarise_ = options.listing == Listing::kSummary || options.listing == Listing::kJson || options.report ||
               options.keep_groups;
  fingerprint_ = options.listing == Listing::kJson || options.report ||
                 (summarise_ && options.group == GroupBy::kFingerprint);
  draw_timeline_ = options.report;  // only the report draws it
  tidy_ = print_ || keep_slowest_ != 0 || summarise_;
  filter_ = options.filter.any();
  count_sessions_ =
      options.filter.session.has_value() || options.listing == Listing::kSummary || options.report;
  session_notes_ = options.filter.session.has_value() && options.listing == Listing::kText;
  write_each_ = listing;
  // Only the plain listing needs a statement's tidied text nowhere but in
  // its printed form: it is tidied straight into it, not copied there.
  sql_in_output_ = options.listing == Listing::kText && print_ && !options.lf && !options.inline_binds &&
                   !summarise_;
  ready_ = [this](Batch& batch) {
    if (batch.out_of_memory) out_of_memory_ = true;
    for (Item& item : batch.items) Take(item);
  };
}

// The workers stop first: what they are finishing uses the printer's other
// members (the options, the encoding, the statements' batches).
LogPrinter::~LogPrinter() { pool_.reset(); }

void LogPrinter::set_file(const std::string* file, const std::string& encoding, EncodingOrigin origin) {
  file_ = file;
  if (encoding != encoding_) converter_.reset();
  encoding_ = encoding;
  check_utf8_ = origin == EncodingOrigin::kDetected;
  first_line_not_utf8_ = 0;
  encodings_.Set(file, encoding, origin);
  files_.push_back(file);
}

std::unique_ptr<Utf8Converter> LogPrinter::NewConverter() const {
  if (options_.listing != Listing::kJson && !options_.summary_json) return nullptr;
  return std::make_unique<Utf8Converter>(encoding_);
}

// A block's statements with what a worker made of them, at the same index.
struct LogPrinter::PreparedBlock : sqllog::SinkBlock {
  std::vector<PreparedStatement> prepared;
  // Where they are printed as they come: their printed forms, one after the
  // other (PreparedStatement::printed_in_block).
  std::string printed;
  int owner = 0;  // the worker whose memory the block's texts took
};

void LogPrinter::Prepare(LogStatement& statement, PreparedStatement& prepared, Utf8Converter* converter,
                         ShapeMemo* memo) const {
  ClearPrinted(prepared);
  PrepareInto(statement, prepared, converter, prepared.output, memo);
}

// The statement's text is tidied once and then let go: the statement is
// tidied when its text is empty.
void LogPrinter::Tidy(std::string_view text, PreparedStatement& prepared, ShapeMemo* memo) const {
  prepared.sql = FormatStatement(text);
  const bool table = summarise_ && options_.group == GroupBy::kTable;
  if (!fingerprint_ && !table) return;
  if (memo != nullptr) {
    if (const Shape* known = memo->Find(prepared.sql)) {
      prepared.fingerprint = known->fingerprint;
      prepared.table = known->table;
      return;
    }
  }
  // Of the tidied text: statements whose select lists differ only in order
  // or repeats are tidied alike, and so share a shape.
  if (fingerprint_) prepared.fingerprint = statements::Fingerprint(prepared.sql);
  if (table) prepared.table = statements::FirstTable(prepared.sql);
  if (memo != nullptr) memo->Keep(prepared.sql, Shape{prepared.fingerprint, prepared.table});
}

void LogPrinter::PrepareInto(LogStatement& statement, PreparedStatement& prepared, Utf8Converter* converter,
                             std::string& out, ShapeMemo* memo) const {
  // Before anything is made of it: no output, group or report sees the data.
  if (options_.anonymize) AnonymizeStatement(statement);
  prepared.timing_lines = statement.timing_lines;
  prepared.stamp_follows = statement.stamp_follows;
  // Again when written again: a bind may have come after.
  if (check_utf8_ && !prepared.not_utf8) prepared.not_utf8 = !IsUtf8Statement(statement, Text(statement));
  if (sql_in_output_ && !Text(statement).empty()) {
    const std::string_view text = Text(statement);
    const std::size_t start = out.size();
    AppendStatementTextHead(statement, text.size(), false, out);
    prepared.sql_at = out.size() - start;
    AppendFormattedStatement(text, out);
    prepared.sql_in_output = out.size() - start - prepared.sql_at;
    const char last = prepared.sql_in_output != 0 ? out.back() : '\0';
    AppendStatementTextTail(last == '\n' || last == '\r', false, out);
    statement.text = std::string();
    statement.held_text = std::string_view();
    return;
  }
  if (!Text(statement).empty()) {
    Tidy(Text(statement), prepared, memo);
    statement.text = std::string();
    statement.held_text = std::string_view();
  }
  if (summarise_ && options_.group != GroupBy::kSession) prepared.key_hash = SummaryHash(GroupKey(statement, prepared));
  if (!write_each_) return;
  std::string inlined;
  if (options_.inline_binds) inlined = InlineBinds(prepared.sql, statement);
  const std::string_view sql = options_.inline_binds ? std::string_view(inlined) : std::string_view(prepared.sql);
  if (options_.listing == Listing::kJson) {
    if (options_.lf) {  // every CR LF becomes LF, in the text of JSON too
      std::string lf_sql;
      io::AppendWithLineEnds(lf_sql, sql, true);
      AppendStatementJson(statement, lf_sql, prepared.fingerprint, *converter, out);
      return;
    }
    AppendStatementJson(statement, sql, prepared.fingerprint, *converter, out);
  } else {
    AppendStatementText(statement, sql, options_.lf, out);
  }
}

std::unique_ptr<sqllog::SinkBlock> LogPrinter::PrepareBlock(std::vector<LogStatement>& statements, int worker) {
  if (!tidy_) return nullptr;
  auto block = std::make_unique<PreparedBlock>();
  block->owner = worker;
  block->prepared.resize(statements.size());
  std::vector<PreparedStatement>& prepared = block->prepared;
  const std::unique_ptr<Utf8Converter> converter = NewConverter();
  WorkerMemo& worker_memo = memos_[static_cast<std::size_t>(worker % kOwners)];
  const std::lock_guard<std::mutex> memo_lock(worker_memo.mutex);
  ShapeMemo& memo = worker_memo.memo;
  if (!print_) {
    for (std::size_t k = 0; k < statements.size(); ++k) {
      if (!LeftOutEarly(statements[k])) Prepare(statements[k], prepared[k], converter.get(), &memo);
    }
    return block;
  }
  std::string& printed = block->printed;
  // Room for the usual case at once: a statement grows a little when
  // tidied, and its comment lines come on top.
  std::size_t room = 0;
  for (const LogStatement& statement : statements) room += Text(statement).size() + 256;
  // Never less than a string holds in itself: the text is on the heap, and
  // moving it with the block moves no byte the views see.
  printed.reserve(room + room / 4);
  std::vector<std::size_t> starts(statements.size() + 1);
  for (std::size_t k = 0; k < statements.size(); ++k) {
    starts[k] = printed.size();
    if (!LeftOutEarly(statements[k])) PrepareInto(statements[k], prepared[k], converter.get(), printed, &memo);
  }
  starts[statements.size()] = printed.size();
  // Views only once the text has stopped growing.
  for (std::size_t k = 0; k < statements.size(); ++k) {
    prepared[k].printed_in_block = std::string_view(printed).substr(starts[k], starts[k + 1] - starts[k]);
  }
  return block;
}

// On a worker: a statement the filter leaves out whatever comes after it
// in the log is not tidied. The verdict that counts is Admit's, in order.
bool LogPrinter::LeftOutEarly(const LogStatement& statement) const {
  return filter_ && sqllog::VerdictFinal(statement) &&
         sqllog::Judge(options_.filter, statement) != sqllog::Verdict::kKept;
}

// In log order, on this thread: whether the statement is kept, its session
// and the verdict counted.
bool LogPrinter::Admit(const LogStatement& statement) {
  if (count_sessions_) sessions_.Add(statement);
  if (!filter_) return true;
  const sqllog::Verdict verdict = sqllog::Judge(options_.filter, statement);
  verdicts_.Add(verdict);
  if (verdict != sqllog::Verdict::kKept) return false;
  if (print_) {
    if (recent_kept_.size() == sqllog::kOpenStatements) recent_kept_.pop_front();
    recent_kept_.emplace_back(statement.file, statement.line);
  }
  return true;
}

void LogPrinter::Statement(LogStatement&& statement) {
  if (!tidy_ || !Admit(statement)) return;
  Item item{std::move(statement), {}, 0};
  if (!Text(item.statement).empty()) {  // from a pipe: tidied in batches
    batch_bytes_ += item.statement.text_size;
    batch_.items.push_back(std::move(item));
    if (batch_bytes_ >= io::kBlockBytes || batch_.items.size() >= kBatchStatements) Submit();
    return;
  }
  if (!PrepareHere(item.statement, item.prepared)) return;
  Take(item);
}

void LogPrinter::Statements(std::vector<LogStatement>&& statements, std::unique_ptr<sqllog::SinkBlock>&& made) {
  if (!tidy_ || statements.empty()) return;
  if (!made) {  // read where no worker prepared it
    auto block = std::make_unique<PreparedBlock>();
    block->prepared.resize(statements.size());
    made = std::move(block);
  }
  PreparedBlock& block = static_cast<PreparedBlock&>(*made);
  if (!printed_.empty()) WritePrinted();  // in log order
  std::size_t printed_bytes = 0;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    LogStatement& statement = statements[k];
    PreparedStatement& prepared = block.prepared[k];
    if (!Admit(statement)) {
      ClearPrinted(prepared);
      continue;
    }
    if (!PrepareHere(statement, prepared)) {
      ClearPrinted(prepared);  // left out
      continue;
    }
    const std::uint64_t order = Count(statement, prepared);
    if (print_) {
      printed_bytes += Printed(prepared).size();
    } else if (keep_slowest_ != 0) {
      Rank(statement, prepared, block.owner, order);
    }
  }
  const int owner = block.owner;
  if (!print_) {
    DiscardBlock(DoneBlock{std::move(statements), std::move(made), {}, owner});
    return;
  }
  printed_bytes_ += printed_bytes;
  printed_pieces_ += statements.size();
  printed_blocks_.push_back(DoneBlock{std::move(statements), std::move(made), {}, owner});
  if (printed_bytes_ >= kWriteBytes || printed_pieces_ >= kMaxPieces) WritePrinted();
}

// Prepares here, on this thread, what is not prepared: a statement not
// tidied yet, or one written before a timing that came after (written
// again). False when there was no memory for it.
bool LogPrinter::PrepareHere(LogStatement& statement, PreparedStatement& prepared) {
  if (prepared.timing_lines != statement.timing_lines || prepared.stamp_follows != statement.stamp_follows) {
    Unwrite(prepared);
  }
  const bool tidied = Text(statement).empty();
  if (tidied && (!write_each_ || !Printed(prepared).empty())) return true;
  try {
    if (!converter_) converter_ = NewConverter();
    Prepare(statement, prepared, converter_.get());
    return true;
  } catch (const std::bad_alloc&) {
    out_of_memory_ = true;
    return false;
  }
}

void LogPrinter::LateTiming(const sqllog::LogLateTiming& timing) {
  if (!print_) return;
  if (filter_ && std::find(recent_kept_.begin(), recent_kept_.end(),
                           std::make_pair(timing.file, timing.statement_line)) == recent_kept_.end()) {
    return;  // its statement was left out
  }
  Flush();  // its statement has gone out before it
  // Its cost moves within its group: the latest counted of its header line.
  for (std::size_t k = 1; k <= counted_.size(); ++k) {
    Counted& counted = counted_[(counted_next_ + counted_.size() - k) % counted_.size()];
    if (counted.file != timing.file || counted.line != timing.statement_line) continue;
    const std::int64_t now = sqllog::AddNanoseconds(counted.cost, timing.nanoseconds);
    summary_.Move(counted.row, counted.cost, now, counted.sql);
    counted.cost = now;
    break;
  }
  if (options_.listing == Listing::kJson) {
    if (!converter_) converter_ = NewConverter();
    AppendLateTimingJson(timing, *converter_, out_);
  } else {
    AppendLateTimingText(timing, options_.lf, out_);
  }
  Write({});
}

void LogPrinter::Other(std::string_view line, std::uint64_t number, OtherLine) {
  if (options_.listing != Listing::kOther) return;
  AppendCommentText(out_, *file_);  // one line, whatever the name holds
  out_ += ':';
  out_ += std::to_string(number);
  out_ += ':';
  out_ += line;
  out_ += options_.lf ? "\n" : "\r\n";
  if (out_.size() >= kWriteBytes) Write({});
}

void LogPrinter::Submit() {
  if (batch_.items.empty()) return;
  Batch batch = std::move(batch_);
  batch_ = Batch();
  batch_bytes_ = 0;
  // The workers start with the first batch: a file's statements come tidied
  // already, and threads that would wait idle cost their start.
  const unsigned workers = options_.workers;
  if (!pool_ && workers > 1) {
    pool_ = std::make_unique<OrderedPoolOf<Batch, Batch>>(
        workers, 2 * std::size_t{workers}, [this](Batch& batch) { return Work(batch); }, options_.threads);
  }
  if (pool_) {
    pool_->Submit(std::move(batch), ready_);
  } else {
    Batch done = Work(batch);
    ready_(done);
  }
}

LogPrinter::Batch LogPrinter::Work(Batch& batch) const {
  try {
    const std::unique_ptr<Utf8Converter> converter = NewConverter();
    ShapeMemo memo;
    for (Item& item : batch.items) Prepare(item.statement, item.prepared, converter.get(), &memo);
  } catch (const std::bad_alloc&) {
    batch.items.clear();
    batch.out_of_memory = true;
  }
  return std::move(batch);
}

// The costliest first; of equal ones the earliest.
bool LogPrinter::CostlierThan(const LogStatement& statement, std::uint64_t order, const Ranked& other) {
  return CostlierFirst(statement.cost_nanoseconds, order, other.item.statement.cost_nanoseconds, other.order);
}

bool LogPrinter::Costlier(const Ranked& a, const Ranked& b) { return CostlierThan(a.item.statement, a.order, b); }

// Adds the statement to the summary and the timeline where they are kept;
// its place among the statements handed on.
std::uint64_t LogPrinter::Count(const LogStatement& statement, PreparedStatement& prepared) {
  const std::uint64_t order = order_++;
  if (session_notes_) {
    prepared.note.clear();
    AppendSessionNote(statement, previous_ ? &*previous_ : nullptr, options_.lf, prepared.note);
    previous_ = PreviousInSession{!std::string_view(statement.stamp).empty(), statement.seconds,
                                  statement.cost_nanoseconds};
  }
  any_cost_ = any_cost_ || statement.cost_nanoseconds > 0;
  if (prepared.not_utf8 && first_line_not_utf8_ == 0) first_line_not_utf8_ = statement.line;
  if (summarise_) {
    const std::string_view key = GroupKey(statement, prepared);
    const std::size_t hash = options_.group == GroupBy::kSession ? SummaryHash(key) : prepared.key_hash;
    const std::size_t row = summary_.Add(statement, prepared.sql, key, hash);
    if (print_) {  // a timing may come after it was written
      if (counted_.empty()) counted_.resize(2 * sqllog::kOpenStatements);
      Counted& counted = counted_[counted_next_];
      counted_next_ = (counted_next_ + 1) % counted_.size();
      counted.file = statement.file;
      counted.line = statement.line;
      counted.row = row;
      counted.cost = statement.cost_nanoseconds;
      counted.sql.assign(prepared.sql);  // into the room it had
    }
  }
  if (draw_timeline_) {
    timeline_.Add(statement, order);
    traces_.Add(statement, prepared.sql);
  }
  return order;
}

std::string_view LogPrinter::GroupKey(const LogStatement& statement, const PreparedStatement& prepared) const {
  switch (options_.group) {
    case GroupBy::kFingerprint: return prepared.fingerprint;
    case GroupBy::kExact: return prepared.sql;
    case GroupBy::kTable: return prepared.table.empty() ? kNoTable : std::string_view(prepared.table);
    case GroupBy::kSession: return statement.session.empty() ? kNoSession : std::string_view(statement.session);
  }
  return prepared.sql;
}

void LogPrinter::Take(Item& item) {
  const std::uint64_t order = Count(item.statement, item.prepared);
  if (print_) {
    // Written from where it is, with many others in one call.
    if (!printed_blocks_.empty()) WritePrinted();  // in log order
    OwnPrinted(item.prepared);  // alone from here on
    printed_bytes_ += item.prepared.output.size();
    printed_.push_back(std::move(item));
    ++printed_pieces_;
    if (printed_bytes_ >= kWriteBytes || printed_pieces_ >= kMaxPieces) WritePrinted();
    return;
  }
  if (keep_slowest_ == 0) {
    Discard(std::move(item));
    return;
  }
  Rank(item.statement, item.prepared, item.owner, order);
}

// Keeps the statement, taken from where it is, while it is among the
// costliest; the one it pushes out is done with.
void LogPrinter::Rank(LogStatement& statement, PreparedStatement& prepared, int owner, std::uint64_t order) {
  if (slowest_.size() == keep_slowest_) {
    if (!CostlierThan(statement, order, slowest_.front())) return;  // stays where it is, and goes with its block
    std::pop_heap(slowest_.begin(), slowest_.end(), Costlier);
    Discard(std::move(slowest_.back().item));
    slowest_.back() = Ranked{Item{std::move(statement), std::move(prepared), owner}, order};
  } else {
    slowest_.push_back(Ranked{Item{std::move(statement), std::move(prepared), owner}, order});
  }
  std::push_heap(slowest_.begin(), slowest_.end(), Costlier);
}

void LogPrinter::Discard(Item&& item) {
  if (item.owner == 0) return;  // taken on no worker in particular: freed here, now
  const int owner = item.owner % kOwners;
  std::vector<Item>& dying = dying_[owner];
  dying.push_back(std::move(item));
  if (dying.size() < kDyingBatch) return;
  DiscardBlock(DoneBlock{{}, nullptr, std::move(dying), owner});
  dying = std::vector<Item>();
  dying.reserve(kDyingBatch);  // room taken once, not grown statement by statement
}

void LogPrinter::DiscardBlock(DoneBlock&& block) {
  const int owner = block.owner % kOwners;
  if (owner == 0) return;  // taken on no worker in particular: freed here, now
  std::lock_guard<std::mutex> lock(done_mutex_);
  std::vector<DoneBlock>& done = done_[owner];
  if (done.size() >= kMaxDone) done.clear();  // no one takes them: freed here
  done.push_back(std::move(block));
}

void LogPrinter::ReleaseOwned(int worker) {
  std::vector<DoneBlock> done;
  {
    std::lock_guard<std::mutex> lock(done_mutex_);
    done = std::move(done_[worker % kOwners]);
  }
  // Freed here, on the worker, with no lock held.
}

void LogPrinter::WorkersEnded(bool threads_kept) {
  for (int owner = 0; owner < kOwners; ++owner) {
    std::vector<DoneBlock> done;
    {
      std::lock_guard<std::mutex> lock(done_mutex_);
      done = std::move(done_[owner]);
    }
    done.clear();
    dying_[owner] = std::vector<Item>();
    // A kept thread keeps its number, and finds the shapes it saw in the
    // next input; a new thread's number is a new one.
    if (threads_kept) continue;
    const std::lock_guard<std::mutex> memo_lock(memos_[static_cast<std::size_t>(owner)].mutex);
    memos_[static_cast<std::size_t>(owner)].memo.Clear();
  }
}

std::size_t LogPrinter::held_for_workers() {
  std::size_t held = 0;
  std::lock_guard<std::mutex> lock(done_mutex_);
  for (int owner = 0; owner < kOwners; ++owner) held += done_[owner].size() + dying_[owner].size();
  return held;
}

void LogPrinter::WritePrinted() {
  if (printed_.empty() && printed_blocks_.empty()) return;
  if (!write_failed_) {
    std::vector<std::string_view> pieces;
    pieces.reserve(printed_pieces_);
    // Statements printed one after the other into their block's text go
    // out as one piece.
    auto add = [&pieces](std::string_view piece) {
      if (piece.empty()) return;
      if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data()) {
        pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + piece.size());
      } else {
        pieces.push_back(piece);
      }
    };
    for (const DoneBlock& block : printed_blocks_) {
      for (const PreparedStatement& prepared : static_cast<const PreparedBlock&>(*block.made).prepared) {
        add(prepared.note);
        add(Printed(prepared));
      }
    }
    for (const Item& item : printed_) {
      add(item.prepared.note);
      add(item.prepared.output);
    }
    if (!io::WriteOutputPieces(pieces)) write_failed_ = true;
  }
  for (DoneBlock& block : printed_blocks_) DiscardBlock(std::move(block));
  printed_blocks_.clear();
  for (Item& item : printed_) Discard(std::move(item));
  printed_.clear();
  printed_bytes_ = 0;
  printed_pieces_ = 0;
}

// Writes what waits, then `bytes`.
void LogPrinter::Write(std::string_view bytes) {
  WritePrinted();
  if (!write_failed_ && !out_.empty() && !WriteOutput(out_)) write_failed_ = true;
  out_.clear();
  if (!write_failed_ && !bytes.empty() && !WriteOutput(bytes)) write_failed_ = true;
}

void LogPrinter::Flush() {
  Submit();
  if (pool_) pool_->Drain(ready_);
  Write({});
  std::fflush(stdout);
}

void LogPrinter::Finish(const LogCounts& counts) {
  Flush();
  std::sort(slowest_.begin(), slowest_.end(), Costlier);
  if (options_.listing == Listing::kSummary && options_.summary_json) {
    WriteGroupsJson(options_.slowest);
  } else if (options_.listing == Listing::kSummary) {
    // Written as it is made: a summary of many distinct statements is far
    // larger than its table.
    io::StandardOutput out;
    if (!write_failed_ && !WriteSummaryText(summary_, counts, options_.slowest, options_.lf, out)) {
      write_failed_ = true;
    }
    const std::string tail = InputsAndSessions();
    if (!write_failed_ && !tail.empty() && !WriteOutput(tail)) write_failed_ = true;
    // The text is shown as it is: in which encoding, and what settled it.
    if (!write_failed_ && file_ != nullptr &&
        !WriteOutput("-- read as " + encodings_.Describe() + (options_.lf ? "\n" : "\r\n"))) {
      write_failed_ = true;
    }
  } else {
    std::string out;
    if (write_each_ && !print_) {
      const std::size_t shown = std::min(slowest_.size(), options_.slowest);
      for (std::size_t k = 0; k < shown; ++k) {
        out += slowest_[k].item.prepared.note + slowest_[k].item.prepared.output;
      }
    }
    Write(out);
    if (options_.listing == Listing::kJson) WriteGroupsJson(0);
  }
  // Where standard output shows nothing (the report alone), the report
  // holds the comparison.
  if (before_ != nullptr && options_.listing != Listing::kNone) WriteComparison();
}

void LogPrinter::CompareWith(LogPrinter& before, const std::vector<std::string>& before_inputs) {
  const auto groups = [](const LogSummary& summary) {
    std::vector<BaselineGroup> groups;
    for (const SummaryRow* row : summary.Ranked()) {
      groups.push_back({row->key, row->sql,
                        {row->count(), row->total_nanoseconds(), row->costs.Percentile(95)}, row->file});
    }
    return groups;
  };
  compared_ = CompareWithBaseline(groups(before.summary_), groups(summary_));
  before_ = &before;
  before_inputs_ = before_inputs;
}

// The comparison with the baseline: JSON lines after JSON, else text.
void LogPrinter::WriteComparison() {
  if (write_failed_) return;
  const bool json = options_.listing == Listing::kJson || options_.summary_json;
  const std::size_t limit = options_.listing == Listing::kJson ? 0 : options_.slowest;
  if (!json) {
    io::StandardOutput out;
    const auto side = [](const LogSummary& summary) {
      return BaselineSide{summary.statements(), summary.size(), summary.total_nanoseconds()};
    };
    // After a summary, a blank line between the two.
    if (options_.listing == Listing::kSummary && !WriteOutput(options_.lf ? "\n" : "\r\n")) write_failed_ = true;
    if (!write_failed_ && !WriteBaselineText(compared_, side(before_->summary_), side(summary_),
                                             GroupByWords(summary_.by()), limit, options_.lf, out)) {
      write_failed_ = true;
    }
    return;
  }
  WriteJsonLines(limit == 0 ? compared_.size() : std::min(limit, compared_.size()),
                 [this](std::size_t k, std::string& out) {
                   const BaselineRow& row = compared_[k];
                   AppendBaselineJson(
                       row, row.after ? encodings_.For(row.file) : before_->encodings_.For(row.file), out);
                 });
}

// `count` JSON lines, each appended by `append`, written a piece at a time.
void LogPrinter::WriteJsonLines(std::size_t count, const std::function<void(std::size_t, std::string&)>& append) {
  std::string out;
  for (std::size_t k = 0; k < count && !write_failed_; ++k) {
    append(k, out);
    if (out.size() >= kWriteBytes || k + 1 == count) {
      if (!WriteOutput(out)) write_failed_ = true;
      out.clear();
    }
  }
}

// The groups as JSON lines, costliest first: at most `limit` (0: all).
void LogPrinter::WriteGroupsJson(std::size_t limit) {
  const std::vector<const SummaryRow*> ranked = summary_.Ranked();
  WriteJsonLines(limit == 0 ? ranked.size() : std::min(limit, ranked.size()),
                 [this, &ranked](std::size_t k, std::string& out) {
                   AppendGroupJson(*ranked[k], options_.lf, encodings_.For(ranked[k]->file), out);
                 });
}

// The summary's last lines: the inputs read, where there were several (a
// folder's files), and how many sessions the log had, where it has them.
std::string LogPrinter::InputsAndSessions() const {
  const char* line_end = options_.lf ? "\n" : "\r\n";
  std::string out;
  if (files_.size() > 1) {
    out += "-- inputs: " + std::to_string(files_.size()) + " (";
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (k != 0) out += ", ";
      AppendCommentText(out, files_[k] != nullptr ? std::string_view(*files_[k]) : std::string_view("-"));
    }
    out += std::string(")") + line_end;
  }
  if (sessions_.size() != 0) {
    out += "-- sessions: " + std::to_string(sessions_.size());
    if (sessions_.without_session() != 0) {
      out += " (and " + std::to_string(sessions_.without_session()) + " statements without one)";
    }
    out += line_end;
  }
  return out;
}

std::string LogPrinter::Report(const LogCounts& counts, const std::vector<std::string>& inputs) {
  ReportInput input;
  input.inputs = inputs;
  input.encoding = encodings_.Describe();
  input.counts = &counts;
  input.summary = &summary_;
  input.summary_rows = kReportSummaryRows;
  input.timeline = &timeline_;
  const std::size_t shown = std::min(slowest_.size(), options_.slowest != 0 ? options_.slowest : kReportSlowest);
  std::vector<std::string> inlined(shown);
  for (std::size_t k = 0; k < shown; ++k) {
    Item& item = slowest_[k].item;
    if (options_.anonymize) AnonymizeStatement(item.statement);
    std::string_view sql = item.prepared.sql;
    if (options_.inline_binds) {
      inlined[k] = InlineBinds(sql, item.statement);
      sql = inlined[k];
    }
    input.slowest.push_back({&item.statement, sql, item.prepared.fingerprint});
  }
  input.sessions = &sessions_;
  input.traces = &traces_;
  if (before_ != nullptr) {
    input.compared = &compared_;
    input.baseline_inputs = before_inputs_;
    input.baseline_converters = &before_->encodings_;
  }
  input.filter = options_.filter;
  return HtmlReport(input, encodings_);
}

}  // namespace sqlglean::logprint
