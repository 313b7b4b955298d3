// A statement's fingerprint, its first table and its anonymized text, on
// statements shaped as the CRM server logs them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "statements/anonymize.h"
#include "statements/fingerprint.h"

namespace sqlglean::statements {
namespace {

// One table row: a name printed on failure, the input and the exact text the function under test
// must return; string_view fields over literals let the tables below be constexpr.
struct Case {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

// Taking the array by reference lets kSize be deduced from each table; the callable's result only
// has to compare equal to a string_view, which holds for the std::string the wrapped functions
// return.
template <std::size_t kSize, typename Function>
void ExpectEachCase(const Case (&cases)[kSize], Function function) {
  // Uses EXPECT rather than ASSERT, so one wrong row does not hide the rest; each failure shows
  // the row's name and its raw input.
  for (const Case& row : cases) {
    EXPECT_EQ(function(row.input), row.expected) << row.name << "\ninput: " << row.input;
  }
}

// The expected texts show the rules: runs of blanks and line ends become one space or none, words
// outside quotes are upper-cased, every literal becomes ?, bind names stay but are upper-cased,
// comments vanish and hints stay with their blanks folded. An IN list folds to (?) only when all
// its items are literals or binds, so "A IN (1, B)" gives "A IN (?, B)".
constexpr Case kFingerprintCases[] = {
    // The statements of a CRM server's log.
    {"select_over_lines",
     "SELECT\r\n      T1.CONFLICT_ID,\r\n      T1.ROW_ID,\r\n      T1.NAME\r\n   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n   WHERE \r\n      (T1.ROW_ID = :1) AND T1.CUST_STAT_CD = 'Active'\r\n",
     "SELECT T1.CONFLICT_ID, T1.ROW_ID, T1.NAME FROM CRMAPP.S_ORG_EXT T1 WHERE (T1.ROW_ID = :1) AND "
     "T1.CUST_STAT_CD = ?"},
    {"insert_values", "INSERT INTO CRMAPP.S_EVT_ACT (ROW_ID, NAME, PRIORITY) VALUES (:1, 'Call back', 2)",
     "INSERT INTO CRMAPP.S_EVT_ACT(ROW_ID, NAME, PRIORITY) VALUES (:1, ?, ?)"},
    {"update_set", "UPDATE CRMAPP.S_CONTACT SET LAST_UPD = :1, MODIFICATION_NUM = MODIFICATION_NUM + 1\n"
                   "WHERE ROW_ID = :2 AND MODIFICATION_NUM = 7",
     "UPDATE CRMAPP.S_CONTACT SET LAST_UPD = :1, MODIFICATION_NUM = MODIFICATION_NUM + ? WHERE ROW_ID = :2 AND "
     "MODIFICATION_NUM = ?"},
    {"delete", "DELETE FROM CRMAPP.S_ORG WHERE ROW_ID = '1-ABC'", "DELETE FROM CRMAPP.S_ORG WHERE ROW_ID = ?"},
    {"merge",
     "MERGE INTO CRMAPP.S_ORG T USING (SELECT :1 ID FROM DUAL) S ON (T.ROW_ID = S.ID)\n"
     "WHEN MATCHED THEN UPDATE SET T.NAME = 'x' WHEN NOT MATCHED THEN INSERT (ROW_ID) VALUES (S.ID)",
     "MERGE INTO CRMAPP.S_ORG T USING (SELECT :1 ID FROM DUAL) S ON (T.ROW_ID = S.ID) WHEN MATCHED THEN UPDATE "
     "SET T.NAME = ? WHEN NOT MATCHED THEN INSERT(ROW_ID) VALUES (S.ID)"},
    {"with_and_union",
     "with A as (select row_id from crmapp.s_org where x = 5)\nselect row_id from A union all select row_id "
     "from crmapp.s_contact where y > 2.5",
     "WITH A AS (SELECT ROW_ID FROM CRMAPP.S_ORG WHERE X = ?) SELECT ROW_ID FROM A UNION ALL SELECT ROW_ID FROM "
     "CRMAPP.S_CONTACT WHERE Y > ?"},
    {"subquery_and_functions",
     "SELECT COUNT(*), NVL(T1.NAME,'n/a'), T1.* FROM CRMAPP.S_ORG T1 WHERE EXISTS (SELECT 1 FROM "
     "CRMAPP.S_CONTACT T2 WHERE T2.PR_DEPT_OU_ID=T1.ROW_ID)",
     "SELECT COUNT(*), NVL(T1.NAME, ?), T1.* FROM CRMAPP.S_ORG T1 WHERE EXISTS (SELECT ? FROM CRMAPP.S_CONTACT T2 "
     "WHERE T2.PR_DEPT_OU_ID = T1.ROW_ID)"},
    // Each literal form.
    {"string_with_doubled_quote", "X = 'It''s'", "X = ?"},
    {"q_quotes", "A = q'[it's]' OR B = Q'{x}' OR C = q'(y)' OR D = q'<z>' OR E = q'!w!'",
     "A = ? OR B = ? OR C = ? OR D = ? OR E = ?"},
    {"q_quote_closes_only_before_a_quote", "A = q'[a]b]' AND B = 1", "A = ? AND B = ?"},
    {"national_and_hex", "A = N'x' OR B = nq'[y]' OR C = X'0AFF'", "A = ? OR B = ? OR C = ?"},
    {"numbers", "A = 12 + .5 + 1.5E-3 + 1e10 + 3. + 2f + 7D", "A = ? + ? + ? + ? + ? + ? + ?"},
    {"digits_in_names_and_binds", "T1.S_ORG_EXT1 = :1 AND T2.X = :name", "T1.S_ORG_EXT1 = :1 AND T2.X = :NAME"},
    {"minus_stays_an_operator", "A=-5 AND B = - 6 AND C-1>0", "A = - ? AND B = - ? AND C - ? > ?"},
    {"date_and_timestamp_keep_the_keyword", "D > DATE '2005-07-14' AND T < timestamp '2005-07-14 10:00:00'",
     "D > DATE ? AND T < TIMESTAMP ?"},
    {"placeholder_in_the_input", "A = ? AND B = ?", "A = ? AND B = ?"},
    {"two_byte_operators", "A<=1 AND B<>2 AND C!=3 AND D||E >= F", "A <= ? AND B <> ? AND C != ? AND D || E >= F"},
    // Comments and hints.
    {"comments_dropped", "SELECT /* the account */ A -- why\r\nFROM T", "SELECT A FROM T"},
    {"hint_kept_folded", "SELECT /*+  index(t1  S_ORG_U1)\r\n first_rows */ A FROM T",
     "SELECT /*+ INDEX(T1 S_ORG_U1) FIRST_ROWS */ A FROM T"},
    {"quote_in_a_comment", "SELECT A /* it's */ FROM T WHERE B = 'x'", "SELECT A FROM T WHERE B = ?"},
    {"comment_marks_in_a_string", "A = '/* -- x' AND B = 1", "A = ? AND B = ?"},
    // Quoted names keep their case and bytes.
    {"quoted_names", "select \"Mixed Case\".\"col\" from \"CrmApp\".s_org", "SELECT \"Mixed Case\".\"col\" FROM "
                                                                          "\"CrmApp\".S_ORG"},
    // IN lists of any length fold.
    {"in_numbers", "A IN (1, 2, 3)", "A IN (?)"},
    {"in_one_string", "A in ('a')", "A IN (?)"},
    {"in_binds", "A IN (:1,:2,:3)", "A IN (?)"},
    {"in_mixed_with_comments", "A NOT IN ( ?, :1 /* c */, -4 )", "A NOT IN (?)"},
    {"in_subquery_not_folded", "A IN (SELECT B FROM T WHERE C = 1)", "A IN (SELECT B FROM T WHERE C = ?)"},
    {"in_with_a_column_not_folded", "A IN (1, B)", "A IN (?, B)"},
    {"in_cut_off_not_folded", "A IN (1, 2", "A IN (?, ?"},
    // Bytes beyond ASCII stay as they are.
    {"windows_1252_and_utf8", "SELECT NAME\xC9 FROM T WHERE A = 'caf\xC3\xA9' AND B\xE9x = 1",
     "SELECT NAME\xC9 FROM T WHERE A = ? AND B\xE9X = ?"},
    // Cut off.
    {"unclosed_string", "SELECT A FROM T WHERE B = 'abc", "SELECT A FROM T WHERE B = ?"},
    {"unclosed_q_quote", "SELECT A FROM T WHERE B = q'[abc' AND C = 1", "SELECT A FROM T WHERE B = ?"},
    {"unclosed_comment", "SELECT A FROM T /* WHERE B = 1", "SELECT A FROM T"},
    {"unclosed_hint", "SELECT /*+ FIRST_ROWS", "SELECT /*+ FIRST_ROWS */"},
    {"unclosed_quoted_name", "SELECT \"abc FROM T", "SELECT \"abc FROM T"},
    {"quote_at_the_end", "A = '", "A = ?"},
    {"q_at_the_end", "A = q'", "A = ?"},
    {"empty", "", ""},
    {"blank_only", " \r\n\t \n", ""},
};

// The lambda wraps Fingerprint, so ExpectEachCase receives a plain callable rather than a function
// name that could name an overload set.
TEST(FingerprintTest, Cases) {
  ExpectEachCase(kFingerprintCases, [](std::string_view sql) { return Fingerprint(sql); });
}

// Each expected text must already be in final form, so fingerprinting it again returns it
// unchanged; for example "A IN (?)" stays "A IN (?)" and "DATE ?" keeps its keyword.
TEST(FingerprintTest, ItsOwnFingerprint) {
  for (const Case& row : kFingerprintCases) {
    EXPECT_EQ(Fingerprint(row.expected), row.expected) << row.name;
  }
}

// Two statements compared only with each other; no expected text is given, so these rows check
// equality of fingerprints, not their exact form.
struct Pair {
  const char* name;
  std::string_view first;
  std::string_view second;
};

// Differences that must not change the fingerprint: layout, letter case outside quotes, the value
// or quoting form of a literal, the length and item kinds of a foldable IN list, comments, and
// blanks or case inside a hint.
constexpr Pair kSameShape[] = {
    {"blanks_and_line_ends", "SELECT A,B FROM T WHERE C=:1", "SELECT\r\n  A ,\r\n  B\r\nFROM   T\nWHERE C = :1\n"},
    {"letter_case", "select a from crmapp.s_org", "SELECT A FROM CRMAPP.S_ORG"},
    {"literal_values", "A = 'x' AND B = 1", "A = 'a much longer value' AND B = 0.25e3"},
    {"literal_forms", "A = 'x'", "A = q'[x]'"},
    {"in_list_length", "A IN (1)", "A IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"},
    {"in_list_kinds", "A IN ('a', 'b')", "A IN (:1, :2, :3)"},
    {"comments", "SELECT A FROM T", "SELECT /* who */ A -- what\nFROM T"},
    {"hint_blanks_and_case", "SELECT /*+ first_rows */ A FROM T", "SELECT /*+FIRST_ROWS\r\n*/ A FROM T"},
    {"blanks_around_a_dot_and_parentheses", "COUNT( * ) , T1 . A", "COUNT(*), T1.A"},
};

// Differences that must survive: names, operators, a minus sign, which bind is used, bind against
// literal, case inside double quotes, the presence of a hint, and an IN list against a subquery or
// a comparison.
constexpr Pair kOtherShape[] = {
    {"table", "SELECT A FROM CRMAPP.S_ORG", "SELECT A FROM CRMAPP.S_CONTACT"},
    {"column", "SELECT A FROM T", "SELECT B FROM T"},
    {"operator", "A = 1", "A > 1"},
    {"sign", "A = 1", "A = -1"},
    {"bind_number", "A = :1", "A = :2"},
    {"bind_or_literal", "A = :1", "A = 1"},
    {"quoted_name_case", "SELECT \"a\" FROM T", "SELECT \"A\" FROM T"},
    {"hint", "SELECT /*+ FIRST_ROWS */ A FROM T", "SELECT A FROM T"},
    {"two_words_or_one", "SELECT A B FROM T", "SELECT AB FROM T"},
    {"in_list_or_subquery", "A IN (1)", "A IN (SELECT 1 FROM DUAL)"},
    {"in_list_or_comparison", "A IN (1)", "A = 1"},
    {"string_or_quoted_name", "A = 'x'", "A = \"x\""},
};

// Each pair may fingerprint to any text, as long as both sides give the same one.
TEST(FingerprintTest, SameShape) {
  for (const Pair& pair : kSameShape) {
    EXPECT_EQ(Fingerprint(pair.first), Fingerprint(pair.second)) << pair.name;
  }
}

// Each pair only has to give two different fingerprints; their exact text is not checked here.
TEST(FingerprintTest, OtherShape) {
  for (const Pair& pair : kOtherShape) {
    EXPECT_NE(Fingerprint(pair.first), Fingerprint(pair.second)) << pair.name;
  }
}

// The rows show that the first FROM keyword by position wins, even inside a subquery or before an
// INSERT's target. Without a FROM, the name after DELETE, INSERT INTO, UPDATE or MERGE INTO
// counts. The name is upper-cased unless quoted, and an empty result means no table was found.
constexpr Case kFirstTableCases[] = {
    {"select", "SELECT T1.ROW_ID FROM CRMAPP.S_ORG_EXT T1 WHERE T1.NAME = :1", "CRMAPP.S_ORG_EXT"},
    {"lower_case_folded", "select a from crmapp.s_org_ext t1", "CRMAPP.S_ORG_EXT"},
    {"without_schema", "SELECT A\r\nFROM\r\n  S_CONTACT\r\n", "S_CONTACT"},
    {"first_of_a_join", "SELECT A FROM CRMAPP.S_ORG T1, CRMAPP.S_CONTACT T2", "CRMAPP.S_ORG"},
    {"table_ends_at_a_parenthesis_or_comma", "SELECT A FROM S_ORG,S_CONTACT", "S_ORG"},
    {"subquery_passed_over", "SELECT * FROM (SELECT A FROM CRMAPP.S_ORG WHERE B = 1) X", "CRMAPP.S_ORG"},
    {"function_from_passed_over", "SELECT EXTRACT(YEAR FROM T1.CREATED) FROM CRMAPP.S_ORG T1", "CRMAPP.S_ORG"},
    {"scalar_subquery_counts", "SELECT (SELECT MAX(A) FROM S_ORG) FROM S_CONTACT", "S_ORG"},
    {"with_clause", "WITH A AS (SELECT X FROM CRMAPP.S_ORG) SELECT X FROM A", "CRMAPP.S_ORG"},
    {"quoted_names_keep_case", "SELECT A FROM \"CrmApp\".\"S_Org\" T", "\"CrmApp\".\"S_Org\""},
    {"from_in_strings_and_comments", "SELECT 'x FROM Y' /* FROM Z */ -- FROM W\n FROM S_ORG", "S_ORG"},
    {"from_inside_a_name", "SELECT VALID_FROM_DT FROM S_ORG", "S_ORG"},
    {"delete_from", "DELETE FROM CRMAPP.S_ORG WHERE ROW_ID = :1", "CRMAPP.S_ORG"},
    {"delete_without_from", "DELETE CRMAPP.S_ORG WHERE ROW_ID = :1", "CRMAPP.S_ORG"},
    {"insert_into", "INSERT /*+ APPEND */ INTO CRMAPP.S_EVT_ACT (ROW_ID) VALUES (:1)", "CRMAPP.S_EVT_ACT"},
    {"insert_into_without_blank", "insert into s_evt_act(row_id) values (:1)", "S_EVT_ACT"},
    {"update", "UPDATE CRMAPP.S_CONTACT SET A = :1 WHERE ROW_ID = :2", "CRMAPP.S_CONTACT"},
    {"merge_into", "MERGE INTO CRMAPP.S_ORG T USING DUAL ON (1 = 1) WHEN MATCHED THEN UPDATE SET A = 1",
     "CRMAPP.S_ORG"},
    // A FROM anywhere comes first: the statement's source, not its target.
    {"insert_select_names_its_source", "INSERT INTO S_A (X) SELECT X FROM S_B", "S_B"},
    {"no_table", "SELECT 1", ""},
    {"from_at_the_end", "SELECT A FROM ", ""},
    {"from_literal_then_table", "SELECT A FROM 'x' UNION SELECT B FROM S_ORG", "S_ORG"},
    {"bytes_beyond_ascii", "SELECT A FROM crmapp.s_\xC3\xA9v\xE9", "CRMAPP.S_\xC3\xA9V\xE9"},
    {"cut_off_after_the_dot", "SELECT A FROM CRMAPP.", "CRMAPP"},
    {"unclosed_comment", "SELECT A /* FROM S_ORG", ""},
    {"empty", "", ""},
    {"blank_only", "\r\n ", ""},
};

// A row such as "SELECT 1" must give the empty string, not an error, so this test also covers
// statements with no table.
TEST(FirstTableTest, Cases) {
  ExpectEachCase(kFirstTableCases, [](std::string_view sql) { return FirstTable(sql); });
}

constexpr Case kAnonymizeCases[] = {
    {"select_keeps_its_layout",
     "SELECT\r\n      T1.ROW_ID\r\n   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n   WHERE \r\n"
     "      T1.NAME = 'Acme Corp' AND T1.X IN ('A','B') AND T1.Y = :1\r\n",
     "SELECT\r\n      T1.ROW_ID\r\n   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n   WHERE \r\n"
     "      T1.NAME = ? AND T1.X IN (?,?) AND T1.Y = :1\r\n"},
    {"insert_values", "insert into S_EVT_ACT (ROW_ID, PRIORITY) values (:row_id, 2)",
     "insert into S_EVT_ACT (ROW_ID, PRIORITY) values (:row_id, ?)"},
    {"update", "UPDATE S_CONTACT SET FST_NAME = 'Ann', AGE = 42 WHERE ROW_ID = :2",
     "UPDATE S_CONTACT SET FST_NAME = ?, AGE = ? WHERE ROW_ID = :2"},
    {"every_literal_form", "'It''s' q'[a]' NQ'{b}' N'c' X'0A' 12 .5 1.5E-3 1e10 ?", "? ? ? ? ? ? ? ? ? ?"},
    {"no_length_shown", "A = 'a' OR A = 'a very long secret value indeed'", "A = ? OR A = ?"},
    {"minus_stays", "A = -5", "A = -?"},
    {"date_keeps_its_keyword", "D >= DATE '2005-07-14'", "D >= DATE ?"},
    {"names_and_binds_with_digits", "T1.S_ORG_EXT1 = :1 AND \"Col 2\" = :b2", "T1.S_ORG_EXT1 = :1 AND \"Col 2\" = :b2"},
    {"comments_hidden", "SELECT /* for Ann Smith */ A -- account 4711\r\nFROM T",
     "SELECT /* ? */ A -- ?\r\nFROM T"},
    {"hint_kept", "SELECT /*+ INDEX(T1 S_ORG_U1) */ A FROM T", "SELECT /*+ INDEX(T1 S_ORG_U1) */ A FROM T"},
    {"quoted_name_with_a_quote", "SELECT \"it's\" FROM T WHERE A = 'x'", "SELECT \"it's\" FROM T WHERE A = ?"},
    {"bytes_beyond_ascii", "A\xE9 = 'caf\xC3\xA9' AND B = '\xE9t\xE9'", "A\xE9 = ? AND B = ?"},
    {"unclosed_string", "A = 'secret\r\nand more", "A = ?"},
    {"unclosed_q_quote", "A = q'[secret'", "A = ?"},
    {"unclosed_comment", "SELECT A /* secret", "SELECT A /* ? */"},
    {"unclosed_quoted_name", "SELECT \"abc", "SELECT \"abc"},
    {"empty", "", ""},
    {"blank_only", " \r\n", " \r\n"},
};

// The rows are run through AnonymizeSql in table order.
TEST(AnonymizeSqlTest, Cases) {
  ExpectEachCase(kAnonymizeCases, [](std::string_view sql) { return AnonymizeSql(sql); });
}

TEST(AnonymizeSqlTest, ItsOwnAnonymizedText) {
  for (const Case& row : kAnonymizeCases) {
    EXPECT_EQ(AnonymizeSql(row.expected), row.expected) << row.name;
  }
}

// No input is passed through: an empty value, text, digits, a timestamp, multi-byte text, or the
// placeholder itself all become "?".
TEST(AnonymizeValueTest, AlwaysThePlaceholder) {
  for (std::string_view value : {"", "Acme Corp", "42", "2005-07-14 10:00:00", "\xC3\xA9", "?"}) {
    EXPECT_EQ(AnonymizeValue(value), "?") << value;
  }
}

// Megabytes of what never closes, or closes and opens at every step, come
// out as one literal or comment (a quadratic scan would not come back).
TEST(StatementTextTest, LongCutOffInput) {
  // The opening quote is followed by 4 << 20 = 4,194,304 quotes. That is an even count, so every
  // quote pairs into a doubled quote and the string never closes.
  const std::string doubled_quotes = "A = '" + std::string(4 << 20, '\'');
  EXPECT_EQ(Fingerprint(doubled_quotes), "A = ?");
  EXPECT_EQ(AnonymizeSql(doubled_quotes), "A = ?");
  // No slash ever follows the asterisks, so the comment stays open to the end. FirstTable still
  // has to return the T that comes before it.
  const std::string comment = "SELECT A FROM T /*" + std::string(4 << 20, '*');
  EXPECT_EQ(Fingerprint(comment), "SELECT A FROM T");
  EXPECT_EQ(FirstTable(comment), "T");
  // A q'[ literal closes only on "]'", and the run of brackets has no quote after it, so the
  // literal stays open.
  const std::string q_quote = "A = q'[" + std::string(4 << 20, ']');
  EXPECT_EQ(AnonymizeSql(q_quote), "A = ?");
  std::string in_lists;
  // Each piece is 16 bytes. Because of X the list does not fold and becomes "IN (?, ?, ?, X)",
  // which is 15 bytes, plus one blank between pieces. That gives 100000 × 16 − 1 = 1,599,999
  // bytes.
  for (int k = 0; k < 100000; ++k) in_lists += "IN (1, 2, 3, X) ";
  EXPECT_EQ(Fingerprint(in_lists).size(), in_lists.size() - 1);  // IN (?, ?, ?, X) each, spaced
}

}  // namespace
}  // namespace sqlglean::statements
