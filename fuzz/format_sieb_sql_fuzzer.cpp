// Fuzz target: FormatSiebSQL through its C interface, and the formatter's
// properties.
//
// The first input byte picks how the buffers are laid out (separate, the same
// buffer, or overlapping either way), how `size` relates to the text, and
// whether the rest of the input is taken as raw statement text or as the
// recipe for a generated statement whose columns are known in advance.
//
// Checked for every input:
//  - the buffer contract, byte for byte over both buffers and guard bytes
//    around them: src gets only its NUL at size - 1, dest exactly the
//    (possibly cut) result and a NUL, nothing else is written, and the flag
//    says whether the text reached the end of src or the result was cut;
//  - the header step equals an independent model of it, and only cuts the
//    front of the text;
//  - a text with no "FROM" word comes back with only the header step done;
//  - the whole result equals an independent model of the formatter, and
//    AppendFormattedStatement appends exactly that result;
//  - no non-blank byte other than a comma is lost or made up, unless a
//    column repeats another;
//  - for columns of ASCII only, the order of a whole batch agrees with the
//    order of each pair alone, two columns are the same exactly when they
//    differ in letter case alone, and the batch's stable order is one; where
//    the locale takes the ASCII fast path, the order compared through the
//    weight table agrees with the ASCII keys it stands in for, pair by pair,
//    and so do its stable and distinct orders;
//  - generated statements: every column comes out whole, once per column
//    (letter case aside), in column order.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference_statement.h"
#include "library/startup.h"
#include "platform/ascii_keys_posix.h"
#include "platform/collation.h"
#include "platform/column_keys_posix.h"
#include "platform/key_sort_posix.h"
#include "platform/locale_collation_posix.h"
#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"
#include "ssqlutils/ssqlutils.h"
#include "tests/reformat_check.h"

namespace {

constexpr std::size_t kGuard = 32;
constexpr unsigned char kGuardByte = 0xC5;
constexpr unsigned char kFillByte = 0x5A;

// Counts of every byte above 32 except the comma: what a rewrite keeps.
std::array<std::size_t, 256> SolidBytes(std::string_view text) {
  std::array<std::size_t, 256> counts{};
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 32 && b != ',') ++counts[b];
  }
  return counts;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The batch keys (one buffer for all columns) against keys built for two
// columns alone, and the equality the column order promises.
void CheckAsciiColumnOrder(const std::vector<std::string_view>& items) {
  const bool ascii = std::all_of(items.begin(), items.end(), [](std::string_view item) {
    return std::all_of(item.begin(), item.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
  });
  if (items.size() < 2 || !ascii) return;
  const sqlglean::platform::ColumnOrder order(items);
  for (std::size_t k = 1; k < items.size(); ++k) {
    for (const std::size_t j : {k - 1, std::size_t{0}, k / 2}) {
      const int in_batch = order.Compare(j, k);
      FUZZ_CHECK(in_batch == sqlglean::platform::CompareColumns(items[j], items[k]));
      FUZZ_CHECK((in_batch == 0) == SameIgnoringAsciiCase(items[j], items[k]));
    }
  }
  const std::vector<std::size_t> stable = order.StableOrder();
  FUZZ_CHECK(stable.size() == items.size());
  for (std::size_t k = 1; k < stable.size(); ++k) {
    const int c = order.Compare(stable[k - 1], stable[k]);
    FUZZ_CHECK(c < 0 || (c == 0 && stable[k - 1] < stable[k]));
  }
  if (!sqlglean::platform::UserLocaleCollation().AsciiFastPath()) return;
  sqlglean::platform::ColumnKeys keys;
  FUZZ_CHECK(sqlglean::platform::BuildAsciiKeys(items, keys));
  for (std::size_t k = 1; k < items.size(); ++k) {
    for (const std::size_t j : {k - 1, std::size_t{0}, k / 2}) {
      FUZZ_CHECK(order.Compare(j, k) == keys.Compare(j, k));
    }
  }
  FUZZ_CHECK(stable == sqlglean::platform::StableOrderOfKeys(keys));
  FUZZ_CHECK(order.DistinctOrder() ==
             sqlglean::platform::StableOrderOfKeys(keys, sqlglean::platform::Repeats::kDrop));
}

// An item whose parentheses and quotes all close: moved elsewhere by the
// sort, it still ends where it ended.
bool Closed(std::string_view item) {
  long open = 0;
  for (std::size_t k = 0; k < item.size(); ++k) {
    const char c = item[k];
    if (c == '\'' || c == '"') {
      const std::size_t close = item.find(c, k + 1);
      if (close == std::string_view::npos) return false;
      k = close;
    } else if (c == '(') {
      ++open;
    } else if (c == ')' && open > 0) {
      --open;
    }
  }
  return open == 0;
}

// Tidied statements stay tidy: formatting the output again changes at most
// its final line break and the blank in front of FROM. Outside that promise:
// an output that still holds the header mark (its header would go again), a
// column that leaves a parenthesis or quote open (sorted in front of others,
// it takes them in), a column that holds FROM as a word (only possible when
// it is glued to the keyword's six characters, as in SELECTXFROM A), and a
// rewrite that found no column at all (its keyword line may hold columns,
// which the second pass collects).
bool KeepsItsPlace(std::string_view item) {
  return Closed(item) && sqlglean_fuzz::ReferenceFindFrom(item) == std::string_view::npos;
}

void CheckFormattingAgain(const std::string& output, const sqlglean_fuzz::ReferenceResult& model) {
  if (output.find("statement with ID") != std::string::npos) return;
  if (model.rewritten &&
      (model.members == 0 || !std::all_of(model.items.begin(), model.items.end(), KeepsItsPlace))) {
    return;
  }
  const std::string again = sqlglean::ssqlutils::FormatStatementText(output);
  FUZZ_CHECK(sqlglean_cases::SameUpToReformatting(again, output));
}

void CheckFormatterProperties(std::string_view taken) {
  const std::string_view body = sqlglean::ssqlutils::DropHeaderLine(taken);
  FUZZ_CHECK(body == sqlglean_fuzz::ReferenceDropHeader(taken));
  // Only the front is cut: the body is a suffix of the text.
  FUZZ_CHECK(body.data() + body.size() == taken.data() + taken.size());

  const std::string output = sqlglean::ssqlutils::FormatStatementText(taken);
  if (sqlglean_fuzz::ReferenceFindFrom(body) == std::string_view::npos) FUZZ_CHECK(output == body);

  const sqlglean_fuzz::ReferenceResult model = sqlglean_fuzz::ReferenceFormatBody(body);
  FUZZ_CHECK(output == model.output);
  CheckAsciiColumnOrder(model.items);

  // Appended to a buffer, the same bytes behind what it held.
  std::string appended = "x";
  sqlglean::AppendFormattedStatement(taken, appended);
  FUZZ_CHECK(appended.size() == output.size() + 1 && appended[0] == 'x' &&
             std::string_view(appended).substr(1) == output);
  CheckFormattingAgain(output, model);

  const auto before = SolidBytes(body);
  const auto after = SolidBytes(output);
  if (model.members == model.items.size()) {
    FUZZ_CHECK(before == after);
  } else {
    for (std::size_t b = 0; b < 256; ++b) FUZZ_CHECK(after[b] <= before[b]);
  }
}

// ---------------------------------------------------------------------------
// Generated statements: columns from a small alphabet, laid out as the SQL
// log writes them (or on one line), optionally behind a header line.

struct Generated {
  std::string text;
  std::string lead;                  // what the result starts with
  std::string tail;                  // what the result ends with
  std::vector<std::string> columns;  // in the order written
};

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::string Column(FuzzedDataProvider& data) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.$#-";
  std::string name;
  const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, 12);
  for (std::size_t k = 0; k < length; ++k) {
    name += kAlphabet[data.ConsumeIntegralInRange<std::size_t>(0, kAlphabet.size() - 1)];
  }
  switch (data.ConsumeIntegralInRange(0, 15)) {
    case 0: {  // a function call with an inner comma
      const bool over_two_lines = data.ConsumeBool();
      name = "NVL(" + name + (over_two_lines ? ",\r\n         'N')" : ", 'N')");
      break;
    }
    case 1:  // quoted text holding what would otherwise end or open an item
      name = "DECODE(" + name + ", '(', 'a, b''s')";
      break;
    case 2:  // a quoted name with a comma
      name = "T1.\"" + name + ",X\"";
      break;
    default:
      break;
  }
  return name;
}

// A column that starts with DISTINCT, UNIQUE or ALL as a word would be taken
// for a modifier of the keyword.
bool StartsWithModifier(std::string_view column) {
  std::size_t end = 0;
  while (end < column.size() && sqlglean::ssqlutils::IsWordByte(column[end])) ++end;
  const std::string word = Folded(column.substr(0, end));
  return word == "distinct" || word == "unique" || word == "all";
}

bool Usable(std::string_view column) {
  return sqlglean_fuzz::ReferenceFindFrom(column) == std::string_view::npos &&
         column.find("SELECT") == std::string_view::npos && column.find("DELETE") == std::string_view::npos &&
         column.find("--") == std::string_view::npos && !StartsWithModifier(column);
}

Generated Generate(FuzzedDataProvider& data) {
  Generated g;
  const bool header = data.ConsumeBool();
  const bool one_line = data.ConsumeBool();
  const bool distinct = data.ConsumeBool();
  const std::size_t count = data.ConsumeIntegralInRange<std::size_t>(1, 40);
  while (g.columns.size() < count && data.remaining_bytes() > 0) {
    std::string column = Column(data);
    if (one_line && column.find('\r') != std::string::npos) continue;
    if (Usable(column)) g.columns.push_back(std::move(column));
  }
  if (g.columns.empty()) g.columns.push_back("T1.ROW_ID");

  if (header) g.text = "SELECT statement with ID: 2B1F7C9D\r\n";
  g.lead = distinct ? "SELECT DISTINCT" : "SELECT";
  g.text += g.lead;
  if (one_line) {
    for (std::size_t k = 0; k < g.columns.size(); ++k) g.text += (k == 0 ? " " : ", ") + g.columns[k];
    g.text += " FROM CRMAPP.S_ORG_EXT T1 WHERE T1.ROW_ID = :1";
    g.tail = " FROM CRMAPP.S_ORG_EXT T1 WHERE T1.ROW_ID = :1";
  } else {
    g.text += "\r\n";
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
      g.text += "      " + g.columns[k];
      const bool last = k + 1 == g.columns.size();
      // Now and then two columns share a line.
      if (!last && data.ConsumeIntegralInRange(0, 3) == 0) {
        g.text += ", ";
        g.text += g.columns[++k];
      }
      g.text += k + 1 == g.columns.size() ? "\r\n" : ",\r\n";
    }
    g.text += "   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n";
    g.tail = " FROM \r\n       CRMAPP.S_ORG_EXT T1";
  }
  return g;
}

void CheckGeneratedColumns(const Generated& g) {
  const std::string output = sqlglean::ssqlutils::FormatStatementText(g.text);
  FUZZ_CHECK(output.starts_with(g.lead + "\r\n\t"));
  FUZZ_CHECK(output.ends_with("\r\n  " + g.tail));
  std::string_view block(output);
  block.remove_prefix(g.lead.size() + 3);
  block.remove_suffix(g.tail.size() + 4);
  std::vector<std::string_view> members;
  for (std::size_t at = 0;;) {
    const std::size_t next = block.find(",\r\n\t", at);
    members.push_back(block.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) break;
    at = next + 4;
  }
  // One member per column apart from letter case: the first one written.
  std::vector<std::string> expected;
  std::vector<std::string> seen;
  for (const std::string& column : g.columns) {
    const std::string folded = Folded(column);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    seen.push_back(folded);
    expected.push_back(column);
  }
  FUZZ_CHECK(members.size() == expected.size());
  for (std::string_view member : members) {
    FUZZ_CHECK(std::find(expected.begin(), expected.end(), member) != expected.end());
  }
  for (std::size_t k = 1; k < members.size(); ++k) {
    FUZZ_CHECK(sqlglean::platform::CompareColumns(members[k - 1], members[k]) < 0);
  }
}

// ---------------------------------------------------------------------------
// The C boundary.

enum class Layout { kSeparate, kSameBuffer, kDestInsideSrc, kSrcInsideDest };

void CheckBufferContract(std::string_view text, std::uint8_t control, std::uint8_t extra) {
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), 1 << 20));
  int32_t size = 0;
  switch (control & 3) {
    case 0: size = length + 1 + (extra & 7); break;    // room to spare
    case 1: size = length + 1; break;                  // the text fills src
    case 2: size = 1 + extra % (length + 1); break;    // the text is cut
    default: size = 2 * length + 64; break;            // room for any result
  }
  const auto layout = static_cast<Layout>((control >> 2) & 3);
  const auto shift = static_cast<std::size_t>(1 + extra % size);  // overlap offset, below size
  std::size_t src_at = 0;
  std::size_t dest_at = 0;
  switch (layout) {
    case Layout::kSeparate: dest_at = static_cast<std::size_t>(size) + (extra & 15); break;
    case Layout::kSameBuffer: break;
    case Layout::kDestInsideSrc: dest_at = shift; break;
    case Layout::kSrcInsideDest: src_at = shift; break;
  }
  const std::size_t region = std::max(src_at, dest_at) + static_cast<std::size_t>(size);
  std::vector<char> arena(kGuard + region + kGuard, static_cast<char>(kGuardByte));
  std::fill(arena.begin() + kGuard, arena.end() - kGuard, static_cast<char>(kFillByte));
  char* src = arena.data() + kGuard + src_at;
  char* dest = arena.data() + kGuard + dest_at;
  std::memcpy(src, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(size)));

  // What the call must leave: step 1's NUL, then the result and its NUL.
  std::vector<char> expected = arena;
  char* expected_src = expected.data() + kGuard + src_at;
  expected_src[size - 1] = '\0';
  const std::string taken(expected_src, std::strlen(expected_src));
  std::string output = sqlglean::ssqlutils::FormatStatementText(taken);
  const auto limit = static_cast<std::size_t>(size) - 1;
  const bool cut = output.size() > limit;
  if (cut) output.resize(limit);
  char* expected_dest = expected.data() + kGuard + dest_at;
  std::memcpy(expected_dest, output.data(), output.size());
  expected_dest[output.size()] = '\0';

  const int32_t result = FormatSiebSQL(src, dest, size);
  FUZZ_CHECK(result == (taken.size() >= limit || cut ? -1 : 0));
  FUZZ_CHECK(arena == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sqlglean::library::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t control = bytes[0];
  const std::uint8_t extra = bytes[1];
  std::string text;
  if ((control & 0xF0) == 0xF0) {
    FuzzedDataProvider data(bytes + 2, size - 2);
    const Generated generated = Generate(data);
    CheckGeneratedColumns(generated);
    text = generated.text;
  } else {
    text.assign(reinterpret_cast<const char*>(bytes + 2), size - 2);
  }
  CheckBufferContract(text, control, extra);
  CheckFormatterProperties(std::string_view(text.c_str()));  // the C text ends at a NUL
  return 0;
}
