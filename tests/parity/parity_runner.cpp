// Runs every record of the parity corpus through the library's C interface
// and writes what came back, one result record per input record. The same
// source builds against the POSIX shared library and against sqlglean.dll
// (through its import library), so the two outputs can be compared byte for
// byte.
//
//   parity_runner CORPUS OUTPUT
//
// Results, binary-safe ("<n>" is a byte count, the bytes follow on the next
// line):
//   statement, ample buffers:    "S <result> <n>"   then dest
//   statement, half the room:    "s <result> <n>"   then dest
//   date, StrDateToSystemTime:   "D value <seconds>" or "D failure <n>" then the message
//   date, TryStrDateToSystemTime: "T value <seconds>" or "T failure <n>" then the message

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "sqlglean/sqlglean.h"

#if defined(_WIN32)
#include "tests/windows/structured_failure.h"
#else
#include <csetjmp>
#endif

namespace {

struct DateCall {
  const char* text;
  std::int32_t value;
};

// StrDateToSystemTime with its failure caught: true and `value` when it
// returned, false and `message` when it raised.
#if defined(_WIN32)
bool CallStrDate(const char* text, std::int32_t& value, std::string& message) {
  DateCall call{text, 0};
  const host::CaughtFailure caught = host::CallCatchingFailure(
      [](void* context) {
        auto* c = static_cast<DateCall*>(context);
        c->value = StrDateToSystemTime(c->text);
      },
      &call, host::Catcher::kVectoredHandler);
  if (!caught.raised) {
    value = call.value;
    return true;
  }
  const host::FailureObjectView view = host::ReadFailureObject(caught);
  message = view.message != nullptr ? view.message : "";
  return false;
}
#else
struct Recovery {
  std::jmp_buf jump;
  const char* message;
};

void RecordAndJump(const char* message, void* context) {
  auto* recovery = static_cast<Recovery*>(context);
  recovery->message = message;
  std::longjmp(recovery->jump, 1);
}

bool CallStrDate(const char* text, std::int32_t& value, std::string& message) {
  Recovery recovery{};
  SqlgleanSetFailureHandler(RecordAndJump, &recovery, nullptr);
  DateCall call{text, 0};
  volatile bool returned = false;
  if (setjmp(recovery.jump) == 0) {
    call.value = StrDateToSystemTime(call.text);
    returned = true;
  }
  SqlgleanSetFailureHandler(nullptr, nullptr, nullptr);
  if (returned) {
    value = call.value;
  } else {
    message = recovery.message;
  }
  return returned;
}
#endif

void WriteBytes(std::string& out, const char* head, const std::string& bytes) {
  out += head;
  out += ' ';
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
  out += '\n';
}

void RunStatement(const std::string& input, std::string& out) {
  for (const bool ample : {true, false}) {
    const std::size_t size = ample ? input.size() * 4 + 64 : input.size() / 2 + 1;
    std::vector<char> src(size, '\0');
    std::vector<char> dest(size + 1, '#');
    std::copy(input.begin(), input.begin() + std::min(input.size(), size), src.begin());
    const std::int32_t result =
        FormatSiebSQL(src.data(), dest.data(), static_cast<std::int32_t>(size));
    const std::string head = std::string(ample ? "S " : "s ") + std::to_string(result);
    WriteBytes(out, head.c_str(), dest.data());
  }
}

void RunDate(const std::string& text, std::string& out) {
  std::int32_t value = 0;
  std::string message;
  if (CallStrDate(text.c_str(), value, message)) {
    out += "D value " + std::to_string(value) + "\n";
  } else {
    WriteBytes(out, "D failure", message);
  }
  std::int64_t seconds = 0;
  char buffer[512];
  if (TryStrDateToSystemTime(text.c_str(), &seconds, buffer, sizeof buffer) != 0) {
    out += "T value " + std::to_string(seconds) + "\n";
  } else {
    WriteBytes(out, "T failure", buffer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: parity_runner CORPUS OUTPUT\n";
    return 2;
  }
#if defined(_WIN32)
  host::InstallVectoredCatcher();
#endif
  std::ifstream corpus_file(argv[1], std::ios::binary);
  const std::string corpus((std::istreambuf_iterator<char>(corpus_file)),
                           std::istreambuf_iterator<char>());
  if (!corpus_file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::string out;
  std::size_t at = 0;
  while (at < corpus.size()) {
    const std::size_t line_end = corpus.find('\n', at);
    if (line_end == std::string::npos || line_end - at < 3) break;
    const char kind = corpus[at];
    const std::size_t length = std::stoul(corpus.substr(at + 2, line_end - at - 2));
    const std::string text = corpus.substr(line_end + 1, length);
    at = line_end + 1 + length + 1;
    if (kind == 'S') {
      RunStatement(text, out);
    } else {
      RunDate(text, out);
    }
  }
  if (at < corpus.size()) {
    std::cerr << "corpus damaged at byte " << at << "\n";
    return 2;
  }
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
