// What becomes of each statement the reading hands on, in log order: tidied,
// printed or kept among the slowest, added to the summary and the timeline;
// and at the end, the summary and the report's page.
#ifndef SQLGLEAN_LOGPRINT_LOG_PRINTER_H_
#define SQLGLEAN_LOGPRINT_LOG_PRINTER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/ordered_pool.h"
#include "io/worker_threads.h"
#include "logprint/log_baseline.h"
#include "logprint/log_encoding.h"
#include "logprint/log_summary.h"
#include "logprint/log_text.h"
#include "logprint/log_timeline.h"
#include "logprint/session_traces.h"
#include "logprint/shape_memo.h"
#include "sqllog/log_file.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"
#include "sqllog/session_table.h"
#include "sqllog/statement_filter.h"

namespace sqlglean::logprint {

// What the printer made of a statement: its tidied text and its printed
// form, beside the statement, which holds what the log told.
struct PreparedStatement {
  std::string sql;           // the tidied text, once tidied
  // The fingerprint of the tidied text, where JSON, the report or the
  // grouping wants it; the first table the text names, where statements are
  // grouped by it.
  std::string fingerprint;
  std::string table;
  std::size_t key_hash = 0;  // a hash of what it is grouped by, where statements are summed up
  // The statement as printed (listing or JSON), once written (Printed): its
  // own text, or where a block's statements are printed one after the other
  // into one text the block holds, its stretch of that text. Emptied when a
  // timing arrived after, so that it is written again (Unwrite).
  std::string output;
  std::string_view printed_in_block;
  // Where the plain listing alone is printed, the statement is tidied
  // straight into its printed form and `sql` stays empty: the tidied text is
  // Printed()[sql_at, sql_at + sql_in_output). 0 where `sql` holds it.
  std::size_t sql_at = 0;
  std::size_t sql_in_output = 0;
  // The statement's timing lines when it was printed: one more came after
  // when they differ.
  std::uint32_t timing_lines = 0;
  // Whether it still waited for its stamp then (LogStatement::stamp_follows).
  bool stamp_follows = false;
  // Where one session is listed: the comment line written before it, with
  // its stamp and the time since the session's previous statement.
  std::string note;
  // Its texts hold bytes that are not UTF-8, in an input whose UTF-8 was
  // detected (looked at only there).
  bool not_utf8 = false;
};

// The statement as printed, once written.
inline std::string_view Printed(const PreparedStatement& prepared) {
  return prepared.printed_in_block.data() != nullptr ? prepared.printed_in_block
                                                     : std::string_view(prepared.output);
}

// The statement's printed form goes, its own or its stretch of its block's.
inline void ClearPrinted(PreparedStatement& prepared) {
  prepared.output.clear();
  prepared.printed_in_block = std::string_view();
}

// A timing arrived after the statement was written: its printed form goes,
// to be written again, the tidied text kept in it taken out first.
inline void Unwrite(PreparedStatement& prepared) {
  if (prepared.sql_in_output != 0) {
    prepared.sql = Printed(prepared).substr(prepared.sql_at, prepared.sql_in_output);
    prepared.sql_in_output = 0;
  }
  ClearPrinted(prepared);
}

// The statement keeps its printed form in its own text, for a block whose
// text goes before the statement does.
inline void OwnPrinted(PreparedStatement& prepared) {
  if (prepared.printed_in_block.data() == nullptr) return;
  prepared.output = prepared.printed_in_block;
  prepared.printed_in_block = std::string_view();
}

// What standard output shows. kBaseline: only the comparison with a
// baseline (which the summary and JSON are followed by where one is given).
enum class Listing { kText, kJson, kSummary, kOther, kBaseline, kNone };

struct PrintOptions {
  Listing listing = Listing::kText;
  std::size_t slowest = 0;  // with a listing: the N costliest only; with the summary: its N costliest rows
  GroupBy group = GroupBy::kFingerprint;  // how the summary, the report and JSON group statements
  bool summary_json = false;  // the summary as JSON group objects, not text
  bool keep_groups = false;   // groups kept though nothing shows them: a baseline, or compared with one
  bool inline_binds = false;  // bind values put in place of their placeholders
  // Every literal of the statements and every bind value replaced by a
  // placeholder, in every output: logs hold customer data, reports get mailed.
  bool anonymize = false;
  bool lf = false;            // lines end in LF, not CR LF
  bool report = false;        // a report page is wanted (Report)
  std::string encoding = kDefaultLogEncoding;  // of the logs' text, unless a mark says otherwise
  unsigned workers = 1;  // threads that tidy a pipe's statements
  io::WorkerThreads* threads = nullptr;  // the run's, which they are borrowed from (may be null)
  sqllog::StatementFilter filter;  // the statements kept; the others are counted only
};

class LogPrinter : public sqllog::LogBlockSink {
 public:
  explicit LogPrinter(const PrintOptions& options);
  ~LogPrinter() override;

  // Whether statements are tidied at all (not for --other alone).
  bool tidies() const { return tidy_; }
  // Whether statements are written as they come and nothing waits for the
  // end: a pipe may then hand on a statement before its last timing.
  // JSON's groups come at the end, but a late timing still moves its
  // statement's cost within its group (LateTiming).
  bool writes_as_it_goes() const { return print_ && !draw_timeline_ && keep_slowest_ == 0; }

  // On any thread: tidies the statement and writes its output as the options
  // ask. `converter` comes from NewConverter() and serves one thread.
  // `memo`, where given, serves one thread and keeps the shapes of texts
  // seen before.
  void Prepare(sqllog::LogStatement& statement, PreparedStatement& prepared, Utf8Converter* converter,
               ShapeMemo* memo = nullptr) const;
  std::unique_ptr<Utf8Converter> NewConverter() const;
  // The same for a block's statements, on worker `worker`, which read them.
  // Where they are printed as they come, they are printed one after the
  // other into one text the block keeps (PreparedStatement::printed_in_block),
  // not one for each statement.
  std::unique_ptr<sqllog::SinkBlock> PrepareBlock(std::vector<sqllog::LogStatement>& statements,
                                                  int worker) override;

  // The statements done with whose memory worker `owner` took, for it to
  // free: there freeing takes no lock another thread holds. Any thread.
  static constexpr int kOwners = sqllog::kWorkerNumbers;
  void ReleaseOwned(int worker) override;
  // Every worker is done with the input: all they were to free is freed
  // here, and where their threads ended, the shapes they kept.
  void WorkersEnded(bool threads_kept) override;
  // Blocks and statements held for workers to free: none once they ended.
  std::size_t held_for_workers();

  // The input about to be read, and the encoding JSON and the report read
  // its text in, and what settled it. Only between inputs: everything before
  // has gone out (Flush).
  void set_file(const std::string* file, const std::string& encoding,
                EncodingOrigin origin = EncodingOrigin::kGiven);
  // The header line of the first statement of that input whose text is not
  // UTF-8 where UTF-8 was detected; 0 for none. After it has been read.
  std::uint64_t first_line_not_utf8() const { return first_line_not_utf8_; }

  // A statement as the reading hands it on: prepared already (a file read in
  // blocks), or tidied here on all cores (a pipe).
  void Statement(sqllog::LogStatement&& statement) override;
  // A block of them, prepared on the worker that owns them: written from
  // where they are, the block given back to that worker whole.
  void Statements(std::vector<sqllog::LogStatement>&& statements, std::unique_ptr<sqllog::SinkBlock>&& made) override;
  void Other(std::string_view line, std::uint64_t number, sqllog::OtherLine kind) override;
  // Written after what went before, as a record of its own.
  void LateTiming(const sqllog::LogLateTiming& timing) override;

  // Everything handed on so far goes out now (a pause, or an input's end).
  void Flush();
  void Pause() override { Flush(); }
  bool Stopped() const override { return write_failed_; }

  // After the last input: the summary or the slowest.
  void Finish(const sqllog::LogCounts& counts);
  // Then the report's page, of the inputs read. May throw std::bad_alloc.
  std::string Report(const sqllog::LogCounts& counts, const std::vector<std::string>& inputs);

  // The statements' groups, as handed on so far.
  const LogSummary& summary() const { return summary_; }
  // After the last input, before Finish: the groups compared with those of
  // `before` (a baseline read by a printer of its own, which outlives this
  // one's use of it, read from `before_inputs`). Finish then writes the
  // comparison and the report shows it. May throw std::bad_alloc.
  void CompareWith(LogPrinter& before, const std::vector<std::string>& before_inputs);
  // What the filter made of the statements handed on (PrintOptions::filter).
  const sqllog::VerdictCounts& verdicts() const { return verdicts_; }
  // The sessions of every statement handed on, kept or not: where one is
  // asked for (filter.session) and for the summary.
  const sqllog::SessionTable& sessions() const { return sessions_; }

  // Whether some statement handed on cost more than 0 s: where none did,
  // the costliest are merely the first.
  bool any_cost() const { return any_cost_; }
  bool write_failed() const { return write_failed_; }
  bool out_of_memory() const { return out_of_memory_; }
  // Whether statements were left out for want of memory since last asked.
  bool TakeOutOfMemory() { return std::exchange(out_of_memory_, false); }

 private:
  // A statement with what was made of it, and the worker whose memory its
  // texts took (0: none in particular).
  struct Item {
    sqllog::LogStatement statement;
    PreparedStatement prepared;
    int owner = 0;
  };
  // A block's statements as a worker prepared them.
  struct PreparedBlock;
  // Statements done with, in their block or alone, to be freed by `owner`.
  struct DoneBlock {
    std::vector<sqllog::LogStatement> statements;
    std::unique_ptr<sqllog::SinkBlock> made;
    std::vector<Item> items;
    int owner = 0;
  };
  struct Ranked {
    Item item;
    std::uint64_t order = 0;
  };
  struct Batch {
    std::vector<Item> items;
    bool out_of_memory = false;
  };

  static bool CostlierThan(const sqllog::LogStatement& statement, std::uint64_t order, const Ranked& other);
  static bool Costlier(const Ranked& a, const Ranked& b);
  void Submit();
  Batch Work(Batch& batch) const;
  // Prepare's work, the printed form appended to `out`.
  void PrepareInto(sqllog::LogStatement& statement, PreparedStatement& prepared, Utf8Converter* converter,
                   std::string& out, ShapeMemo* memo) const;
  // The tidied text, and the fingerprint and table where wanted, into `prepared`.
  void Tidy(std::string_view text, PreparedStatement& prepared, ShapeMemo* memo) const;
  void Take(Item& item);
  bool Admit(const sqllog::LogStatement& statement);
  bool LeftOutEarly(const sqllog::LogStatement& statement) const;
  std::uint64_t Count(const sqllog::LogStatement& statement, PreparedStatement& prepared);
  // What the statement is grouped by; its hash.
  std::string_view GroupKey(const sqllog::LogStatement& statement, const PreparedStatement& prepared) const;
  void WriteGroupsJson(std::size_t limit);
  void WriteComparison();
  void WriteJsonLines(std::size_t count, const std::function<void(std::size_t, std::string&)>& append);
  bool PrepareHere(sqllog::LogStatement& statement, PreparedStatement& prepared);
  void Rank(sqllog::LogStatement& statement, PreparedStatement& prepared, int owner, std::uint64_t order);
  void Write(std::string_view bytes);
  std::string InputsAndSessions() const;
  void WritePrinted();
  void Discard(Item&& item);
  void DiscardBlock(DoneBlock&& block);

  const PrintOptions options_;
  bool print_ = false;            // listing or JSON printed as it comes
  std::size_t keep_slowest_ = 0;  // how many of the costliest are kept
  bool summarise_ = false;        // summary kept
  bool fingerprint_ = false;      // each statement's fingerprint worked out
  bool draw_timeline_ = false;    // timeline kept, for the report
  bool tidy_ = false;             // statements are tidied at all
  bool filter_ = false;           // some statements are left out (PrintOptions::filter)
  bool count_sessions_ = false;   // sessions_ kept
  bool session_notes_ = false;    // the listing of one session: each statement's note
  bool write_each_ = false;       // each statement's output is written
  bool sql_in_output_ = false;    // tidied straight into the listing (PreparedStatement::sql_at)
  std::unique_ptr<io::OrderedPoolOf<Batch, Batch>> pool_;
  std::function<void(Batch&)> ready_;
  std::unique_ptr<Utf8Converter> converter_;  // for statements written again on this thread
  const std::string* file_ = nullptr;
  std::vector<const std::string*> files_;  // every input read, in order
  std::string encoding_;       // the text's encoding of the input being read
  bool check_utf8_ = false;    // whether its UTF-8 was detected, and so is looked at
  std::uint64_t first_line_not_utf8_ = 0;
  InputConverters encodings_;  // each input's, for the report
  Batch batch_;
  std::size_t batch_bytes_ = 0;
  std::uint64_t order_ = 0;
  std::string out_;  // output waiting to be written
  // Statements whose output waits to be written: alone (from a pipe) or in
  // their blocks (from a file), never both.
  std::vector<Item> printed_;
  std::vector<DoneBlock> printed_blocks_;
  std::size_t printed_pieces_ = 0;
  std::size_t printed_bytes_ = 0;
  std::vector<Item> dying_[kOwners];  // done with, on this thread, by owner
  std::mutex done_mutex_;
  std::vector<DoneBlock> done_[kOwners];  // handed over to be freed, by owner
  // The shapes of the texts each worker tidied lately, by worker: a block's worker
  // holds its lock while it prepares the block (a number is another
  // thread's only once its thread has ended).
  struct WorkerMemo {
    std::mutex mutex;
    ShapeMemo memo;
  };
  std::unique_ptr<WorkerMemo[]> memos_ = std::make_unique<WorkerMemo[]>(kOwners);
  sqllog::VerdictCounts verdicts_;
  sqllog::SessionTable sessions_;
  // The statements kept lately, where a timing that comes after its
  // statement was written (LateTiming) may name one: it reaches no further
  // back than sqllog::kOpenStatements.
  std::deque<std::pair<const std::string*, std::uint64_t>> recent_kept_;
  // The session's previous statement listed, for the next one's note.
  std::optional<PreviousInSession> previous_;
  LogSummary summary_;
  SessionTraces traces_;  // for the report
  // The comparison with a baseline, once made (CompareWith), and the
  // printer whose inputs' encodings read the rows only the baseline has.
  std::vector<BaselineRow> compared_;
  LogPrinter* before_ = nullptr;
  std::vector<std::string> before_inputs_;
  // The statements added to the summary last, where a timing may come after
  // one was written (writes_as_it_goes): its group, its cost and its text,
  // for its cost to move within its group. A ring that holds more than a
  // timing reaches back (sqllog::kOpenStatements).
  struct Counted {
    const std::string* file = nullptr;
    std::uint64_t line = 0;
    std::size_t row = 0;
    std::int64_t cost = 0;
    std::string sql;
  };
  std::vector<Counted> counted_;
  std::size_t counted_next_ = 0;
  LogTimeline timeline_;
  std::vector<Ranked> slowest_;  // a heap, cheapest on top, until Finish sorts it
  bool any_cost_ = false;
  bool write_failed_ = false;
  bool out_of_memory_ = false;
};

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_PRINTER_H_
