// Which statements --since, --until and --session keep, the sessions a log
// had, and the note the listing of one session writes above each statement.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logprint/log_text.h"
#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_statement.h"
#include "sqllog/session_table.h"
#include "sqllog/statement_filter.h"

namespace sqlglean::sqllog {
namespace {

constexpr std::int64_t kTen = 1121335200;  // 2005-07-14 10:00:00

// Seconds are filled in only for a non-empty stamp, so a statement with no stamp keeps the default
// seconds that the tests treat as missing.
LogStatement Stamped(std::string session, std::string_view stamp, std::int64_t cost_nanoseconds = 0) {
  LogStatement statement;
  statement.session = std::move(session);
  statement.stamp = stamp;
  if (!stamp.empty()) statement.seconds = DateTextToSeconds(stamp);
  statement.cost_nanoseconds = cost_nanoseconds;
  return statement;
}

// ReadWindowStamp writes seconds only when it returns kRead. Setting seconds to -1 first shows
// that a time alone, or unreadable text, leaves it untouched. For a date alone, kTen - 10 * 3600
// is midnight of that day. Cases that depend on the current year, or that sit at the edges of the
// range, compare against TryDateTextToSeconds rather than fixed numbers.
TEST(WindowStampTest, ReadsAsEpochDoesAndRefusesATimeAlone) {
  struct Case {
    const char* text;
    WindowStamp read;
    std::optional<std::int64_t> seconds;  // where read
  };
  const Case cases[] = {
      {"2005-07-14", WindowStamp::kRead, kTen - 10 * 3600},
      {"2005-07-14 10:00", WindowStamp::kRead, kTen},
      {"2005-07-14 3 pm", WindowStamp::kRead, kTen + 5 * 3600},
      {"2005-07-14 10:00:00.600", WindowStamp::kRead, kTen + 1},  // to the nearest second, as epoch
      {"07-14 10:00", WindowStamp::kRead, TryDateTextToSeconds("07-14 10:00")},  // the current year
      {"0001-01-01", WindowStamp::kRead, TryDateTextToSeconds("0001-01-01")},
      {"9999-12-31 23:59:59", WindowStamp::kRead, TryDateTextToSeconds("9999-12-31 23:59:59")},
      {"10:00", WindowStamp::kTimeAlone, std::nullopt},
      {"3 pm", WindowStamp::kTimeAlone, std::nullopt},
      {"", WindowStamp::kUnreadable, std::nullopt},
      {"yesterday", WindowStamp::kUnreadable, std::nullopt},
      {"2005-13-40", WindowStamp::kUnreadable, std::nullopt},
  };
  for (const Case& row : cases) {
    std::int64_t seconds = -1;
    EXPECT_EQ(ReadWindowStamp(row.text, seconds), row.read) << row.text;
    EXPECT_EQ(seconds, row.seconds.value_or(-1)) << row.text << " (-1: left as it was)";
  }
}

// Judge checks the session first: other_session_not_timed lies outside the hour but is still
// kOtherSession, not kAfter. Session names match exactly, so "0003a2f1:120" is not "0003a2f1:12".
// The window keeps since itself but not until itself. Without a window, a statement with no stamp
// is kept.
TEST(StatementFilterTest, SinceIsInclusiveUntilExclusiveAndTheSessionComesFirst) {
  StatementFilter hour;
  hour.since = kTen;
  hour.until = kTen + 3600;
  StatementFilter session_hour = hour;
  session_hour.session = "0003a2f1:12";
  StatementFilter session_only;
  session_only.session = "0003a2f1:12";
  StatementFilter since_only;
  since_only.since = kTen;
  struct Case {
    const char* name;
    const StatementFilter& filter;
    LogStatement statement;
    Verdict verdict;
  };
  const Case cases[] = {
      {"first_second", hour, Stamped("", "2005-07-14 10:00:00"), Verdict::kKept},
      {"second_before", hour, Stamped("", "2005-07-14 09:59:59"), Verdict::kBefore},
      {"last_second", hour, Stamped("", "2005-07-14 10:59:59"), Verdict::kKept},
      {"until_itself", hour, Stamped("", "2005-07-14 11:00:00"), Verdict::kAfter},
      {"no_stamp", hour, Stamped("", ""), Verdict::kNoStamp},
      {"open_end", since_only, Stamped("", "9999-12-31 23:59:59"), Verdict::kKept},
      {"session_in_window", session_hour, Stamped("0003a2f1:12", "2005-07-14 10:30:00"), Verdict::kKept},
      {"session_after", session_hour, Stamped("0003a2f1:12", "2005-07-14 11:30:00"), Verdict::kAfter},
      {"other_session_not_timed", session_hour, Stamped("0003a2f1:17", "2005-07-14 11:30:00"),
       Verdict::kOtherSession},
      {"no_session", session_only, Stamped("", "2005-07-14 10:30:00"), Verdict::kOtherSession},
      {"session_exactly", session_only, Stamped("0003a2f1:120", ""), Verdict::kOtherSession},
      {"session_without_window_needs_no_stamp", session_only, Stamped("0003a2f1:12", ""), Verdict::kKept},
  };
  // The tally has 5 kept, 1 before, 2 after, 1 no stamp and 3 other session. in_session() counts
  // every verdict but other session, giving 12 - 3 = 9.
  VerdictCounts counts;
  for (const Case& row : cases) {
    const Verdict verdict = Judge(row.filter, row.statement);
    EXPECT_EQ(verdict, row.verdict) << row.name;
    counts.Add(verdict);
  }
  EXPECT_EQ(counts.kept, 5u);
  EXPECT_EQ(counts.before, 1u);
  EXPECT_EQ(counts.after, 2u);
  EXPECT_EQ(counts.no_stamp, 1u);
  EXPECT_EQ(counts.other_session, 3u);
  EXPECT_EQ(counts.in_session(), 9u);
}

// A statement whose stamp is still to come is judged kNoStamp for now. VerdictFinal reports false
// for it, so that verdict must not be taken as settled.
TEST(StatementFilterTest, AStatementWhoseStampFollowsIsNotFinal) {
  StatementFilter hour;
  hour.since = kTen;
  LogStatement excerpt = Stamped("", "");
  excerpt.stamp_follows = true;
  EXPECT_EQ(Judge(hour, excerpt), Verdict::kNoStamp);  // as it stands
  EXPECT_FALSE(VerdictFinal(excerpt));                 // so a worker leaves it to the end
  EXPECT_TRUE(VerdictFinal(Stamped("", "2005-07-14 10:00:00")));
}

// Rows follow first appearance, but first_stamp and last_stamp are the earliest and latest by
// time: 09:59:58 arrives third and still becomes first_stamp. 11:00:00 - 09:59:58 = 3602 s. A
// statement with no session adds to without_session() instead of making a row. Adding INT64_MAX to
// a sum that is already positive stops at INT64_MAX.
TEST(SessionTableTest, CountsCostsAndStampsEachSessionInTheOrderFirstSeen) {
  SessionTable table;
  table.Add(Stamped("0003a2f1:12", "2005-07-14 10:00:05", 250'000'000));
  table.Add(Stamped("0003a2f1:17", "2005-07-14 10:00:02", 12'000'000));
  table.Add(Stamped("0003a2f1:12", "2005-07-14 09:59:58", 31'000'000));  // earlier, later in the log
  table.Add(Stamped("0003a2f1:12", "", 4'000'000));                     // counted, no stamp to take
  table.Add(Stamped("", "2005-07-14 10:01:00", 1'000'000));
  table.Add(Stamped("0003a2f1:12", "2005-07-14 11:00:00", INT64_MAX));   // the sum saturates
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, "0003a2f1:12");
  EXPECT_EQ(table[1].first, "0003a2f1:17");
  const SessionStats& twelve = table[0].second;
  EXPECT_EQ(twelve.statements, 4u);
  EXPECT_EQ(twelve.cost_nanoseconds, INT64_MAX);
  EXPECT_EQ(twelve.first_stamp, "2005-07-14 09:59:58");
  EXPECT_EQ(twelve.last_stamp, "2005-07-14 11:00:00");
  EXPECT_EQ(twelve.last_seconds - twelve.first_seconds, 3602);
  const SessionStats* seventeen = table.Find("0003a2f1:17");
  ASSERT_NE(seventeen, nullptr);
  EXPECT_EQ(seventeen->statements, 1u);
  EXPECT_EQ(seventeen->cost_nanoseconds, 12'000'000);
  EXPECT_EQ(seventeen->first_stamp, seventeen->last_stamp);
  // Find matches whole names only, so a prefix finds nothing, and neither does the empty session.
  EXPECT_EQ(table.Find("0003a2f1:1"), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
  EXPECT_EQ(table.without_session(), 1u);
}

// 30000 statements over three sessions make 10000 each, at 1 ns apiece. The table's size follows
// the number of sessions, not the number of statements.
TEST(SessionTableTest, GrowsWithTheSessionsNotTheStatements) {
  SessionTable table;
  for (int k = 0; k < 30000; ++k) table.Add(Stamped("s" + std::to_string(k % 3), "2005-07-14 10:00:00", 1));
  ASSERT_EQ(table.size(), 3u);
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(table[k].second.statements, 10000u);
    EXPECT_EQ(table[k].second.cost_nanoseconds, 10000);
  }
  // Entries stay where they are while sessions are added.
  const SessionTable::Entry* first = &table[0];
  // Adding 1000 new sessions must not move existing entries, so a reference to table[0] taken
  // earlier stays valid.
  for (int k = 0; k < 1000; ++k) table.Add(Stamped("t" + std::to_string(k), ""));
  EXPECT_EQ(&table[0], first);
  EXPECT_EQ(table.size(), 1003u);
}

// quick is a stamped previous statement at 10:00:00 that took 0.25 s; unstamped has no stamp and
// took 1.5 s. With no previous statement the note names the session. Otherwise it gives the gap in
// s, min and s, or h, min and s: 2005-07-15 11:00:07 is 25 h 0 min 7 s after 10:00:00 the day
// before. A negative gap reads "before". If either side lacks a stamp the gap is left out. lf
// picks "\n" over "\r\n", and a newline in a session name is escaped.
TEST(SessionNoteTest, SaysTheStampAndTheTimeSinceThePreviousStatement) {
  using logprint::PreviousInSession;
  const PreviousInSession quick{true, DateTextToSeconds("2005-07-14 10:00:00"), 250'000'000};
  const PreviousInSession unstamped{false, 0, 1'500'000'000};
  struct Case {
    const char* name;
    LogStatement statement;
    std::optional<PreviousInSession> previous;
    bool lf;
    const char* note;
  };
  const Case cases[] = {
      {"first", Stamped("0003a2f1:12", "2005-07-14 10:00:00"), std::nullopt, true,
       "-- 2005-07-14 10:00:00 | session 0003a2f1:12, its first statement listed\n"},
      {"seconds", Stamped("0003a2f1:12", "2005-07-14 10:00:05"), quick, true,
       "-- 2005-07-14 10:00:05 | +5 s after the previous, which took 0.250 s\n"},
      {"same_second_crlf", Stamped("x", "2005-07-14 10:00:00"), quick, false,
       "-- 2005-07-14 10:00:00 | +0 s after the previous, which took 0.250 s\r\n"},
      {"minutes", Stamped("x", "2005-07-14 10:32:42"), quick, true,
       "-- 2005-07-14 10:32:42 | +32 min 42 s after the previous, which took 0.250 s\n"},
      {"hours", Stamped("x", "2005-07-15 11:00:07"), quick, true,
       "-- 2005-07-15 11:00:07 | +25 h 0 min 7 s after the previous, which took 0.250 s\n"},
      {"back_in_time", Stamped("x", "2005-07-14 09:58:30"), quick, true,
       "-- 2005-07-14 09:58:30 | 1 min 30 s before the previous, which took 0.250 s\n"},
      {"no_stamp_here", Stamped("x", ""), quick, true,
       "-- (no stamp) | after the previous, which took 0.250 s\n"},
      {"no_stamp_before", Stamped("x", "2005-07-14 10:00:00"), unstamped, true,
       "-- 2005-07-14 10:00:00 | after the previous, which took 1.500 s\n"},
      {"session_escaped", Stamped("a\nb", "2005-07-14 10:00:00"), std::nullopt, true,
       "-- 2005-07-14 10:00:00 | session a\\nb, its first statement listed\n"},
  };
  for (const Case& row : cases) {
    std::string out;
    // A missing previous statement is passed as nullptr, which gives the first-statement note.
    logprint::AppendSessionNote(row.statement, row.previous ? &*row.previous : nullptr, row.lf, out);
    EXPECT_EQ(out, row.note) << row.name;
  }
}

}  // namespace
}  // namespace sqlglean::sqllog
