// Reading an input: byte-order marks, UTF-16 converted to the locale's
// encoding or refused, and lines ended by CR LF, LF or a lone CR; each the
// same wherever the pieces of a pipe or the reads of a file happen to end,
// and with pauses between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/text_input.h"
#include "tests/scripted_source.h"

namespace sqlglean::io {
namespace {

// What one full read produced: the text collected over all calls, plus the input's failed() and
// error() taken once the loop has stopped.
struct ReadOutcome {
  std::string text;
  bool failed = false;
  std::string error;
};

// How a reader takes the text: appended to a string; into memory of its
// own; or, after Start has found the encoding, into memory of its own.
enum class ReadWay { kRead, kReadInto, kStartThenReadInto };
// Every test loops over all three ways, so each case checks that Read, ReadInto, and Start
// followed by ReadInto give the same text and the same failure.
constexpr ReadWay kReadWays[] = {ReadWay::kRead, ReadWay::kReadInto, ReadWay::kStartThenReadInto};

// Reads the whole input as the commands do: take what has arrived, and
// wait when nothing has. Memory of `read_size` bytes takes each piece.
ReadOutcome ReadRest(TextInput& input, std::size_t read_size, ReadWay way) {
  ReadOutcome outcome;
  // The first call never blocks. After that, a kNothingYet answer makes the next call wait
  // forever, and any other answer makes it not wait. A pause in the source therefore costs one
  // kNothingYet and then one blocking call.
  Wait wait = Wait::kNone;
  // With read_size 1, each ReadInto call can hand over at most one byte. Converted text that spans
  // several bytes must then still come out whole across calls for the appended text to match.
  std::string memory(read_size, '\0');
  while (true) {
    TextInput::Status status;
    if (way != ReadWay::kRead) {
      std::size_t size = 0;
      status = input.ReadInto(memory.data(), memory.size(), size, wait);
      // ReadInto must never report more bytes than the memory holds, and it must report none with
      // any status but kText. So only kText calls add to the text.
      EXPECT_LE(size, memory.size());
      if (status != TextInput::kText) {
        EXPECT_EQ(size, 0u);
      }
      // Only the first `size` bytes are taken; the rest of `memory` may still hold bytes from an
      // earlier call.
      outcome.text.append(memory, 0, size);
    } else {
      // Read appends straight to the outcome's text, getting read_size where ReadInto gets the
      // memory's size.
      status = input.Read(outcome.text, read_size, wait);
    }
    // kEnd and kFailed both stop the loop. failed() and error() are read after it, so a failure's
    // message is kept even when some text came before it.
    if (status == TextInput::kEnd || status == TextInput::kFailed) break;
    wait = status == TextInput::kNothingYet ? Wait::kForever : Wait::kNone;
  }
  outcome.failed = input.failed();
  outcome.error = input.error();
  return outcome;
}

ReadOutcome ReadAll(ByteSource& source, const std::string& codeset, std::size_t read_size,
                    ReadWay way = ReadWay::kRead) {
  // The codeset stands for the locale's encoding: converted UTF-16 and UTF-32 text must come out
  // in it, or be refused.
  TextInput input(source, codeset);
  // Start with kForever returns only once the encoding is decided. Its answer must then be kFailed
  // exactly when the input reports failed().
  if (way == ReadWay::kStartThenReadInto) {
    const TextInput::Status started = input.Start(Wait::kForever);
    EXPECT_NE(input.encoding(), InputEncoding::kUndecided);
    EXPECT_EQ(started == TextInput::kFailed, input.failed());
  }
  return ReadRest(input, read_size, way);
}

// Writes a byte-order mark (FE FF big-endian, FF FE little-endian), then each UTF-16 unit as two
// bytes. For example, u"A" little-endian gives FF FE 41 00. A character beyond U+FFFF is already
// two units in the u16string, so its surrogate pair is written as it stands.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

std::string Utf32(std::u32string_view text, bool big_endian) {
  // The length 4 is given because both marks hold zero bytes, which a plain C-string constructor
  // would stop at.
  std::string bytes = big_endian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char32_t unit : text) {
    for (int k = 0; k < 4; ++k) {
      // Big-endian takes shifts 24, 16, 8, 0 and little-endian 0, 8, 16, 24. So U+00C4
      // little-endian gives C4 00 00 00.
      const int shift = 8 * (big_endian ? 3 - k : k);
      bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
  }
  return bytes;
}

// One input with the locale codeset it is read under. An empty `error` means the read must succeed
// with `expected`; otherwise the error message must contain `error`.
struct MarkCase {
  const char* name;
  std::string input;
  const char* codeset;
  std::string expected;      // the text, when it converts
  const char* error = "";    // else a part of the error
};

// Static, so the Utf16 and Utf32 byte strings are built once for the whole test run.
const std::vector<MarkCase>& MarkCases() {
  static const std::vector<MarkCase> cases = {
      {"no_mark", "SELECT A FROM T\r\n", "UTF-8", "SELECT A FROM T\r\n"},
      {"utf8_mark_dropped", "\xEF\xBB\xBFSELECT A", "UTF-8", "SELECT A"},
      {"utf8_mark_alone", "\xEF\xBB\xBF", "UTF-8", ""},
      {"utf8_mark_only_at_start", "A\xEF\xBB\xBF", "UTF-8", "A\xEF\xBB\xBF"},
      {"half_a_mark_is_text", "\xEF\xBB", "UTF-8", "\xEF\xBB"},
      {"near_miss_is_text", "\xEF\xBBX\xFF", "UTF-8", "\xEF\xBBX\xFF"},
      {"lone_ff_is_text", "\xFF", "ISO-8859-1", "\xFF"},
      {"fe_then_text", "\xFEX", "ISO-8859-1", "\xFEX"},
      {"empty", "", "UTF-8", ""},
      {"utf16le", Utf16(u"SELECT B, A FROM T\r\n", false), "UTF-8", "SELECT B, A FROM T\r\n"},
      {"utf16be", Utf16(u"SELECT B, A FROM T\n", true), "UTF-8", "SELECT B, A FROM T\n"},
      {"utf16_mark_alone", Utf16(u"", false), "UTF-8", ""},
      {"utf16_beyond_ascii_to_utf8", Utf16(u"\u00C4\u4E2D", false), "UTF-8", "\xC3\x84\xE4\xB8\xAD"},
      {"utf16_surrogate_pair", Utf16(u"\U0001F600", true), "UTF-8", "\xF0\x9F\x98\x80"},
      {"utf16_to_latin1", Utf16(u"\u00C4", false), "ISO-8859-1", "\xC4"},
      {"utf16_to_ascii_locale", Utf16(u"A\r\n", false), "ANSI_X3.4-1968", "A\r\n"},
      {"unrepresentable_refused", Utf16(u"a\r\nb\nc\r\u00C4", false), "ANSI_X3.4-1968", "",
       "U+00C4 on line 4 has no form in the locale's encoding, ANSI_X3.4-1968"},
      {"unrepresentable_in_latin1", Utf16(u"\u4E2D", true), "ISO-8859-1", "", "U+4E2D"},
      {"lone_surrogate_refused", Utf16(u"A\xD800" u"B", false), "UTF-8", "", "lone surrogate"},
      {"lone_surrogate_line_counted", Utf16(u"A\r\nB\n\xDC00", true), "UTF-8", "", "broken on line 3"},
      {"odd_byte_refused", Utf16(u"AB", false) + "C", "UTF-8", "", "middle of a character"},
      {"unknown_codeset", Utf16(u"A", false), "NO-SUCH-CODESET", "", "unknown to ICU"},
      // A UTF-32LE mark begins with UTF-16LE's: four bytes decide.
      {"utf32le", Utf32(U"SELECT B, A FROM T\r\n", false), "UTF-8", "SELECT B, A FROM T\r\n"},
      {"utf32be", Utf32(U"A\u00C4\U0001F600\n", true), "UTF-8", "A\xC3\x84\xF0\x9F\x98\x80\n"},
      {"utf32_to_latin1", Utf32(U"\u00C4", false), "ISO-8859-1", "\xC4"},
      {"utf32_mark_alone", Utf32(U"", false), "UTF-8", ""},
      {"utf16le_then_text_is_not_utf32", Utf16(u"AB", false), "UTF-8", "AB"},
      {"utf16le_mark_and_one_zero_byte", std::string("\xFF\xFE\0", 3), "UTF-8", "", "middle of a character"},
      {"zeros_without_the_mark_are_text", std::string("\0\0A", 3), "UTF-8", std::string("\0\0A", 3)},
      {"utf32_beyond_unicode_refused", Utf32(U"A\n", false) + std::string("\0\0\x11\0", 4), "UTF-8", "",
       "UTF-32 text is broken on line 2"},
      {"utf32_cut_unit_refused", Utf32(U"A", true) + std::string("\0\0", 2), "UTF-8", "",
       "UTF-32 text ends in the middle"},
  };
  return cases;
}

TEST(TextInputTest, MarksAndConversionWhereverThePiecesEnd) {
  for (const MarkCase& row : MarkCases()) {
    // At least 1, so the empty input still runs once with a piece size of 1.
    const std::size_t longest = std::max<std::size_t>(row.input.size(), 1);
    // Every piece size from one byte up to the whole input, so a mark, a UTF-16 unit or a UTF-32
    // unit is cut at every place it can be.
    for (std::size_t piece = 1; piece <= longest; ++piece) {
      for (bool streamed : {false, true}) {
        for (std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
          for (ReadWay way : kReadWays) {
            ScriptedSource source(ScriptedSource::Pieces(row.input, piece, streamed), streamed);
            const ReadOutcome got = ReadAll(source, row.codeset, read_size, way);
            SCOPED_TRACE(std::string(row.name) + " piece " + std::to_string(piece) +
                         (streamed ? " streamed" : " file") + " read " + std::to_string(read_size) + " way " +
                         std::to_string(static_cast<int>(way)));
            // An empty error string marks a row that must convert.
            if (*row.error == '\0') {
              EXPECT_FALSE(got.failed) << got.error;
              EXPECT_EQ(got.text, row.expected);
            } else {
              EXPECT_TRUE(got.failed);
              EXPECT_NE(got.error.find(row.error), std::string::npos) << got.error;
              // A file is refused whole; nothing is replaced in either case.
              if (!streamed) {
                // For a file, nothing at all may be handed out before the refusal. For a pipe,
                // text before the bad place may already have come out, as the next test shows.
                EXPECT_EQ(got.text, "");
              }
              // No replacement character may appear in the text; a character that cannot be
              // converted ends the read instead of being substituted.
              EXPECT_EQ(got.text.find('?'), std::string::npos);
            }
          }
        }
      }
    }
  }
}

TEST(TextInputTest, StreamedUtf16StopsAtTheFirstBadCharacter) {
  for (ReadWay way : kReadWays) {
    ScriptedSource source({Utf16(u"A\r\nB\u00C4C", false)}, true);
    const ReadOutcome got = ReadAll(source, "ANSI_X3.4-1968", 4096, way);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.text, "A\r\nB");  // what came before, nothing after
    EXPECT_NE(got.error.find("line 2"), std::string::npos) << got.error;
  }
}

// LookForUtf8 judges by the first byte beyond ASCII alone. `at` is that byte's place, or the
// text's size when there is none, as "ascii" gives 10.
TEST(Utf8SignTest, TheFirstByteBeyondAsciiTells) {
  struct Case {
    const char* name;
    std::string text;
    // False when more bytes may follow. A sequence cut at the end then gives kCutShort, while the
    // same bytes at the real end give kNotUtf8.
    bool at_end;
    Utf8Sign sign;
    std::size_t at;
  };
  const Case cases[] = {
      {"empty", "", true, Utf8Sign::kNone, 0},
      {"ascii", "SELECT A\r\n", false, Utf8Sign::kNone, 10},
      {"cyrillic", "A \xD0\x98\xD0\xB2", true, Utf8Sign::kUtf8, 2},
      {"greek", "\xCE\xA3", true, Utf8Sign::kUtf8, 0},
      {"three_bytes", "=\xE2\x82\xAC", true, Utf8Sign::kUtf8, 1},
      {"four_bytes", "\xF0\x9F\x98\x80", true, Utf8Sign::kUtf8, 0},
      {"only_the_first_counts", "\xC3\xA9 \xE9", true, Utf8Sign::kUtf8, 0},
      {"windows_1252_letter", "Caf\xE9 ", true, Utf8Sign::kNotUtf8, 3},
      {"windows_1252_letters_in_a_row", "M\xFCller", true, Utf8Sign::kNotUtf8, 1},
      {"continuation_alone", "\x80", true, Utf8Sign::kNotUtf8, 0},
      {"overlong_two", "\xC0\x80", true, Utf8Sign::kNotUtf8, 0},
      {"overlong_three", "\xE0\x9F\xBF", true, Utf8Sign::kNotUtf8, 0},
      {"surrogate", "\xED\xA0\x80", true, Utf8Sign::kNotUtf8, 0},
      {"beyond_unicode", "\xF4\x90\x80\x80", true, Utf8Sign::kNotUtf8, 0},
      {"no_such_lead", "\xF5\x80\x80\x80", true, Utf8Sign::kNotUtf8, 0},
      {"broken_third_byte", "\xE2\x82" "A", true, Utf8Sign::kNotUtf8, 0},
      {"cut_short", "A\xE2\x82", false, Utf8Sign::kCutShort, 1},
      {"cut_short_at_end", "A\xE2\x82", true, Utf8Sign::kNotUtf8, 1},
      {"bad_second_byte_needs_no_more", "\xE2" "A", false, Utf8Sign::kNotUtf8, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // For example, "A \xD0\x98\xD0\xB2" has its first byte beyond ASCII at index 2, and that byte
    // starts a valid two-byte sequence, so the sign is kUtf8 at 2.
    const Utf8Look look = LookForUtf8(row.text, row.at_end);
    EXPECT_EQ(look.sign, row.sign);
    EXPECT_EQ(look.at, row.at);
  }
}

// The look ahead for UTF-8 tells the same wherever the pieces end, for a
// file and a pipe, and hands out every byte after it, once.
TEST(TextInputTest, LookingForUtf8KeepsTheTextWhereverThePiecesEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    Utf8Sign sign;
  };
  // Fifty ASCII bytes put the Greek letter past a limit of 8 but within 64.
  const std::string ascii(50, 'a');
  // In "cut_by_the_limit" the first byte beyond ASCII sits at index 7, inside the limit of 8, so
  // kUtf8 is found even though its sequence ends at 9. In "beyond_the_limit" that byte is at 8, so
  // the look gives kNone.
  const Case cases[] = {
      {"ascii", ascii, 8, Utf8Sign::kNone},
      {"empty", "", 8, Utf8Sign::kNone},
      {"cyrillic_within", "ab\xD0\x98 \xE9", 8, Utf8Sign::kUtf8},
      {"windows_1252_within", "ab\xE9\xD0\x98", 8, Utf8Sign::kNotUtf8},
      {"cut_by_the_limit", "abcdefg\xD0\x98", 8, Utf8Sign::kUtf8},
      {"beyond_the_limit", "abcdefgh\xD0\x98", 8, Utf8Sign::kNone},
      {"far_beyond", ascii + "\xCE\xA3", 8, Utf8Sign::kNone},
      {"far_within", ascii + "\xCE\xA3", 64, Utf8Sign::kUtf8},
      {"cut_at_the_end", "abc\xD0", 8, Utf8Sign::kNotUtf8},
      {"a_mark_settles_it", "\xEF\xBB\xBF\xE9", 8, Utf8Sign::kNone},
  };
  for (const Case& row : cases) {
    // Pieces run up to one byte larger than the text, so the empty text still runs once.
    for (std::size_t piece = 1; piece <= row.text.size() + 1; ++piece) {
      for (bool streamed : {false, true}) {
        for (ReadWay way : kReadWays) {
          SCOPED_TRACE(std::string(row.name) + " piece " + std::to_string(piece) + (streamed ? " streamed" : " file"));
          ScriptedSource source(ScriptedSource::Pieces(row.text, piece, false), streamed);
          TextInput input(source, "UTF-8");
          // Start must not fail before the look, since FindUtf8Sign is called on an input whose
          // encoding is already decided.
          ASSERT_NE(input.Start(Wait::kForever), TextInput::kFailed);
          EXPECT_EQ(input.FindUtf8Sign(row.limit, Wait::kPause), row.sign);
          // After the look, the rest is read three bytes at a time. Every byte the look examined
          // must still be handed out exactly once.
          const ReadOutcome got = ReadRest(input, 3, way);
          EXPECT_FALSE(got.failed);
          // Only a UTF-8 mark at the start is dropped from the text.
          EXPECT_EQ(got.text, row.text.starts_with("\xEF\xBB\xBF") ? row.text.substr(3) : row.text);
        }
      }
    }
  }
}

// A pipe that pauses before any byte beyond ASCII ends the look, so that a
// live log is shown as it comes; what comes after is still read.
TEST(TextInputTest, APipeThatPausesEndsTheLookForUtf8) {
  ScriptedSource source({"SELECT A", ScriptedSource::kPause, "\xD0\x98"}, true);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
  // The pause comes before any byte beyond ASCII, so the look ends with kNone instead of waiting
  // for the Cyrillic letter.
  EXPECT_EQ(input.FindUtf8Sign(1024, Wait::kPause), Utf8Sign::kNone);
  // The letter after the pause is still read in full.
  EXPECT_EQ(ReadRest(input, 4096, ReadWay::kReadInto).text, "SELECT A\xD0\x98");
}

// Collects the lines in order, copying each view into an owned string. When `waits` is given, it
// also counts kWaiting events.
std::vector<std::string> Lines(ByteSource& source, int* waits = nullptr) {
  TextInput input(source, "UTF-8");
  LineReader reader(input, 3);
  std::vector<std::string> lines;
  std::string_view line;
  while (true) {
    const LineReader::Event event = reader.Next(line);
    if (event == LineReader::kEnd) break;
    if (event == LineReader::kLine) lines.emplace_back(line);
    if (event == LineReader::kWaiting && waits != nullptr) ++*waits;
  }
  return lines;
}

TEST(LineReaderTest, EveryLineEndEndsALineWhereverThePiecesEnd) {
  struct Row {
    std::string input;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\r\r\nb", {"a", "", "b"}},     // CR, then CR LF
      {"a\n\rb", {"a", "", "b"}},       // LF, then a lone CR
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {"2005-07-14\r", {"2005-07-14"}},
      {"\xEF\xBB\xBF" "2005-07-14\r\n1970-01-01", {"2005-07-14", "1970-01-01"}},
      {Utf16(u"2005-07-14\r\n1970-01-01\r", false), {"2005-07-14", "1970-01-01"}},
  };
  for (const Row& row : rows) {
    // As above, the empty input still runs once with a piece size of 1.
    for (std::size_t piece = 1; piece <= std::max<std::size_t>(row.input.size(), 1); ++piece) {
      for (bool streamed : {false, true}) {
        ScriptedSource source(ScriptedSource::Pieces(row.input, piece, streamed), streamed);
        int waits = 0;
        // The UTF-16 row checks that line ends are found after conversion, and the row with the
        // mark checks that the UTF-8 mark is not part of the first line.
        EXPECT_EQ(Lines(source, &waits), row.lines) << "piece " << piece << ": " << row.input;
        // A file never makes the reader wait; a pipe does at each pause.
        if (!streamed) {
          EXPECT_EQ(waits, 0);
        }
      }
    }
  }
}

TEST(LineReaderTest, ALineIsHandedOutBeforeTheReaderWaits) {
  // "a" and its CR arrive, then the input pauses: "a" must come out before
  // the reader asks to wait, and the LF after the pause belongs to it.
  ScriptedSource source({"a\r", ScriptedSource::kPause, "\nb\n"}, true);
  TextInput input(source, "UTF-8");
  LineReader reader(input);
  std::string_view line;
  // "a" must come out as soon as its CR has arrived, before the pause.
  ASSERT_EQ(reader.Next(line), LineReader::kLine);
  EXPECT_EQ(line, "a");
  // The reader reports the pause instead of blocking.
  EXPECT_EQ(reader.Next(line), LineReader::kWaiting);
  // The LF after the pause completes the CR LF of "a", so the next line is "b" and not an empty
  // line.
  ASSERT_EQ(reader.Next(line), LineReader::kLine);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(reader.Next(line), LineReader::kEnd);
}

TEST(LineReaderTest, ALineCutByAFailedConversionIsLeftOut) {
  // The second line ends in a lone surrogate, so conversion fails partway through it. The cut text
  // "2005-07-1" must not be handed out as a line.
  ScriptedSource source({Utf16(u"2005-07-14\n2005-07-1\xD800", false)}, true);  // a lone surrogate
  EXPECT_EQ(Lines(source), std::vector<std::string>{"2005-07-14"});
}

}  // namespace
}  // namespace sqlglean::io
