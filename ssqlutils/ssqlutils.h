#ifndef SQLGLEAN_SSQLUTILS_SSQLUTILS_H_
#define SQLGLEAN_SSQLUTILS_SSQLUTILS_H_

// Statement formatting. Positions are 0-based indices into the statement
// text; kNotFound means none. Texts are bytes in the ANSI code page.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sqlglean::platform {
class ColumnOrder;
}  // namespace sqlglean::platform

namespace sqlglean::ssqlutils {

inline constexpr std::size_t kNotFound = std::string_view::npos;

// The formatter's blank: every character with code 0 to 32.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
// The blank-only test: every byte of `text` is blank (true for the empty
// text). Inline, as the command line's statement splitter uses it too.
inline bool IsAllBlank(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// First occurrence of `pattern` at or after `from`, byte for byte and
// case-sensitive; kNotFound for an empty text or pattern. Under a double-byte
// code page a match that begins on a trail byte does not count.
std::size_t Search(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Bytes that join "FROM", DISTINCT and the like into a longer word: letters,
// digits, '_', '$', '#' and bytes of 128 and above.
// A table, so that the scanners' inner loops inline it whole.
inline constexpr auto kWordBytes = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '$' ||
               b == '#' || b >= 128;
  }
  return table;
}();
inline bool IsWordByte(char c) { return kWordBytes[static_cast<unsigned char>(c)]; }

// Whether `text` is `word` (capitals) in any letter case.
bool SameLettersIgnoringCase(std::string_view text, std::string_view word);

// Where a quoted literal ('...') or quoted name ("...") that opens at `open`
// ends: the index behind its closing quote, or the text's size when it is
// never closed. A doubled '' closes and opens again, which comes to the same.
std::size_t SkipQuoted(std::string_view text, std::size_t open);

// First "FROM" that stands as a word (T1.VALID_FROM_DT does not split) and
// outside quotes ('X FROM Y' does not split either).
std::size_t FindFromKeyword(std::string_view text);

// What the line that starts a statement in the SQL log holds.
inline constexpr std::string_view kHeaderMark = "statement with ID";

// Drops the log's header line (the whole line holding "statement with ID",
// whatever stands before the mark on it), the text before it and the blank
// lines after it: the statement starts at its first line that is not blank.
// A header with no line break after it loses its keyword and what stands
// before the first of the header's keywords (or "DELETE") that follows.
// Only the front is cut.
std::string_view DropHeaderLine(std::string_view text);

// Where the statement splits at its first "FROM".
struct SelectList {
  std::size_t from = kNotFound;  // index of "FROM"
  std::string_view text;         // from index 6 to the last non-blank before FROM
  std::size_t tail_begin = 0;    // the blank just before FROM, or FROM itself
};
SelectList FindSelectList(std::string_view statement);

// Whether the statement starts with the word SELECT (any letter case)
// followed by a blank or a comment: only such a select list is rewritten.
bool StartsWithSelect(std::string_view statement);

// Whether the select list holds a comment ("/*", closed or not, or "--",
// outside quotes) anywhere but among the words that qualify the keyword on
// its own line: moving columns across a comment would change what the
// statement says.
bool HasCommentInSelectList(std::string_view statement, const SelectList& list);

// True when "SELECT " (capitals and one space) occurs in the text.
bool HasSubSelect(std::string_view text);

// One item of a select list, gathered from index `start`: it ends before a
// comma or CR outside parentheses and quotes, or at the end of the text. The
// blanks between the item and that stop are not part of it.
struct GatheredItem {
  std::string_view item;
  std::size_t stop = 0;   // index where gathering stopped
  bool at_comma = false;  // stopped at a comma outside parentheses
};
GatheredItem GatherItem(std::string_view text, std::size_t start);

// The collected columns: listed in column order (platform/collation.h), and
// of several items that are the same column only the first collected stays.
class ColumnSet {
 public:
  void Add(std::string_view item);  // empty items are ignored
  // The collected items, in collection order.
  std::span<const std::string_view> Items() const { return items_; }
  std::vector<std::string_view> Members() const;
  // The same, from the order of Items() prepared beforehand.
  std::vector<std::string_view> Members(const platform::ColumnOrder& order) const;

 private:
  std::vector<std::string_view> items_;  // in collection order
};

// The rebuilt statement: the lead, the column lines (CR LF, TAB, member, and a
// comma after all but the last), CR LF, two spaces and the tail.
std::string LayOutStatement(std::string_view lead, std::span<const std::string_view> members,
                            std::string_view tail);

// A statement ready to be written: either the text as it stands (`lead`
// alone), or laid out as LayOutStatement lays it out. Its pieces are views
// into the statement, so it is written without further allocation, into a
// string or straight into a caller's buffer.
struct RebuiltStatement {
  bool laid_out = false;
  std::string_view lead;
  std::vector<std::string_view> members;
  std::string_view tail;

  std::size_t Size() const;
  // Writes the first min(Size(), room) bytes to `out`; returns how many.
  std::size_t WriteInto(char* out, std::size_t room) const;
  std::string ToString() const;
};

// Where the words and comments that belong to the keyword (DISTINCT, UNIQUE,
// ALL, hints and other closed /* */ comments, and blanks between them) end,
// looking from `begin` in the statement up to `end`.
std::size_t SkipKeywordModifiers(std::string_view statement, std::size_t begin, std::size_t end);

// Rebuilds a statement whose select list holds no CR or FF outside quotes:
// what belongs to the keyword stays on its line, and items start behind the
// blanks that follow it or a comma. `list` is the statement's split at FROM.
RebuiltStatement RebuildSingleLineSelect(std::string_view statement, const SelectList& list);
std::string ReflowSingleLineSelect(std::string_view statement, const SelectList& list);

// The first CR or FF outside quotes: a line break inside a quoted literal
// does not make the select list span lines. kNotFound when there is none.
std::size_t FindFirstLineBreak(std::string_view text);

// What the header step, the split at FROM and the guards make of a
// statement: left as it is (only the header line dropped), reflowed from one
// line, or its select list scanned over several lines.
struct StatementPlan {
  enum class Kind { kAsIs, kSingleLine, kMultiLine };
  Kind kind = Kind::kAsIs;
  std::string_view text;                // the statement without its header line
  std::size_t indent = 0;               // the blanks `text` starts with, kept as they stand
  std::string_view body;                // `text` from its first non-blank character
  SelectList list;                      // the split of `body` at FROM
  std::size_t first_break = kNotFound;  // in list.text; kMultiLine only
};
StatementPlan PlanStatement(std::string_view statement);

// The items of a select list over several lines: the first item behind each
// line break, and behind it every item that follows a comma on the same line.
void GatherLineItems(std::string_view list_text, std::size_t first_break, ColumnSet& columns);

// What stays around the column lines of a kMultiLine plan: the whole keyword
// line as written (DISTINCT, a hint, or columns beside the keyword) less its
// trailing blanks, and the tail less the statement's final line break.
std::string_view MultiLineLead(const StatementPlan& plan);
std::string_view MultiLineTail(const StatementPlan& plan);

// The whole formatter: PlanStatement, then the scan of a select list over
// several lines (or the single-line reflow) and the rebuilt statement. Every
// allocation is made before anything is written.
RebuiltStatement RebuildStatement(std::string_view statement);
std::string FormatStatementText(std::string_view statement);

}  // namespace sqlglean::ssqlutils

#endif  // SQLGLEAN_SSQLUTILS_SSQLUTILS_H_
