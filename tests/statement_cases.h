// Statement cases shared by every build's tests: the POSIX suites and the
// Windows host program read the same rows, so both builds answer to one truth.
// Plain data only: no test framework types.
#ifndef SQLGLEAN_TESTS_STATEMENT_CASES_H_
#define SQLGLEAN_TESTS_STATEMENT_CASES_H_

#include <ostream>

namespace sqlglean_cases {

struct StatementCase {
  const char* name;
  const char* input;
  const char* expected;
};

// Test frameworks print a row by its name (GoogleTest finds this by lookup).
inline void PrintTo(const StatementCase& row, std::ostream* out) { *out << row.name; }

// Statements over several lines, as the SQL log writes them.
inline constexpr StatementCase kMultiLineCases[] = {
    {"header_dropped_case_repeat_dropped",
     "SELECT statement with ID: 2B1F7C9D\r\n"
     "SELECT\r\n"
     "      T1.CONFLICT_ID,\r\n"
     "      T1.LAST_UPD,\r\n"
     "      T1.ROW_ID,\r\n"
     "      T1.NAME,\r\n"
     "      t1.name\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n"
     "   WHERE \r\n"
     "      (T1.ROW_ID = :1)\r\n",
     "SELECT\r\n"
     "\tT1.CONFLICT_ID,\r\n"
     "\tT1.LAST_UPD,\r\n"
     "\tT1.NAME,\r\n"
     "\tT1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n"
     "   WHERE \r\n"
     "      (T1.ROW_ID = :1)"},
    {"function_calls_keep_inner_commas_and_lines",
     "SELECT\r\n"
     "      NVL(T1.NAME, T2.NAME),\r\n"
     "      T1.ROW_ID,\r\n"
     "      DECODE(T1.STAT_CD,\r\n"
     "         'A', 1,\r\n"
     "         0)\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n"
     "\tDECODE(T1.STAT_CD,\r\n"
     "         'A', 1,\r\n"
     "         0),\r\n"
     "\tNVL(T1.NAME, T2.NAME),\r\n"
     "\tT1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1"},
    {"nested_select_in_select_list_unchanged",
     "SELECT\r\n"
     "      T1.ROW_ID,\r\n"
     "      (SELECT MIN(T2.CREATED) FROM CRMAPP.S_EVT_ACT T2 WHERE T2.ROW_ID = T1.ROW_ID)\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n"
     "      T1.ROW_ID,\r\n"
     "      (SELECT MIN(T2.CREATED) FROM CRMAPP.S_EVT_ACT T2 WHERE T2.ROW_ID = T1.ROW_ID)\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n"},
    {"two_keyword_header_update_without_from",
     "INSERT/UPDATE statement with ID: 3D9E\r\n"
     "UPDATE CRMAPP.S_ORG_EXT SET\r\n"
     "      LAST_UPD = :1\r\n"
     "   WHERE ROW_ID = :2\r\n",
     "UPDATE CRMAPP.S_ORG_EXT SET\r\n"
     "      LAST_UPD = :1\r\n"
     "   WHERE ROW_ID = :2\r\n"},
    {"two_keyword_header_delete",
     "INSERT/UPDATE statement with ID: 5A0C\r\n"
     "DELETE FROM CRMAPP.S_ORG_EXT WHERE ROW_ID = :1\r\n",
     "DELETE FROM CRMAPP.S_ORG_EXT WHERE ROW_ID = :1\r\n"},
    {"keyword_line_kept_and_second_column_on_a_line",
     "SELECT DISTINCT\r\n"
     "      T1.ROW_ID, T1.NAME,\r\n"
     "      T1.LOC\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT DISTINCT\r\n"
     "\tT1.LOC,\r\n"
     "\tT1.NAME,\r\n"
     "\tT1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1"},
    {"from_inside_a_column_name_does_not_split",
     "SELECT\r\n"
     "      T1.VALID_FROM_DT,\r\n"
     "      T1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n"
     "\tT1.ROW_ID,\r\n"
     "\tT1.VALID_FROM_DT\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1"},
    {"header_line_alone", "SELECT statement with ID: 2B1F", " statement with ID: 2B1F"},
    {"columns_only_on_keyword_line_are_reflowed",
     "SELECT T1.ROW_ID, T1.NAME\r\n"
     "   FROM CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n"
     "\tT1.NAME,\r\n"
     "\tT1.ROW_ID\r\n"
     "   FROM CRMAPP.S_ORG_EXT T1\r\n"},
    {"unclosed_parenthesis_takes_the_rest",
     "SELECT\r\n"
     "      NVL(T1.NAME,\r\n"
     "      T1.LOC\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n"
     "\tNVL(T1.NAME,\r\n"
     "      T1.LOC\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1"},
    {"form_feeds_are_line_breaks",
     "SELECT\f      T1.A,\f      T1.B\r\n   FROM X\r\n",
     "SELECT\r\n\tT1.A,\r\n\tT1.B\r\n   FROM X"},
    {"lf_only_line_ends_are_reflowed",
     "SELECT\n      T1.ROW_ID,\n      T1.NAME\n   FROM\n       CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM\n       CRMAPP.S_ORG_EXT T1"},
    {"nested_select_after_from_does_not_stop_the_rewrite",
     "SELECT\r\n"
     "      T1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n"
     "   WHERE \r\n"
     "      T1.PAR_ROW_ID IN (SELECT T2.ROW_ID FROM CRMAPP.S_ORG_EXT T2)\r\n",
     "SELECT\r\n"
     "\tT1.ROW_ID\r\n"
     "   FROM \r\n"
     "       CRMAPP.S_ORG_EXT T1\r\n"
     "   WHERE \r\n"
     "      T1.PAR_ROW_ID IN (SELECT T2.ROW_ID FROM CRMAPP.S_ORG_EXT T2)"},
    {"final_text_without_line_break_is_kept",
     "SELECT\r\n  A,\r\n  B\r\n   FROM T WHERE X = 1",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T WHERE X = 1"},
    {"from_as_part_of_a_longer_word_does_not_split",
     "SELECT\r\n      T1.FROMAGE,\r\n      T1.X$FROM,\r\n      T1.X#FROM_1,\r\n      T1.A\r\n   FROM T1\r\n",
     "SELECT\r\n\tT1.A,\r\n\tT1.FROMAGE,\r\n\tT1.X#FROM_1,\r\n\tT1.X$FROM\r\n   FROM T1"},
    {"lines_starting_with_a_comma",
     "SELECT\r\n      T1.C\r\n    , T1.B\r\n    ,T1.A\r\n   FROM T1\r\n",
     "SELECT\r\n\tT1.A,\r\n\tT1.B,\r\n\tT1.C\r\n   FROM T1"},
    {"hint_on_keyword_line_is_kept",
     "SELECT /*+ ALL_ROWS */  \r\n      T1.B,\r\n      T1.A\r\n   FROM T1\r\n",
     "SELECT /*+ ALL_ROWS */\r\n\tT1.A,\r\n\tT1.B\r\n   FROM T1"},
    {"stray_closing_parenthesis_keeps_later_commas_apart",
     "SELECT\r\n      X), NVL(B, C), D\r\n   FROM T\r\n",
     "SELECT\r\n\tD,\r\n\tNVL(B, C),\r\n\tX)\r\n   FROM T"},
    {"only_the_final_lone_lf_goes",
     "SELECT\r\n      B,\r\n      A\r\n   FROM T\r\n  WHERE X = 'a\r\n'\n",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\n  WHERE X = 'a\r\n'"},
    {"no_blank_before_from",
     "SELECT\r\n      B,\r\n      (A)FROM T\r\n",
     "SELECT\r\n\t(A),\r\n\tB\r\n  FROM T"},
    {"blank_select_list_unchanged", "SELECT \r\n \t \r\n FROM T\r\n", "SELECT \r\n \t \r\n FROM T\r\n"},
    {"from_in_small_letters_not_found", "SELECT\r\n  A\r\n  from T\r\n", "SELECT\r\n  A\r\n  from T\r\n"},
    {"from_within_the_keyword_area", "SELECT FROM T\r\n", "SELECT FROM T\r\n"},
    {"header_in_other_letter_case_is_no_header",
     "SELECT STATEMENT WITH ID: 1\r\nUPDATE T SET A = 1\r\n",
     "SELECT STATEMENT WITH ID: 1\r\nUPDATE T SET A = 1\r\n"},
    {"header_keywords_found_earliest_wins",
     "INSERT/SELECT statement with ID: 7\r\nSELECT A, B FROM T WHERE X IN (INSERT)",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T WHERE X IN (INSERT)"},
    // Quoted text is opaque: its commas, parentheses and line breaks belong
    // to the item, and a FROM inside quotes does not split the statement.
    {"parenthesis_in_a_quoted_literal_does_not_glue_lines",
     "SELECT\r\n"
     "      DECODE(T1.X, '(', 1, 0),\r\n"
     "      T1.Y,\r\n"
     "      T1.A\r\n"
     "   FROM T\r\n",
     "SELECT\r\n\tDECODE(T1.X, '(', 1, 0),\r\n\tT1.A,\r\n\tT1.Y\r\n   FROM T"},
    {"comma_in_a_quoted_name_stays_in_its_column",
     "SELECT\r\n      T1.C,\r\n      T1.\"A,B\"\r\n   FROM T\r\n",
     "SELECT\r\n\tT1.\"A,B\",\r\n\tT1.C\r\n   FROM T"},
    {"line_break_in_a_quoted_literal_is_part_of_the_column",
     "SELECT\r\n      'a\r\n  b' X,\r\n      T1.A\r\n   FROM T\r\n",
     "SELECT\r\n\t'a\r\n  b' X,\r\n\tT1.A\r\n   FROM T"},
    {"unclosed_quote_hides_every_from_behind_it",
     "SELECT\r\n      A,\r\n      'B\r\n   FROM T\r\n",
     "SELECT\r\n      A,\r\n      'B\r\n   FROM T\r\n"},
    // Items start behind spaces and TABs and end before their blanks, so a
    // TAB-indented list (such as the formatter's own output) finds the same
    // columns and their repeats.
    {"tab_indented_list_and_its_repeats",
     "SELECT\r\n\tT1.X,\r\n\tT1.A,\r\n \t t1.x\r\n   FROM T\r\n",
     "SELECT\r\n\tT1.A,\r\n\tT1.X\r\n   FROM T"},
    {"blanks_before_commas_are_not_part_of_the_column",
     "SELECT\r\n      B  ,\r\n      A\t,\r\n      b\r\n   FROM T\r\n",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    {"own_output_formats_to_itself",
     "SELECT DISTINCT\r\n\tA.B,\r\n\tT1.X\r\n   FROM T",
     "SELECT DISTINCT\r\n\tA.B,\r\n\tT1.X\r\n   FROM T"},
    {"no_from_text_unchanged", "abcdef", "abcdef"},
    {"empty_text", "", ""},
};

// Statements whose select list stands on one line.
inline constexpr StatementCase kSingleLineCases[] = {
    {"two_spaces_before_from_last_column_whole",
     "SELECT T1.ROW_ID, T1.NAME, T1.LOC  FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.LOC,\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"tail_keeps_final_line_break",
     "SELECT T1.ROW_ID, T1.NAME    FROM CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM CRMAPP.S_ORG_EXT T1\r\n"},
    {"five_spaces_before_from_no_trailing_blank",
     "SELECT T1.ROW_ID, T1.NAME     FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"alias_stays_in_its_item",
     "SELECT T1.NAME AS ACCT, T1.ROW_ID, T2.LOC   FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.NAME AS ACCT,\r\n\tT1.ROW_ID,\r\n\tT2.LOC\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"first_collected_form_of_a_repeat_stays",
     "SELECT NVL(T1.NAME, T2.NAME), t1.row_id, T1.ROW_ID    FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tNVL(T1.NAME, T2.NAME),\r\n\tt1.row_id\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"one_space_before_from_alias_whole",
     "SELECT COUNT(*) CT FROM CRMAPP.S_ORG_EXT",
     "SELECT\r\n\tCOUNT(*) CT\r\n   FROM CRMAPP.S_ORG_EXT"},
    {"one_space_before_from_column_whole",
     "SELECT T1.ROW_ID FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.ROW_ID\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"commas_without_spaces", "SELECT A,B,C   FROM T", "SELECT\r\n\tA,\r\n\tB,\r\n\tC\r\n   FROM T"},
    {"tab_after_keyword",
     "SELECT\tT1.ROW_ID, T1.NAME    FROM CRMAPP.S_ORG_EXT T1",
     "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"no_from_unchanged", "UPDATE T SET A = 1", "UPDATE T SET A = 1"},
    {"empty_items_between_commas_ignored", "SELECT B,, A FROM T", "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    // What qualifies the keyword stays on its line: DISTINCT, UNIQUE, ALL
    // and closed comments (hints among them), in any letter case.
    {"distinct_stays_with_the_keyword", "SELECT DISTINCT T1.X, A.B FROM T",
     "SELECT DISTINCT\r\n\tA.B,\r\n\tT1.X\r\n   FROM T"},
    {"hint_stays_with_the_keyword", "SELECT /*+ ALL_ROWS */ T1.Y, T1.A FROM T",
     "SELECT /*+ ALL_ROWS */\r\n\tT1.A,\r\n\tT1.Y\r\n   FROM T"},
    {"hint_and_modifier_words_in_any_case",
     "SELECT /*+ INDEX(T1 S_ORG_U1) */ unique\t/* c */ All T1.NAME, T1.LOC  FROM S_ORG T1\r\n",
     "SELECT /*+ INDEX(T1 S_ORG_U1) */ unique\t/* c */ All\r\n\tT1.LOC,\r\n\tT1.NAME\r\n   FROM S_ORG T1\r\n"},
    {"modifier_word_inside_a_longer_word_is_a_column", "SELECT ALL_ROWS_X, B FROM T",
     "SELECT\r\n\tALL_ROWS_X,\r\n\tB\r\n   FROM T"},
    {"distinct_glued_to_a_column_is_a_column", "SELECT DISTINCTX, A FROM T",
     "SELECT\r\n\tA,\r\n\tDISTINCTX\r\n   FROM T"},
    {"modifier_alone_keeps_its_line", "SELECT DISTINCT  FROM T", "SELECT DISTINCT\r\n   FROM T"},
    // Quoted text is opaque on one line too. (The column order passes over
    // apostrophes, as Windows' word sort does, so B sorts first.)
    {"parenthesis_in_a_quoted_literal", "SELECT DECODE(T1.X, '(', 1, 0), T1.Y, T1.A FROM T",
     "SELECT\r\n\tDECODE(T1.X, '(', 1, 0),\r\n\tT1.A,\r\n\tT1.Y\r\n   FROM T"},
    {"doubled_quote_closes_and_opens_again", "SELECT 'it''s, ok' A, B FROM T",
     "SELECT\r\n\tB,\r\n\t'it''s, ok' A\r\n   FROM T"},
    {"from_inside_quotes_does_not_split", "SELECT 'X FROM Y' A, B FROM T",
     "SELECT\r\n\tB,\r\n\t'X FROM Y' A\r\n   FROM T"},
    {"carriage_return_inside_quotes_keeps_one_line", "SELECT 'x\ry' A, B FROM T",
     "SELECT\r\n\tB,\r\n\t'x\ry' A\r\n   FROM T"},
    // Blanks before a comma are not part of the column, so repeats are found.
    {"blank_before_comma_and_a_repeat", "SELECT A , B, A FROM T", "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
};

// Statements as they are copied from the log: behind the record's fields,
// under a header whose keyword is not where they start, with blanks in front
// of them, with comments among their columns.
#define SQLGLEAN_CASE_RECORD "SqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:30:07\t"
inline constexpr StatementCase kAsCopiedCases[] = {
    // The header line is the whole line holding the mark: the record's
    // fields go with it, and the statement starts on the next line that is
    // not blank, whatever the header's keyword.
    {"record_fields_before_the_header_go_with_it",
     SQLGLEAN_CASE_RECORD "DELETE statement with ID: 4A1A50EC\r\n"
     "DELETE FROM CRMAPP.S_PARTY WHERE ROW_ID = :1\r\n"
     SQLGLEAN_CASE_RECORD "Bind variable 1: 82-8RYP\r\n",
     "DELETE FROM CRMAPP.S_PARTY WHERE ROW_ID = :1\r\n"
     SQLGLEAN_CASE_RECORD "Bind variable 1: 82-8RYP\r\n"},
    {"record_fields_before_a_select_header",
     SQLGLEAN_CASE_RECORD "SELECT statement with ID: 2B1F\r\n"
     "SELECT\r\n      T1.NAME,\r\n      T1.LOC\r\n   FROM CRMAPP.S_ORG_EXT T1\r\n",
     "SELECT\r\n\tT1.LOC,\r\n\tT1.NAME\r\n   FROM CRMAPP.S_ORG_EXT T1"},
    {"text_before_the_header_line_goes",
     "copied from line 120\r\nSELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\n"},
    {"blank_lines_after_the_header_go",
     "SELECT statement with ID: 1\r\n\r\n \t\r\nSELECT B, A FROM T",
     "SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    {"header_line_with_nothing_after_it", "INSERT/UPDATE statement with ID: 3D9E\r\n", ""},
    // Only a statement that starts with the word SELECT has a select list
    // to rewrite; any other comes back whole, its header line dropped.
    {"with_clause_comes_back_whole",
     "SELECT statement with ID: 1\r\nWITH x AS (SELECT b, a FROM t) SELECT * FROM x\r\n",
     "WITH x AS (SELECT b, a FROM t) SELECT * FROM x\r\n"},
    {"parenthesised_union_comes_back_whole",
     "SELECT statement with ID: 1\r\n(SELECT b, a FROM t) UNION (SELECT c FROM u)",
     "(SELECT b, a FROM t) UNION (SELECT c FROM u)"},
    {"merge_comes_back_whole",
     "INSERT/UPDATE statement with ID: 1\r\n"
     "MERGE INTO CRMAPP.T USING (SELECT 1 X FROM DUAL) S ON (T.ID = S.X)\r\n"
     "WHEN MATCHED THEN UPDATE SET A = :1\r\n",
     "MERGE INTO CRMAPP.T USING (SELECT 1 X FROM DUAL) S ON (T.ID = S.X)\r\n"
     "WHEN MATCHED THEN UPDATE SET A = :1\r\n"},
    {"block_comes_back_whole",
     "SELECT statement with ID: 1\r\nBEGIN\r\n  CRMAPP.P(:1);\r\nEND;\r\n",
     "BEGIN\r\n  CRMAPP.P(:1);\r\nEND;\r\n"},
    {"select_glued_to_a_word_is_no_select", "SELECTX B, A FROM T", "SELECTX B, A FROM T"},
    {"select_in_small_letters_is_rewritten", "select B, A FROM T", "select\r\n\tA,\r\n\tB\r\n   FROM T"},
    {"hint_right_behind_select", "SELECT/*+ FIRST_ROWS */ B, A FROM T",
     "SELECT/*+ FIRST_ROWS */\r\n\tA,\r\n\tB\r\n   FROM T"},
    // The blanks in front of the keyword stay as they stand.
    {"blanks_before_a_one_line_select_stay", "  SELECT b, a FROM t", "  SELECT\r\n\ta,\r\n\tb\r\n   FROM t"},
    {"blank_line_and_indent_before_a_select_stay",
     "\r\n  SELECT\r\n      B,\r\n      A\r\n   FROM T\r\n",
     "\r\n  SELECT\r\n\tA,\r\n\tB\r\n   FROM T"},
    // A comment among the columns keeps the statement as it is: moved with
    // them it would hide a column, make one an alias or be left unclosed.
    // A hint behind the keyword on its line is the exception.
    {"comment_between_columns", "SELECT a, /* c, d */ b FROM t", "SELECT a, /* c, d */ b FROM t"},
    {"line_comment_in_the_list", "SELECT a -- x, y\r\n FROM t", "SELECT a -- x, y\r\n FROM t"},
    {"comment_holding_a_comma", "SELECT a, b /* , */ FROM t", "SELECT a, b /* , */ FROM t"},
    {"unclosed_comment", "SELECT /*+ X, A FROM T", "SELECT /*+ X, A FROM T"},
    {"line_comment_behind_the_keyword",
     "SELECT -- all\r\n      B,\r\n      A\r\n   FROM T\r\n",
     "SELECT -- all\r\n      B,\r\n      A\r\n   FROM T\r\n"},
    {"hint_running_past_the_keyword_line",
     "SELECT /*+ A\r\n   B */\r\n      D,\r\n      C\r\n   FROM T\r\n",
     "SELECT /*+ A\r\n   B */\r\n      D,\r\n      C\r\n   FROM T\r\n"},
    {"comment_marks_inside_quotes_are_text", "SELECT 'z--w' Z, B, 'x/*y' A FROM T",
     "SELECT\r\n\tB,\r\n\t'x/*y' A,\r\n\t'z--w' Z\r\n   FROM T"},
};
#undef SQLGLEAN_CASE_RECORD

}  // namespace sqlglean_cases

#endif  // SQLGLEAN_TESTS_STATEMENT_CASES_H_
