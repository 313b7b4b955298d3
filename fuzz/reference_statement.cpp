#include "fuzz/reference_statement.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <numeric>

#include "platform/collation.h"

namespace sqlglean_fuzz {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool AllBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), Blank); }

bool WordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
         b == '$' || b == '#' || b >= 128;
}

// Where a quote that opens at `at` ends: behind the next quote of its kind,
// or at the end of the text.
std::size_t QuoteEnd(std::string_view text, std::size_t at) {
  for (std::size_t k = at + 1; k < text.size(); ++k) {
    if (text[k] == text[at]) return k + 1;
  }
  return text.size();
}

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// One item from `at`: up to a comma or CR that stands outside parentheses and
// quotes. A ')' with nothing open is an ordinary character.
std::size_t ItemEnd(std::string_view text, std::size_t at) {
  long open = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (IsQuote(c)) {
      at = QuoteEnd(text, at);
      continue;
    }
    if (open == 0 && (c == ',' || c == '\r')) return at;
    if (c == '(') ++open;
    if (c == ')' && open > 0) --open;
    ++at;
  }
  return at;
}

// The item from `at` to `end` without the blanks in front of `end`.
std::string_view Item(std::string_view text, std::size_t at, std::size_t end) {
  while (end > at && Blank(text[end - 1])) --end;
  return text.substr(at, end - at);
}

bool Indent(char c) { return c == ' ' || c == '\t'; }

bool BreaksLine(char c) { return c == '\r' || c == '\f'; }

// Several lines: after every line break (and one LF behind it) the spaces and
// TABs are skipped and one item is taken; more items follow on the same line
// after commas, until a comma is followed (spaces and TABs aside) by a line
// break.
std::vector<std::string_view> MultiLineItems(std::string_view list, std::size_t first_break) {
  std::vector<std::string_view> items;
  std::size_t at = first_break;
  while (at < list.size()) {  // `at` is on a line break here
    ++at;
    if (at < list.size() && list[at] == '\n') ++at;
    while (at < list.size() && Indent(list[at])) ++at;
    while (true) {
      const std::size_t end = ItemEnd(list, at);
      items.push_back(Item(list, at, end));
      if (end == list.size() || list[end] == '\r') {
        at = end;
        break;
      }
      at = end + 1;  // behind the comma
      while (at < list.size() && Indent(list[at])) ++at;
      if (at < list.size() && BreaksLine(list[at])) break;
    }
  }
  return items;
}

// One line, from `at`: every item starts behind blanks; commas separate.
std::vector<std::string_view> SingleLineItems(std::string_view list, std::size_t at) {
  std::vector<std::string_view> items;
  while (true) {
    while (at < list.size() && Blank(list[at])) ++at;
    if (at == list.size()) return items;
    const std::size_t end = ItemEnd(list, at);
    items.push_back(Item(list, at, end));
    at = end < list.size() && list[end] == ',' ? end + 1 : end;
  }
}

bool IsModifier(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "DISTINCT" || upper == "UNIQUE" || upper == "ALL";
}

// How much of the one-line list belongs to the keyword: blanks, closed
// comments and the words DISTINCT, UNIQUE and ALL. `body` gives the byte in
// front of the list for the word test.
std::size_t KeywordPart(std::string_view body, std::string_view list) {
  std::size_t at = 0;
  while (true) {
    while (at < list.size() && Blank(list[at])) ++at;
    if (at == list.size()) return at;
    if (list.substr(at).starts_with("/*")) {
      const std::size_t close = list.find("*/", at + 2);
      if (close == npos) return at;
      at = close + 2;
      continue;
    }
    std::size_t end = at;
    while (end < list.size() && WordByte(list[end])) ++end;
    const char before = at == 0 ? body[5] : list[at - 1];
    if (end == at || WordByte(before) || !IsModifier(list.substr(at, end - at))) return at;
    at = end;
  }
}

// A comment among the columns: "/*" or "--" outside quotes, after what
// belongs to the keyword on its own line (blanks, closed comments and the
// modifier words, as KeywordPart takes them from that line alone).
bool HasComment(std::string_view body, std::string_view list) {
  std::size_t line_end = 0;
  while (line_end < list.size() && list[line_end] != '\r' && list[line_end] != '\n' && list[line_end] != '\f') {
    ++line_end;
  }
  for (std::size_t at = KeywordPart(body, list.substr(0, line_end)); at < list.size();) {
    if (IsQuote(list[at])) {
      at = QuoteEnd(list, at);
      continue;
    }
    const std::string_view two = list.substr(at, 2);
    if (two == "/*" || two == "--") return true;
    ++at;
  }
  return false;
}

std::string_view WithoutFinalLineBreak(std::string_view text) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") return text.substr(0, text.size() - 2);
  if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) return text.substr(0, text.size() - 1);
  return text;
}

}  // namespace

std::string_view ReferenceDropHeader(std::string_view text) {
  const std::size_t mark = text.find("statement with ID");
  if (mark == npos) return text;
  // A line break behind the mark: the header is that whole line; the
  // statement is the first line after it that holds a non-blank byte.
  std::size_t line_end = mark;
  while (line_end < text.size() && text[line_end] != '\r' && text[line_end] != '\n') ++line_end;
  if (line_end < text.size()) {
    std::size_t at = line_end;
    while (at < text.size()) {
      at += text.substr(at, 2) == "\r\n" ? 2 : 1;
      std::size_t end = at;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      if (!AllBlank(text.substr(at, end - at))) return text.substr(at);
      at = end;
    }
    return text.substr(text.size());
  }
  const std::string_view keyword = text.substr(0, 6);
  const bool two_kinds = text.size() > 6 && text[6] == '/';
  const std::string_view other = two_kinds ? text.substr(7, 6) : std::string_view();
  const std::string_view rest = text.substr(std::min<std::size_t>(two_kinds ? 13 : 6, text.size()));
  std::size_t start = keyword.empty() ? npos : rest.find(keyword);
  if (!other.empty()) start = std::min(start, rest.find(other));
  if (start == npos) start = rest.find("DELETE");
  return start == npos ? rest : rest.substr(start);
}

std::size_t ReferenceFindFrom(std::string_view text) {
  std::vector<bool> quoted(text.size(), false);
  for (std::size_t at = 0; at < text.size();) {
    if (!IsQuote(text[at])) {
      ++at;
      continue;
    }
    const std::size_t end = QuoteEnd(text, at);
    for (std::size_t k = at; k < end; ++k) quoted[k] = true;
    at = end;
  }
  for (std::size_t at = text.find("FROM"); at != npos; at = text.find("FROM", at + 1)) {
    if (quoted[at]) continue;
    const bool joined_before = at > 0 && WordByte(text[at - 1]);
    const bool joined_after = at + 4 < text.size() && WordByte(text[at + 4]);
    if (!joined_before && !joined_after) return at;
  }
  return npos;
}

ReferenceResult ReferenceFormatBody(std::string_view text) {
  ReferenceResult result;
  result.output = std::string(text);
  // Blanks in front of the keyword stay; the keyword must be SELECT, then a
  // blank or a comment.
  std::size_t indent = 0;
  while (indent < text.size() && Blank(text[indent])) ++indent;
  const std::string_view body = text.substr(indent);
  if (body.size() < 7) return result;
  std::string keyword(body.substr(0, 6));
  for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string_view after = body.substr(6, 2);
  if (keyword != "SELECT" || !(Blank(after[0]) || after == "/*" || after == "--")) return result;

  const std::size_t from = ReferenceFindFrom(body);
  if (from == npos) return result;
  std::size_t list_end = from;
  while (list_end > 6 && Blank(body[list_end - 1])) --list_end;
  const std::string_view list = list_end > 6 ? body.substr(6, list_end - 6) : std::string_view();
  if (list.find("SELECT ") != npos || AllBlank(list)) return result;
  if (HasComment(body, list)) return result;

  const std::size_t tail_begin = from > 0 && Blank(body[from - 1]) ? from - 1 : from;
  std::string lead(text.substr(0, indent + 6));
  std::string_view tail = body.substr(tail_begin);
  std::vector<std::string_view> items;
  std::size_t first_break = npos;
  for (std::size_t at = 0; at < list.size() && first_break == npos;) {
    if (BreaksLine(list[at])) first_break = at;
    at = IsQuote(list[at]) ? QuoteEnd(list, at) : at + 1;
  }
  if (first_break == npos) {
    std::size_t keyword_part = KeywordPart(body, list);
    items = SingleLineItems(list, keyword_part);
    while (keyword_part > 0 && Blank(list[keyword_part - 1])) --keyword_part;
    lead += list.substr(0, keyword_part);
  } else {
    items = MultiLineItems(list, first_break);
    std::string_view keyword_line = list.substr(0, first_break);
    if (!AllBlank(keyword_line)) {
      while (Blank(keyword_line.back())) keyword_line.remove_suffix(1);
      lead += keyword_line;
    }
    tail = WithoutFinalLineBreak(tail);
  }
  std::erase_if(items, [](std::string_view item) { return item.empty(); });

  // Sorted by a plain stable sort; of equal columns the first collected stays.
  const sqlglean::platform::ColumnOrder order(items);
  std::vector<std::size_t> index(items.size());
  std::iota(index.begin(), index.end(), std::size_t{0});
  std::stable_sort(index.begin(), index.end(),
                   [&order](std::size_t a, std::size_t b) { return order.Compare(a, b) < 0; });
  std::vector<std::string_view> members;
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (k == 0 || order.Compare(index[k - 1], index[k]) != 0) members.push_back(items[index[k]]);
  }

  result.output = lead;
  for (std::size_t k = 0; k < members.size(); ++k) {
    result.output += "\r\n\t";
    result.output += members[k];
    if (k + 1 < members.size()) result.output += ",";
  }
  result.output += "\r\n  ";
  result.output += tail;
  result.rewritten = true;
  result.items = std::move(items);
  result.members = members.size();
  return result;
}

}  // namespace sqlglean_fuzz
