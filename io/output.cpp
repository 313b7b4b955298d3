#include "io/output.h"

#include <cstdio>

namespace sqlglean::io {

bool WriteOutput(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool FlushOutput() { return std::fflush(stdout) == 0; }

bool StandardOutput::Write(std::string_view bytes) { return WriteOutput(bytes); }

bool StandardOutput::Flush() { return FlushOutput(); }

}  // namespace sqlglean::io
