// The POSIX column collation under named locales: ICU locale ids go straight
// to LocaleCollation, so the tests do not depend on the locales a machine has
// installed, nor on the process's environment.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ascii_keys_posix.h"
#include "platform/collation.h"
#include "platform/column_keys_posix.h"
#include "platform/icu_keys_posix.h"
#include "platform/key_sort_posix.h"
#include "platform/locale_collation_posix.h"
#include "platform/user_locale_posix.h"

namespace sqlglean::platform {
namespace {

// One collation per locale id for the whole program, as the library keeps
// one for the user's locale.
const LocaleCollation& CollationOf(const std::string& icu_id, const std::string& codeset = "UTF-8") {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<LocaleCollation>> made;
  auto& collation = made[{icu_id, codeset}];
  if (collation == nullptr) collation = std::make_unique<LocaleCollation>(CollationLocale{icu_id, codeset});
  return *collation;
}

int CompareIn(const LocaleCollation& collation, std::span<const std::string_view> batch,
              std::size_t i, std::size_t j) {
  return KeyColumns(batch, collation).Compare(i, j);
}

int ComparePair(const LocaleCollation& collation, std::string_view a, std::string_view b) {
  const std::string_view pair[] = {a, b};
  return CompareIn(collation, pair, 0, 1);
}

struct LocaleRow {
  const char* name;    // test name
  const char* icu_id;  // "" for the root collation
  bool ascii_fast_path;
};

void PrintTo(const LocaleRow& row, std::ostream* os) { *os << row.name; }

const LocaleRow kLocales[] = {
    {"root", "", true},     {"en_US", "en_US", true},  {"de_DE", "de_DE", true},
    {"da_DK", "da_DK", false}, {"tr_TR", "tr_TR", false}, {"cs_CZ", "cs_CZ", false},
    {"lt_LT", "lt_LT", false}, {"sv_SE", "sv_SE", true},
};

class LocaleTableTest : public testing::TestWithParam<LocaleRow> {
 protected:
  const LocaleCollation& Collation() const { return CollationOf(GetParam().icu_id); }
};

// Only locales that tailor ASCII (a letter, or a contraction of letters) lose
// the fast path; the others keep it, tailored letters beyond ASCII or not.
TEST_P(LocaleTableTest, FastPathOnlyWhereAsciiKeepsItsPlace) {
  EXPECT_EQ(Collation().AsciiFastPath(), GetParam().ascii_fast_path);
}

// Texts whose order or sameness some locale changes, and texts around them.
const char* const kPool[] = {
    "T1.AAB", "T1.Z",  "T1.ID",  "t1.id", "T1.CHA", "T1.HZ", "T1.YA", "T1.IZ", "t1.ch",
    "T1.CH",  "T1.NAME", "t1.name", "co-op", "coop", "CO'OP", "A",   "a",     "Z9",
    "z9 ",    "T1.X-1", "T1.X1",
    "\xC3\xA9", "\xC3\x89", "T1.\xC3\x84GE", "T1.\xC4\xB1" "D", "T1.\xC4\xB0" "D", "\xFF"};

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The order and sameness of two columns do not depend on the batch they come
// in: alone, among ASCII columns only, or among all the pool (which takes
// the ICU keys), in any position.
TEST_P(LocaleTableTest, PairComparesAloneAsInAnyBatch) {
  const LocaleCollation& collation = Collation();
  std::vector<std::string_view> all(std::begin(kPool), std::end(kPool));
  std::vector<std::string_view> ascii;
  std::vector<std::size_t> ascii_index(all.size(), 0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!IsAscii(all[i])) continue;
    ascii_index[i] = ascii.size();
    ascii.push_back(all[i]);
  }
  std::vector<std::string_view> reversed(all.rbegin(), all.rend());
  const ColumnKeys all_keys = KeyColumns(all, collation);
  const ColumnKeys ascii_keys = KeyColumns(ascii, collation);
  const ColumnKeys reversed_keys = KeyColumns(reversed, collation);
  const std::size_t n = all.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const int alone = ComparePair(collation, all[i], all[j]);
      SCOPED_TRACE(testing::PrintToString(all[i]) + " / " + testing::PrintToString(all[j]));
      EXPECT_EQ(all_keys.Compare(i, j), alone);
      EXPECT_EQ(reversed_keys.Compare(n - 1 - i, n - 1 - j), alone);
      if (IsAscii(all[i]) && IsAscii(all[j])) {
        EXPECT_EQ(ascii_keys.Compare(ascii_index[i], ascii_index[j]), alone);
      }
    }
  }
}

// Script reordering moves ASCII only when it names the groups ahead of the
// scripts (here digits after Latin); Cyrillic or Latin named first leave
// ASCII where it was.
TEST(LocaleCollationTest, ReorderingTheGroupsBeforeTheScriptsTakesTheCollator) {
  EXPECT_FALSE(CollationOf("en@colReorder=latn-digit").AsciiFastPath());
  EXPECT_TRUE(CollationOf("ru").AsciiFastPath());
  EXPECT_TRUE(CollationOf("ja").AsciiFastPath());
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTableTest, testing::ValuesIn(kLocales),
                         [](const testing::TestParamInfo<LocaleRow>& info) { return info.param.name; });

// What each locale makes of the pairs that tell the locales apart, alone and
// beside a column beyond ASCII.
TEST(LocaleOrderTest, EachLocaleOrdersItsOwnWay) {
  struct Row {
    const char* icu_id;
    const char* a;
    const char* b;
    int expected;
  };
  const Row rows[] = {
      // Root order, and locales that keep it for ASCII.
      {"", "T1.AAB", "T1.Z", -1},
      {"", "T1.ID", "t1.id", 0},
      {"", "T1.CHA", "T1.HZ", -1},
      {"", "T1.YA", "T1.IZ", 1},
      {"", "T1.\xC4\xB1" "D", "T1.ID", 1},  // dotless i is another letter
      {"en_US", "T1.AAB", "T1.Z", -1},
      {"en_US", "T1.ID", "t1.id", 0},
      {"de_DE", "T1.CHA", "T1.HZ", -1},
      {"de_DE", "T1.\xC3\x84", "T1.B", -1},  // A with diaeresis with the A
      {"sv_SE", "T1.YA", "T1.IZ", 1},
      {"sv_SE", "T1.\xC3\x84", "T1.Z", 1},  // ... but after Z in Swedish
      // Danish: AA is the letter after Z.
      {"da_DK", "T1.AAB", "T1.Z", 1},
      {"da_DK", "T1.AAB", "T1.AB", 1},
      {"da_DK", "T1.ID", "t1.id", 0},
      // Turkish: I is the capital of dotless i, and dotted capital I of i.
      {"tr_TR", "T1.ID", "t1.id", -1},
      {"tr_TR", "T1.ID", "t1.\xC4\xB1" "d", 0},
      {"tr_TR", "T1.\xC4\xB0" "D", "t1.id", 0},
      {"tr_TR", "T1.AAB", "T1.Z", -1},
      // Czech: CH is the letter after H.
      {"cs_CZ", "T1.CHA", "T1.HZ", 1},
      {"cs_CZ", "T1.CHA", "T1.CZ", 1},
      {"cs_CZ", "T1.CH", "t1.ch", 0},
      // Lithuanian: Y sorts with I.
      {"lt_LT", "T1.YA", "T1.IZ", -1},
      {"lt_LT", "T1.YA", "t1.ya", 0},
  };
  for (const Row& row : rows) {
    const LocaleCollation& collation = CollationOf(row.icu_id);
    SCOPED_TRACE(std::string(row.icu_id) + ": " + row.a + " / " + row.b);
    EXPECT_EQ(ComparePair(collation, row.a, row.b), row.expected);
    EXPECT_EQ(ComparePair(collation, row.b, row.a), -row.expected);
    const std::string_view mixed[] = {row.a, "\xC3\xA9", row.b};
    EXPECT_EQ(CompareIn(collation, mixed, 0, 2), row.expected);
  }
}

// ASCII texts: every one- and two-character text of letters, digits and
// symbols, and longer random ones.
std::vector<std::string> AsciiCorpus() {
  std::vector<std::string> corpus;
  const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ09 -'_.,()#$+<=>~@\t\x01\x7f";
  for (char a : alphabet) {
    corpus.emplace_back(1, a);
    for (char b : alphabet) corpus.push_back(std::string{a, b});
  }
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(3, 7);
  for (int k = 0; k < 2000; ++k) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    corpus.push_back(text);
  }
  return corpus;
}

std::u16string RulesOf(const std::string& icu_id) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(icu_id.c_str(), &status);
  int32_t length = 0;
  const UChar* rules = U_SUCCESS(status) ? ucol_getRules(collator, &length) : nullptr;
  std::u16string text(reinterpret_cast<const char16_t*>(rules), static_cast<std::size_t>(length));
  ucol_close(collator);
  return text;
}

// Wherever the fast path is taken, it orders ASCII exactly as the locale's
// collator does: checked for every collation ICU has, so that a locale that
// tailors ASCII in a way the decision misses would show up here.
TEST(AsciiFastPathTest, AgreesWithTheCollatorUnderEveryLocaleThatTakesIt) {
  const std::vector<std::string> corpus = AsciiCorpus();
  const std::vector<std::string_view> texts(corpus.begin(), corpus.end());
  ColumnKeys ascii;
  ASSERT_TRUE(BuildAsciiKeys(texts, ascii));
  const std::vector<std::size_t> ascii_order = StableOrderOfKeys(ascii);
  int fast = 0;
  std::set<std::u16string> rules_seen;  // locales of one tailoring are tried once
  for (int32_t k = -1; k < ucol_countAvailable(); ++k) {
    const std::string icu_id = k < 0 ? "" : ucol_getAvailable(k);
    const LocaleCollation collation(CollationLocale{icu_id, "UTF-8"});
    if (!collation.AsciiFastPath()) continue;
    ++fast;
    if (!rules_seen.insert(RulesOf(icu_id)).second) continue;
    ColumnKeys icu;
    BuildIcuKeys(texts, collation, icu);
    // Two orderings of one set agree when their sorted sequences are the
    // same and the same neighbours tie.
    const std::vector<std::size_t> icu_order = StableOrderOfKeys(icu);
    for (std::size_t n = 0; n < icu_order.size(); ++n) {
      ASSERT_EQ(corpus[icu_order[n]], corpus[ascii_order[n]]) << "locale " << icu_id << ", place " << n;
      if (n == 0) continue;
      ASSERT_EQ(icu.Compare(icu_order[n - 1], icu_order[n]),
                ascii.Compare(ascii_order[n - 1], ascii_order[n]))
          << "locale " << icu_id << ": " << testing::PrintToString(corpus[icu_order[n - 1]])
          << " / " << testing::PrintToString(corpus[icu_order[n]]);
    }
  }
  EXPECT_GT(fast, 50);  // most locales keep the fast path
}

// Bytes of a legacy codeset decode to the characters their UTF-8 twin holds:
// the keys are the same byte for byte. A byte that does not decode stands
// for itself: its twin is the private-use character U+F700 + byte.
TEST(TextDecodingTest, LegacyCodesetsReadAsTheirUtf8Twins) {
  struct Row {
    const char* codeset;
    const char* text;
    const char* utf8_twin;
  };
  const Row rows[] = {
      {"ISO-8859-1", "T1.CAF\xC9", "T1.CAF\xC3\x89"},
      {"iso88591", "caf\xE9-au-lait", "caf\xC3\xA9-au-lait"},  // glibc's spelling
      {"ISO-8859-15", "\xA4 T1.X", "\xE2\x82\xAC T1.X"},        // the euro sign
      {"KOI8-R", "\xC1\xC2\xD7", "\xD0\xB0\xD0\xB1\xD0\xB2"},   // Cyrillic a, be, ve
      {"Shift_JIS", "T1.\x83\x41", "T1.\xE3\x82\xA2"},          // trail byte 'A'
      {"BIG5", "\xA4\x40-X", "\xE4\xB8\x80-X"},                  // trail byte '@'
      {"Shift_JIS", "\x83 A", "\xEF\x9E\x83 A"},                // a lead byte alone
      {"EUC-JP", "\xA4", "\xEF\x9E\xA4"},                       // cut short
      {"ANSI_X3.4-1968", "T1.\xE9", "T1.\xEF\x9F\xA9"},         // ASCII: nothing decodes
      {"no-such-codeset", "\xE9", "\xEF\x9F\xA9"},
      {"", "\xE9", "\xEF\x9F\xA9"},
      {"UTF-8", "\xC3(", "\xEF\x9F\x83("},                      // not UTF-8
      {"utf8", "\xE2\x82", "\xEF\x9F\xA2\xEF\x9E\x82"},
      {"UTF-8", "\xED\xA0\x80", "\xEF\x9F\xAD\xEF\x9E\xA0\xEF\x9E\x80"},  // a surrogate
  };
  const LocaleCollation& utf8 = CollationOf("de_DE", "UTF-8");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.codeset) + ": " + testing::PrintToString(std::string(row.text)));
    const std::string_view text[] = {row.text};
    const std::string_view twin[] = {row.utf8_twin};
    EXPECT_EQ(KeyColumns(text, CollationOf("de_DE", row.codeset)).bytes,
              KeyColumns(twin, utf8).bytes);
  }
}

TEST(TextDecodingTest, Latin1LettersSortAmongTheirBaseLetters) {
  const LocaleCollation& latin1 = CollationOf("de_DE", "ISO-8859-1");
  const std::string_view columns[] = {"f", "\xE9", "z", "e", "\xC9", "\xE8"};
  const ColumnKeys keys = KeyColumns(columns, latin1);
  std::vector<std::string_view> sorted;
  for (std::size_t i : StableOrderOfKeys(keys)) sorted.push_back(columns[i]);
  const std::vector<std::string_view> expected = {"e", "\xE9", "\xC9", "\xE8", "f", "z"};
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(keys.Compare(1, 4), 0);  // e-acute in both cases: one column
}

TEST(UserLocaleTest, PosixNamesGiveIcuIdAndCodeset) {
  struct Row {
    const char* posix_name;
    const char* icu_id;
    const char* codeset;
  };
  const Row rows[] = {
      {"de_DE.ISO-8859-1@euro", "de_DE", "ISO-8859-1"},
      {"tr_TR.UTF-8", "tr_TR", "UTF-8"},
      {"sr_RS.UTF-8@latin", "sr_RS", "UTF-8"},
      {"ru_RU.koi8r", "ru_RU", "koi8r"},
      {"C.UTF-8", "", "UTF-8"},
      {"C", "", ""},
      {"POSIX", "", ""},
      {"xx_NOWHERE", "xx_NOWHERE", ""},  // not installed: no codeset known
  };
  for (const Row& row : rows) {
    const CollationLocale locale = CollationLocaleNamed(row.posix_name);
    EXPECT_EQ(locale.icu_id, row.icu_id) << row.posix_name;
    EXPECT_EQ(locale.codeset, row.codeset) << row.posix_name;
  }
}

// Sets environment variables for one scope; `nullopt` unsets.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<const char*>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      if (value.has_value()) {
        setenv(name, *value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value.has_value()) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(UserLocaleTest, FirstSetVariableOfLcAllLcCollateLang) {
  struct Row {
    std::optional<const char*> lc_all, lc_collate, lang;
    const char* icu_id;
  };
  const Row rows[] = {
      {"tr_TR.UTF-8", "da_DK.UTF-8", "cs_CZ.UTF-8", "tr_TR"},
      {"", "da_DK.UTF-8", "cs_CZ.UTF-8", "da_DK"},  // empty counts as unset
      {std::nullopt, std::nullopt, "cs_CZ.UTF-8", "cs_CZ"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    const ScopedEnvironment environment(
        {{"LC_ALL", row.lc_all}, {"LC_COLLATE", row.lc_collate}, {"LANG", row.lang}});
    EXPECT_EQ(UserCollationLocale().icu_id, row.icu_id);
  }
}

// End to end: the user's locale, read once in a fresh process, decides an
// ASCII batch as it decides a batch beyond ASCII.
bool DanishAaAfterZ() {
  setenv("LC_ALL", "", 1);
  setenv("LC_COLLATE", "da_DK.UTF-8", 1);
  const std::string_view ascii[] = {"T1.AAB", "T1.Z"};
  const std::string_view mixed[] = {"T1.AAB", "T1.Z", "\xC3\xA9"};
  return ColumnOrder(ascii).Compare(0, 1) > 0 && ColumnOrder(mixed).Compare(0, 1) > 0;
}

TEST(UserLocaleTest, ColumnOrderFollowsTheEnvironmentsLocale) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(DanishAaAfterZ() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The collator is built by whichever thread needs it first; threads that
// arrive meanwhile wait for it and key alike.
TEST(LocaleCollationThreadTest, FirstUseFromManyThreadsAtOnce) {
  const LocaleCollation collation(CollationLocale{"tr_TR", "UTF-8"});
  const std::string_view columns[] = {"T1.ID", "t1.\xC4\xB1" "d", "T1.Z", "\xC3\xA9"};
  std::vector<std::string> keys(8);
  std::vector<std::thread> threads;
  for (std::string& key : keys) {
    threads.emplace_back([&collation, &columns, &key] { key = KeyColumns(columns, collation).bytes; });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& key : keys) EXPECT_EQ(key, keys.front());
}

}  // namespace
}  // namespace sqlglean::platform
