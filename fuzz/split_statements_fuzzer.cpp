// Fuzz target: statements::SplitStatements, which cuts a log excerpt into
// statements at the header lines, those holding "statement with ID" behind
// the statement's kind (or at the line's start), the kind standing at the
// line's start, behind blanks or behind a record's fields; CR LF, LF and a
// lone CR each end a line.
//
// Checked for every input:
//  - the pieces lie end to end in the text and together give it back, less
//    an all-blank lead-in before the first header line;
//  - no piece is empty; every piece but a non-blank lead-in starts at a
//    header line, and no later line of a piece is one;
//  - the pieces are exactly those of a plain line-by-line model;
//  - LastStatementStart, from any place, gives the start of the line of the
//    last header mark at or after it, as a forward search finds it;
//  - read as a file in parts of several sizes (ReadPartRun), the parts' runs
//    lie end to end, give the text back, and split into the same pieces.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "io/file_parts.h"
#include "statements/statement_splitter.h"

namespace {

constexpr std::string_view kMark = "statement with ID";

bool AllBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// The blanks a line may hold: bytes 0 to 32 but the line ends.
const std::string& LineBlanks() {
  static const std::string blanks = [] {
    std::string bytes;
    for (int c = 0; c <= 32; ++c) {
      if (c != '\r' && c != '\n') bytes += static_cast<char>(c);
    }
    return bytes;
  }();
  return blanks;
}

// What may stand before a header's kind, or its mark: nothing, blanks, or a
// record's fields, the last of them followed by a TAB and maybe blanks.
bool LeadIn(std::string_view before) {
  const std::size_t last = before.find_last_not_of(LineBlanks());
  return last == std::string_view::npos || before.substr(last + 1).find('\t') != std::string_view::npos;
}

// The mark at `mark` of a line: behind the lead-in, or behind a kind (a word
// of non-blank bytes and one space) behind it.
bool HeaderMark(std::string_view line, std::size_t mark) {
  std::string_view before = line.substr(0, mark);
  if (LeadIn(before)) return true;
  if (before.empty() || before.back() != ' ') return false;
  before.remove_suffix(1);
  const std::size_t blank = before.find_last_of(LineBlanks());
  const std::size_t kind = blank == std::string_view::npos ? 0 : blank + 1;
  return kind < before.size() && LeadIn(before.substr(0, kind));
}

bool HeaderLine(std::string_view line) {
  for (std::size_t mark = line.find(kMark); mark != std::string_view::npos; mark = line.find(kMark, mark + 1)) {
    if (HeaderMark(line, mark)) return true;
  }
  return false;
}

// Line by line (a CR LF is a line end and an empty line): a header line
// starts a new piece.
std::vector<std::string_view> ModelPieces(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = text.find_first_of("\r\n", line);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (HeaderLine(FirstLine(text.substr(line)))) starts.push_back(line);
    line = next;
  }
  std::vector<std::string_view> pieces;
  const std::size_t first = starts.empty() ? text.size() : starts.front();
  if (!AllBlank(text.substr(0, first))) pieces.push_back(text.substr(0, first));
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    pieces.push_back(text.substr(starts[k], end - starts[k]));
  }
  return pieces;
}

void CheckParts(std::string_view text, const std::vector<std::string_view>& pieces) {
  using namespace sqlglean::io;
  using namespace sqlglean::statements;
  sqlglean::fuzz::MemoryFile file(text);
  TextInput input(file, "UTF-8");
  if (input.Start(Wait::kForever) != TextInput::kText || input.PartsSize() != text.size()) return;  // a mark
  std::vector<std::size_t> part_sizes = {1 + text.size() / 7, 1 + text.size() / 2};
  if (text.size() < 512) part_sizes.push_back(3);
  for (std::size_t part_size : part_sizes) {
    std::string joined;
    std::vector<std::string> split;
    TextBlock block;
    for (std::size_t from = 0; from < text.size(); from += part_size) {
      const std::string_view run =
          ReadPartRun(input, text.size(), FilePart{from, std::min(text.size(), from + part_size)}, block, kStatementStartRule);
      joined += run;
      for (std::string_view piece : SplitStatements(run)) split.emplace_back(piece);
    }
    FUZZ_CHECK(joined == text);
    FUZZ_CHECK(std::equal(split.begin(), split.end(), pieces.begin(), pieces.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::vector<std::string_view> pieces = sqlglean::statements::SplitStatements(text);

  // End to end, and the whole text but a blank lead-in.
  const std::size_t lead_in = text.size() - (pieces.empty() ? 0 : text.data() + text.size() - pieces.front().data());
  FUZZ_CHECK(AllBlank(text.substr(0, lead_in)));
  std::size_t at = lead_in;
  for (std::string_view piece : pieces) {
    FUZZ_CHECK(!piece.empty());
    FUZZ_CHECK(piece.data() == text.data() + at);
    at += piece.size();
  }
  FUZZ_CHECK(at == text.size());

  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::string_view piece = pieces[k];
    const bool starts_at_header = HeaderLine(FirstLine(piece));
    // Pieces start at the beginning of a line.
    FUZZ_CHECK(piece.data() == text.data() || piece.data()[-1] == '\n' || piece.data()[-1] == '\r');
    if (k > 0) FUZZ_CHECK(starts_at_header);
    if (!starts_at_header) FUZZ_CHECK(k == 0 && !AllBlank(piece));
    for (std::size_t line_end = piece.find_first_of("\r\n"); line_end != std::string_view::npos;) {
      const std::string_view line = FirstLine(piece.substr(line_end + 1));
      FUZZ_CHECK(!HeaderLine(line));
      line_end = piece.find_first_of("\r\n", line_end + 1);
    }
  }
  FUZZ_CHECK(pieces == ModelPieces(text));

  for (std::size_t from : {std::size_t{0}, std::size_t{1}, text.size() / 3, text.size() / 2, text.size()}) {
    std::size_t expected = 0;
    for (std::size_t mark = text.find(kMark, from); mark != std::string_view::npos; mark = text.find(kMark, mark + 1)) {
      const std::size_t line_end = text.find_last_of("\r\n", mark == 0 ? 0 : mark - 1);
      const std::size_t line = mark == 0 || line_end == std::string_view::npos ? 0 : line_end + 1;
      if (HeaderMark(FirstLine(text.substr(line)), mark - line)) expected = line;
    }
    FUZZ_CHECK(sqlglean::statements::LastStatementStart(text, from) == expected);
  }
  CheckParts(text, pieces);
  return 0;
}
