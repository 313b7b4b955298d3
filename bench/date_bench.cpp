// Time stamps to seconds: sqlglean's C, checked-C and C++ interfaces on the
// stamps a log holds, beside strptime + timegm and, on the plain form, the
// fixed-format floor. Time is per stamp; the stamps cycle through a batch of
// 65,536 that stays in cache. "Date/" inlines each converter into a loop of
// its own; "DateThroughPointer/" calls the C entry point, the floor and
// strptime through a function pointer from one loop, as an outside harness
// compares them.
#include "bench/corpus/log_corpus.h"
#include "bench/date_benchmark.h"

namespace sqlglean::bench {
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
  for (const auto& [corpus, batch] : {std::pair{"mixed", &mixed}, std::pair{"plain", &plain}}) {
    RegisterDateConverterThroughPointer("StrDateToSystemTime", corpus, &batch->views,
                                        &ConvertWithStrDateToSystemTime);
    RegisterDateConverterThroughPointer("strptime_timegm", corpus, &batch->views, &ConvertWithStrptime);
  }
  RegisterDateConverterThroughPointer("fixed_format_floor", "plain", &plain.views, &ConvertWithFixedFormat);
  return true;
}

[[maybe_unused]] const bool kRegistered = RegisterAll();

}  // namespace
}  // namespace sqlglean::bench
