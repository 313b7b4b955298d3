#include "sqllog/log_input.h"

#include <string>

#include "io/line_splitter.h"
#include "io/run_stream.h"
#include "sqllog/log_blocks.h"

namespace sqlglean::sqllog {

using io::LineSplitter;
using io::TextInput;
using io::Wait;

bool ReadLogBlocks(TextInput& input, std::size_t block_bytes, const std::function<void(io::TextBlock block)>& block,
                   const std::function<io::TextBlock()>& spare, const ReadProgress& progress,
                   const std::function<void()>& paused) {
  io::RunStream stream(input, kLogBlockCut, block_bytes);
  io::TextBlock run = spare();
  while (true) {
    const io::RunStream::Event event = stream.Next(run);
    if (event == io::RunStream::kEnd) break;
    if (event == io::RunStream::kPaused && paused) {
      const std::string_view open = stream.OpenText();
      const std::size_t whole = io::RunStream::WholeLinesEnd(open);
      if (whole > 0 && LastStatementHasTiming(open.substr(0, whole))) {
        stream.HandOutOpenText(whole, run);
        block(std::move(run));
        run = spare();
      }
      paused();
      continue;
    }
    if (event != io::RunStream::kStatements) continue;  // a file never waits
    if (progress) progress(static_cast<std::int64_t>(stream.bytes_read()));
    block(std::move(run));
    run = spare();
  }
  return !input.failed();
}

bool ReadLogInput(TextInput& input, const LogInputEvents& events, const ReadProgress& progress) {
  LineSplitter splitter;
  std::string block(io::kBlockBytes, '\0');
  std::int64_t done = 0;
  bool paused = false;
  while (true) {
    // A pipe that has gone quiet: what is complete so far goes out now.
    std::size_t got = 0;
    const TextInput::Status status =
        input.ReadInto(block.data(), block.size(), got, paused ? Wait::kForever : Wait::kPause);
    if (status == TextInput::kNothingYet) {
      paused = true;
      if (events.pause) events.pause();
      continue;
    }
    if (status == TextInput::kFailed) {
      // A line cut by a character that would not convert is left out, as
      // format leaves it out; one cut by a failed read is what there is.
      if (!input.conversion_failed()) splitter.Finish(events.line);
      return false;
    }
    if (status == TextInput::kEnd) break;
    paused = false;
    splitter.Push(std::string_view(block.data(), got), events.line);
    done += static_cast<std::int64_t>(got);
    if (progress) progress(done);
  }
  splitter.Finish(events.line);
  return true;
}

}  // namespace sqlglean::sqllog
