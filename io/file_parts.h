#ifndef SQLGLEAN_IO_FILE_PARTS_H_
#define SQLGLEAN_IO_FILE_PARTS_H_

#include <cstdint>
#include <string_view>

#include "io/text_block.h"
#include "io/text_input.h"

namespace sqlglean::io {

// A regular file formatted on several threads is cut into parts at fixed
// offsets, and each worker reads its own part: no thread reads for the
// others, and the text a worker formats is already in its own cache. A
// part's run holds the statements that start in it, whole (a statement
// starts at a line that `rule` below takes),
// so the runs of all parts, in order, hold every statement of the file
// once, whatever the part size.
struct FilePart {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// What starts a run: a line holding `mark` that `accepts` takes (any such
// line when it is null). A formatted file's statements start at any line
// holding the header mark (kStatementStartRule); a log's blocks at its
// statement header records.
struct RunStartRule {
  std::string_view mark;
  bool (*accepts)(std::string_view line) = nullptr;
};

// The workers for a text of `size` bytes in parts of `part_size`: no more
// than there are parts, as each costs its start and its memory.
unsigned WorkersForParts(unsigned workers, std::uint64_t size, std::uint64_t part_size);

// Thrown when a part cannot be read.
struct PartReadError {
  int error;  // errno
};

// The run of `part` of the text of `input`, whose size is `size` (as
// PartsSize() told it: bytes added later are not read): from the first
// run start (`rule`) in [from, to) up to the first at or after `to`, or the
// text's end. The first part's run starts at the text's start. Empty when
// no run starts in the part. The view points into
// `block`, which is read into (and grown as a long statement needs).
// Throws PartReadError.
std::string_view ReadPartRun(const TextInput& input, std::uint64_t size, FilePart part, TextBlock& block,
                             const RunStartRule& rule);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_FILE_PARTS_H_
