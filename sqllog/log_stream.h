// One input read line by line, as it arrives: a reader and a joiner in a row.
// The way for pipes (`tail -f server.log | sqlglean log`), where a pause in
// the input puts out what is done.
#ifndef SQLGLEAN_SQLLOG_LOG_STREAM_H_
#define SQLGLEAN_SQLLOG_LOG_STREAM_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sqllog/log_joiner.h"
#include "sqllog/log_reader.h"

namespace sqlglean::sqllog {

class LogLineStream : private LogReaderEvents {
 public:
  LogLineStream(const std::string* file, LogSink& sink, bool want_other = false)
      : sink_(sink), reader_(file, *this, want_other), joiner_(sink, want_other) {}

  void Line(std::string_view line, std::uint64_t number) { reader_.Line(line, number); }
  // What is done goes out; the latest statement waits while it has no timing.
  void Pause() {
    reader_.Pause();
    joiner_.HandOnAll(true);
  }
  void Finish() {
    reader_.Finish();
    joiner_.HandOnAll();
  }

  LogCounts counts() const {
    LogCounts counts = reader_.counts();
    counts += joiner_.counts();
    return counts;
  }

  // For tests: every line once, with what it was taken for.
  void set_line_observer(const std::function<void(std::uint64_t, LineUse)>& observer) {
    reader_.set_line_observer(observer);
    joiner_.set_line_observer(observer);
  }

 private:
  void Statement(LogStatement&& statement) override { joiner_.Statement(std::move(statement)); }
  void Timing(LogTimingLine timing) override { joiner_.Timing(timing); }
  void Other(std::string_view line, std::uint64_t number, OtherLine kind) override {
    sink_.Other(line, number, kind);
  }

  LogSink& sink_;
  LogReader reader_;
  LogJoiner joiner_;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_STREAM_H_
