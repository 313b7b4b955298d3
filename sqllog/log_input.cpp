#include "sqllog/log_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "io/line_splitter.h"
#include "io/text_block.h"
#include "sqllog/log_blocks.h"

namespace sqlglean::sqllog {

using io::LineSplitter;
using io::TextInput;
using io::Wait;

bool ReadLogBlocks(TextInput& input, std::size_t block_bytes, const std::function<void(LogBytes block)>& block,
                   const std::function<LogBytes()>& spare, const ReadProgress& progress) {
  // Memory for `size` bytes that keeps the first `keep` of `bytes`.
  auto make_room = [&spare](LogBytes& bytes, std::size_t size, std::size_t keep) {
    if (bytes.capacity >= size) return;
    LogBytes room = spare();
    if (room.capacity < size) {
      room.capacity = std::max(size, 2 * bytes.capacity);
      room.data = std::make_unique_for_overwrite<char[]>(room.capacity);
    }
    std::copy_n(bytes.data.get(), keep, room.data.get());
    room.size = keep;
    bytes = std::move(room);
  };
  LogBytes pending;
  std::int64_t done = 0;
  while (true) {
    make_room(pending, std::max(pending.size + io::kBlockBytes, block_bytes + io::kBlockBytes), pending.size);
    std::size_t got = 0;
    const TextInput::Status status = input.ReadInto(pending.data.get() + pending.size, io::kBlockBytes, got, Wait::kForever);
    if (status == TextInput::kFailed) {
      if (pending.size > 0) block(std::move(pending));
      return false;
    }
    if (status == TextInput::kEnd) break;
    pending.size += got;
    done += static_cast<std::int64_t>(got);
    if (progress) progress(done);
    if (pending.size < block_bytes) continue;
    const std::size_t cut = LastBlockStart(pending.view(), false);
    if (cut == std::string::npos) continue;  // one statement larger than a block: read on
    // The block takes the memory; only the start of the next is copied.
    LogBytes next;
    make_room(next, block_bytes + io::kBlockBytes, 0);
    std::copy_n(pending.data.get() + cut, pending.size - cut, next.data.get());
    next.size = pending.size - cut;
    pending.size = cut;
    block(std::move(pending));
    pending = std::move(next);
  }
  if (pending.size > 0) block(std::move(pending));
  return true;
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
