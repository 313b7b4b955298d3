// Fuzz target: any bytes through the decoding source (gzip, bzip2, xz, zstd
// or plain, told by the first bytes) into the log reader.
//
// The first input byte picks the size of the pieces the bytes arrive in; the
// rest is the input.
//
// Checked for every input:
//  - the decoded text and its end (a clean end, or the same failure with the
//    same words, but for its numbers) do not depend on how the bytes arrive
//    or how much a read asks; before a failure, one text starts the other;
//  - the log read from a file (in blocks) and from a pipe (line by line)
//    fails alike, and without a failure holds the same lines and statements;
//  - nothing crashes, hangs, leaks or reads out of bounds (ASan, UBSan).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "io/decoding_source.h"
#include "io/text_input.h"
#include "library/startup.h"
#include "sqllog/log_file.h"
#include "tests/scripted_source.h"

namespace {

using namespace sqlglean::io;
using namespace sqlglean::sqllog;

const std::string kFile = "fuzz.log";

// A failure's words without its numbers: how far a fault was found to lie
// may depend on how much had arrived.
std::string Words(const std::string& error) {
  std::string words;
  for (const char c : error) {
    if (c < '0' || c > '9') {
      words += c;
    } else if (words.empty() || words.back() != '#') {
      words += '#';
    }
  }
  return words;
}

struct Decoded {
  std::string text;
  bool failed = false;
  std::string error;
  bool operator==(const Decoded&) const = default;
};

Decoded DecodeAll(ByteSource& raw, std::size_t read_size) {
  DecodingSource source(raw);
  Decoded decoded;
  std::string memory(read_size, '\0');
  while (true) {
    const ReadResult got = source.Read(memory.data(), memory.size(), Wait::kForever);
    if (got.status == ReadResult::kEnd) return decoded;
    if (got.status == ReadResult::kFailed) {
      decoded.failed = true;
      decoded.error = Words(source.FailureText(got.error));
      return decoded;
    }
    FUZZ_CHECK(got.status == ReadResult::kData);
    decoded.text.append(memory.data(), got.size);
  }
}

struct Seen : LogBlockSink {
  std::vector<std::string> texts;
  std::uint64_t others = 0;
  // A block's texts point into it until it goes: owned on the worker.
  std::unique_ptr<SinkBlock> PrepareBlock(std::vector<LogStatement>& statements, int) override {
    for (LogStatement& statement : statements) {
      if (statement.held_text.data() != nullptr) statement.text.assign(statement.held_text);
    }
    return nullptr;
  }
  void Statement(LogStatement&& statement) override { texts.push_back(std::move(statement.text)); }
  void Other(std::string_view, std::uint64_t, OtherLine) override { ++others; }
};

struct LogRead {
  Seen seen;
  LogReadResult result;
  std::string error;
};

void ReadThrough(ByteSource& raw, LogRead& read) {
  DecodingSource source(raw);
  TextInput input(source, "UTF-8");
  if (input.Start(Wait::kForever) == TextInput::kFailed) {
    read.result.failed = true;
    read.error = Words(input.error());
    return;
  }
  LogReadOptions options;
  options.want_other = true;
  read.result = ReadLog(input, &kFile, options, read.seen);
  read.error = Words(input.error());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sqlglean::library::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + bytes[0] % 97;
  const std::string input(reinterpret_cast<const char*>(bytes + 1), size - 1);

  ScriptedSource whole({input}, false);
  const Decoded at_once = DecodeAll(whole, 1 << 16);
  ScriptedSource pieces(ScriptedSource::Pieces(input, piece, false), true);
  const Decoded in_pieces = DecodeAll(pieces, piece);
  FUZZ_CHECK(at_once.failed == in_pieces.failed);
  FUZZ_CHECK(at_once.error == in_pieces.error);
  if (at_once.failed) {
    // Where a check at a stream's end fails, how much of the stream was
    // handed out before it depends on how it arrived (zstd hands out a
    // frame's last block only once its check passes): one text starts the
    // other.
    const std::string& shorter = at_once.text.size() < in_pieces.text.size() ? at_once.text : in_pieces.text;
    const std::string& longer = at_once.text.size() < in_pieces.text.size() ? in_pieces.text : at_once.text;
    FUZZ_CHECK(longer.compare(0, shorter.size(), shorter) == 0);
  } else {
    FUZZ_CHECK(at_once.text == in_pieces.text);
  }

  LogRead file;
  ScriptedSource file_source({input}, false);
  ReadThrough(file_source, file);
  LogRead pipe;
  ScriptedSource pipe_source(ScriptedSource::Pieces(input, piece, false), true);
  ReadThrough(pipe_source, pipe);
  FUZZ_CHECK(file.result.failed == pipe.result.failed);
  FUZZ_CHECK(file.error == pipe.error);
  if (!file.result.failed) {
    FUZZ_CHECK(file.result.counts.lines == pipe.result.counts.lines);
    FUZZ_CHECK(file.seen.texts == pipe.seen.texts);
    FUZZ_CHECK(file.seen.others == pipe.seen.others);
  }
  return 0;
}
