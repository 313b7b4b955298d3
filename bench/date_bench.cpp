// Time stamps to seconds: siebtidy's C, checked-C and C++ interfaces on the
// stamps a log holds, beside strptime + timegm and, on the plain form, the
// fixed-format floor. Time is per stamp; the stamps cycle through a batch of
// 65,536 that stays in cache.
#include "bench/corpus/log_corpus.h"
#include "bench/date_benchmark.h"

namespace siebtidy::bench {
namespace {

constexpr std::size_t kBatchSize = 1 << 16;

bool RegisterAll() {
  static const StampBatch mixed = MakeStampBatch(kBatchSize, StampMix::kMixed);
  static const StampBatch plain = MakeStampBatch(kBatchSize, StampMix::kPlain);
  for (const auto& [corpus, batch] : {std::pair{"mixed", &mixed}, std::pair{"plain", &plain}}) {
    RegisterDateConverter<ConvertWithStrDateToSystemTime>("StrDateToSystemTime", corpus,
                                                          &batch->views);
    RegisterDateConverter<ConvertWithTryStrDateToSystemTime>("TryStrDateToSystemTime", corpus,
                                                             &batch->views);
    RegisterDateConverter<ConvertWithDateTextToSeconds>("DateTextToSeconds", corpus, &batch->views);
    RegisterDateConverter<ConvertWithStrptime>("strptime_timegm", corpus, &batch->views);
  }
  RegisterDateConverter<ConvertWithFixedFormat>("fixed_format_floor", "plain", &plain.views);
  return true;
}

[[maybe_unused]] const bool kRegistered = RegisterAll();

}  // namespace
}  // namespace siebtidy::bench
