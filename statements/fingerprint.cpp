#include "statements/fingerprint.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ssqlutils/ssqlutils.h"
#include "statements/sql_tokens.h"

namespace sqlglean::statements {

using ssqlutils::IsBlank;
using ssqlutils::SameLettersIgnoringCase;

namespace {

std::string_view TokenText(std::string_view sql, const SqlToken& token) {
  return sql.substr(token.begin, token.end - token.begin);
}

bool IsPunct(std::string_view sql, const SqlToken& token, char c) {
  return token.kind == SqlTokenKind::kPunct && token.end == token.begin + 1 && sql[token.begin] == c;
}

bool IsWord(std::string_view sql, const SqlToken& token, std::string_view capitals) {
  return token.kind == SqlTokenKind::kWord && SameLettersIgnoringCase(TokenText(sql, token), capitals);
}

// Where the next token that is neither blank nor a comment starts (a hint
// counts); the text's size when there is none.
std::size_t SkipBlanksAndComments(std::string_view sql, std::size_t at) {
  while (at < sql.size()) {
    const SqlToken token = NextSqlToken(sql, at);
    if (token.kind != SqlTokenKind::kBlank && token.kind != SqlTokenKind::kComment) break;
    at = token.end;
  }
  return at;
}

// Behind the ")" of a parenthesised list of literals and bind placeholders
// (a number may have a sign) that starts at `at`, blanks and comments
// allowed between them; 0 when no such list starts there.
std::size_t SkipValueList(std::string_view sql, std::size_t at) {
  const std::size_t n = sql.size();
  at = SkipBlanksAndComments(sql, at);
  if (at >= n || sql[at] != '(') return 0;
  for (++at;;) {
    at = SkipBlanksAndComments(sql, at);
    if (at >= n) return 0;
    SqlToken token = NextSqlToken(sql, at);
    if (IsPunct(sql, token, '-') || IsPunct(sql, token, '+')) {
      at = SkipBlanksAndComments(sql, token.end);
      if (at >= n) return 0;
      token = NextSqlToken(sql, at);
    }
    if (token.kind != SqlTokenKind::kLiteral && token.kind != SqlTokenKind::kBind) return 0;
    at = SkipBlanksAndComments(sql, token.end);
    if (at >= n) return 0;
    if (sql[at] == ')') return at + 1;
    if (sql[at] != ',') return 0;
    ++at;
  }
}

// The hint with its blanks made single spaces, none at its ends, and its
// letters in capitals outside double quotes; closed if it was cut off.
std::string NormalizedHint(std::string_view hint) {
  std::string_view body = hint.substr(3);  // behind "/*+"
  if (hint.size() >= 5 && hint.ends_with("*/")) body.remove_suffix(2);
  std::string collapsed;
  for (std::size_t at = 0; at < body.size();) {
    if (!IsBlank(body[at])) {
      collapsed += body[at++];
      continue;
    }
    while (at < body.size() && IsBlank(body[at])) ++at;
    if (!collapsed.empty() && at < body.size()) collapsed += ' ';
  }
  return collapsed.empty() ? "/*+ */" : "/*+ " + UpperOutsideDoubleQuotes(collapsed) + " */";
}

// Words after which "(" opens a list or a subquery, not a function's
// arguments: a space goes between them.
bool IsKeywordBeforeParenthesis(std::string_view word) {
  static constexpr std::array<std::string_view, 33> kKeywords = {
      "ALL",  "AND",    "ANY",       "AS",    "BETWEEN", "BY",     "CASE", "ELSE",   "EXISTS",
      "FROM", "HAVING", "IN",        "INTO",  "IS",      "JOIN",   "LIKE", "MINUS",  "NOT",
      "ON",   "OR",     "INTERSECT", "OVER",  "RETURNING", "SELECT", "SET", "SOME", "THEN",
      "UNION", "USING", "VALUES",    "WHEN",  "WHERE",   "WITH"};
  return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// Builds the fingerprint's one line: whether a space goes between two
// tokens depends only on what they are, never on the blanks of the input.
class ShapeWriter {
 public:
  enum class Kind { kNothing, kWordLike, kOpen, kClose, kComma, kDot, kOperator };

  explicit ShapeWriter(std::size_t size_hint) { out_.reserve(size_hint); }

  // `call_name`: a "(" right behind the token opens a function's arguments.
  void Add(std::string_view text, Kind kind, bool call_name = false) {
    Space(kind);
    out_ += text;
    last_ = kind;
    last_call_ = call_name ? Call::kYes : Call::kNo;
  }

  // A word, in capitals: whether it names a call is asked only when a "("
  // follows it, as most words are followed by something else.
  void AddWord(std::string_view word) {
    Space(Kind::kWordLike);
    last_word_at_ = out_.size();
    out_.resize(out_.size() + word.size());
    char* to = out_.data() + last_word_at_;
    for (const char c : word) *to++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    last_ = Kind::kWordLike;
    last_call_ = Call::kAskWord;
  }

  void AddPunct(std::string_view text) {
    Kind kind = Kind::kOperator;
    if (text.size() == 1) {
      switch (text[0]) {
        case '(': kind = Kind::kOpen; break;
        case ')': kind = Kind::kClose; break;
        case ',':
        case ';': kind = Kind::kComma; break;
        case '.':
        case '@': kind = Kind::kDot; break;
        default: break;
      }
    }
    Add(text, kind);
  }

  std::string Take() { return std::move(out_); }

 private:
  enum class Call { kNo, kYes, kAskWord };

  void Space(Kind next) {
    if (SpaceBetween(next)) out_ += ' ';
  }

  bool SpaceBetween(Kind next) const {
    if (last_ == Kind::kNothing || last_ == Kind::kOpen || last_ == Kind::kDot) return false;
    if (next == Kind::kClose || next == Kind::kComma || next == Kind::kDot) return false;
    if (next == Kind::kOpen) return !(last_ == Kind::kWordLike && LastNamesCall());
    return true;
  }

  bool LastNamesCall() const {
    if (last_call_ != Call::kAskWord) return last_call_ == Call::kYes;
    return !IsKeywordBeforeParenthesis(std::string_view(out_).substr(last_word_at_));
  }

  std::string out_;
  Kind last_ = Kind::kNothing;
  Call last_call_ = Call::kNo;
  std::size_t last_word_at_ = 0;
};

// The name that starts with `first` (a word or a quoted name): its parts
// joined by dots with no blank between, in capitals outside double quotes.
std::string NameAt(std::string_view sql, const SqlToken& first) {
  std::size_t end = first.end;
  while (end + 1 < sql.size() && sql[end] == '.') {
    const SqlToken part = NextSqlToken(sql, end + 1);
    if (part.kind != SqlTokenKind::kWord && part.kind != SqlTokenKind::kQuotedName) break;
    end = part.end;
  }
  return UpperOutsideDoubleQuotes(sql.substr(first.begin, end - first.begin));
}

}  // namespace

std::string Fingerprint(std::string_view sql) {
  using Kind = ShapeWriter::Kind;
  ShapeWriter shape(sql.size());
  for (std::size_t at = 0; at < sql.size();) {
    const SqlToken token = NextSqlToken(sql, at);
    const std::string_view text = TokenText(sql, token);
    at = token.end;
    switch (token.kind) {
      case SqlTokenKind::kBlank:
      case SqlTokenKind::kComment:
        break;
      case SqlTokenKind::kHint:
        shape.Add(NormalizedHint(text), Kind::kWordLike);
        break;
      case SqlTokenKind::kLiteral:
        shape.Add("?", Kind::kWordLike);
        break;
      case SqlTokenKind::kQuotedName:
        shape.Add(text, Kind::kWordLike, true);
        break;
      case SqlTokenKind::kBind:
        shape.Add(UpperOutsideDoubleQuotes(text), Kind::kWordLike);
        break;
      case SqlTokenKind::kWord:
        if (SameLettersIgnoringCase(text, "IN")) {
          if (const std::size_t list_end = SkipValueList(sql, at); list_end != 0) {
            shape.Add("IN", Kind::kWordLike);
            shape.Add("(", Kind::kOpen);
            shape.Add("?", Kind::kWordLike);
            shape.Add(")", Kind::kClose);
            at = list_end;
            break;
          }
        }
        shape.AddWord(text);
        break;
      case SqlTokenKind::kPunct:
        shape.AddPunct(text);
        break;
    }
  }
  return shape.Take();
}

std::string FirstTable(std::string_view sql) {
  // What the previous significant token lets the next one be.
  enum class Expect { kNothing, kFromTable, kInto, kDmlTable };
  Expect expect = Expect::kNothing;
  // Per open parenthesis: whether a query (SELECT, WITH) opens it. A FROM
  // counts outside parentheses and in a query's.
  std::vector<bool> query_parentheses;
  bool after_open = false;
  bool after_for = false;
  std::string dml_table;
  for (std::size_t at = 0; at < sql.size();) {
    const SqlToken token = NextSqlToken(sql, at);
    at = token.end;
    if (token.kind == SqlTokenKind::kBlank || token.kind == SqlTokenKind::kComment ||
        token.kind == SqlTokenKind::kHint) {
      continue;
    }
    const bool name = token.kind == SqlTokenKind::kWord || token.kind == SqlTokenKind::kQuotedName;
    if (name && expect == Expect::kFromTable) return NameAt(sql, token);
    if (name && expect == Expect::kDmlTable && dml_table.empty() && !IsWord(sql, token, "FROM")) {
      dml_table = NameAt(sql, token);
    }
    if (after_open && (IsWord(sql, token, "SELECT") || IsWord(sql, token, "WITH"))) query_parentheses.back() = true;

    const Expect previous = expect;
    expect = Expect::kNothing;
    if (IsWord(sql, token, "FROM")) {
      if (query_parentheses.empty() || query_parentheses.back()) expect = Expect::kFromTable;
    } else if (IsWord(sql, token, "INSERT") || IsWord(sql, token, "MERGE")) {
      expect = Expect::kInto;
    } else if ((IsWord(sql, token, "INTO") && previous == Expect::kInto) ||
               (IsWord(sql, token, "UPDATE") && !after_for) || IsWord(sql, token, "DELETE")) {
      expect = Expect::kDmlTable;
    } else if (IsPunct(sql, token, '(')) {
      query_parentheses.push_back(false);
    } else if (IsPunct(sql, token, ')') && !query_parentheses.empty()) {
      query_parentheses.pop_back();
    }
    after_open = IsPunct(sql, token, '(');
    after_for = IsWord(sql, token, "FOR");
  }
  return dml_table;
}

}  // namespace sqlglean::statements
