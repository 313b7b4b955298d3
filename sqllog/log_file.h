// One input of a log read to its end and its statements handed to a sink in
// log order: the one way in for whoever reads logs. A pipe or terminal is
// read line by line as it arrives, a pause handing on what is done; a file
// is read on all cores, cut into blocks that each start at a statement's
// header record, each block read by a worker (and its statements made ready
// there by the sink), the blocks joined in order on the calling thread.
#ifndef SQLGLEAN_SQLLOG_LOG_FILE_H_
#define SQLGLEAN_SQLLOG_LOG_FILE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/text_input.h"
#include "io/worker_threads.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

// Workers are numbered 1 to kWorkerNumbers - 1; 0 is none in particular.
inline constexpr int kWorkerNumbers = 64;

// A sink that may do part of its work on the workers that read the blocks.
class LogBlockSink : public LogSink {
 public:
  // On worker `worker`, before it reads its next block: what the sink holds
  // that this worker's memory took may be freed now, where freeing takes no
  // lock another thread holds.
  virtual void ReleaseOwned(int /*worker*/) {}
  // On worker `worker`, which read them, before they go to the joiner: the
  // block's statements made ready (tidied, printed); what the sink made of
  // them goes with them (LogSink::Statements). The sink may take their text
  // once it has used it. May throw std::bad_alloc: the block is then left
  // out.
  virtual std::unique_ptr<SinkBlock> PrepareBlock(std::vector<LogStatement>& /*statements*/, int /*worker*/) {
    return nullptr;
  }
  // Every worker of the read is done (ReadLog is returning): what the sink
  // holds for them to free may be freed now, on the calling thread. Where
  // the threads are kept for the next input (LogReadOptions::threads), they
  // come back with the same numbers.
  virtual void WorkersEnded(bool /*threads_kept*/) {}
  // A pipe has paused or ended: what was handed on may go out now.
  virtual void Pause() {}
  // True once nothing more is wanted (the output failed): a file is read no
  // further than what is under way.
  virtual bool Stopped() const { return false; }
};

struct LogReadOptions {
  unsigned workers = 1;     // threads that read and prepare a file's blocks
  // The run's threads, kept from one input to the next (outliving the read);
  // none: the read starts threads of its own, which end with it.
  io::WorkerThreads* threads = nullptr;
  bool want_other = false;  // lines that are no part of a statement go to the sink too
  // A pipe's pause hands on what is done, for a sink that writes statements
  // as they come; a timing that comes later is then a late one
  // (LogSink::LateTiming). Else statements wait for their timings as in a
  // file, so results written at the end never miss one.
  bool hand_on_at_pause = false;
  // Told how many bytes of a file's text have been read (may be empty);
  // never for a pipe.
  std::function<void(std::int64_t done)> progress;
};

struct LogReadResult {
  bool failed = false;         // reading or converting failed: the input says why
  bool out_of_memory = false;  // some statements could not be held and were left out
  // Memory ran out where the input could not be read on: the rest of it,
  // after counts.lines, was left out.
  bool ended_out_of_memory = false;
  LogCounts counts;
};

// Reads the input to its end, `file` naming it in the statements (owned by
// the caller, outliving the sink's use of them). Running out of memory is
// told in the result, never thrown; every thread started is done when this
// returns.
LogReadResult ReadLog(io::TextInput& input, const std::string* file, const LogReadOptions& options,
                      LogBlockSink& sink);

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_FILE_H_
