// make_corpus: writes a generated benchmark input to standard output, for the
// command-line timing and the peer comparison (big files are made at run time
// rather than kept in the repository).
//
//   make_corpus statements SIZE [single-line]        logged statements, SIZE in
//                                                    MiB, or KiB with a "k"
//   make_corpus wide COLUMNS                         one statement, COLUMNS columns
//   make_corpus stamps COUNT [plain]                 time stamps, one a line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/corpus/log_corpus.h"

namespace {

int Usage() {
  std::fputs(
      "usage: make_corpus statements SIZE[k] [single-line]   (MiB, or KiB with k)\n"
      "       make_corpus wide COLUMNS\n"
      "       make_corpus stamps COUNT [plain]\n",
      stderr);
  return 2;
}

// A positive whole number; `kilo` is set when a "k" follows it.
bool ReadCount(const char* text, std::size_t& count, bool& kilo) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  kilo = end != text && *end == 'k';
  if (kilo) ++end;
  if (end == text || *end != '\0' || value == 0) return false;
  count = static_cast<std::size_t>(value);
  return true;
}

bool Write(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sqlglean::bench;
  if (argc < 3 || argc > 4) return Usage();
  const std::string_view kind = argv[1];
  const std::string_view option = argc == 4 ? argv[3] : "";
  std::size_t count = 0;
  bool kilo = false;
  if (!ReadCount(argv[2], count, kilo) || (kilo && kind != "statements")) return Usage();

  std::string text;
  if (kind == "statements" && (option.empty() || option == "single-line")) {
    const SelectLayout layout =
        option.empty() ? SelectLayout::kMultiLine : SelectLayout::kSingleLine;
    text = LogCorpus(kilo ? count << 10 : count << 20, layout);
  } else if (kind == "wide" && option.empty()) {
    text = WideStatement(count);
  } else if (kind == "stamps" && (option.empty() || option == "plain")) {
    text = Stamps(count, option.empty() ? StampMix::kMixed : StampMix::kPlain);
  } else {
    return Usage();
  }
  if (!Write(text)) {
    std::perror("make_corpus: cannot write standard output");
    return 1;
  }
  return 0;
}
