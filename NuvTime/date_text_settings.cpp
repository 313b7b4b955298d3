// The module's date-format settings. The texts are literals, so the record
// needs no heap and nothing to release at unloading.

#include "NuvTime/NuvTime.h"

namespace siebtidy::NuvTime {
namespace {

constexpr DateTextSettings kInitialSettings{"AM", "PM", ':', '/', "mm/dd/yy", '.'};

// Written only by the start-up (and tests) before any scan; read-only after.
DateTextSettings settings = kInitialSettings;

}  // namespace

const DateTextSettings& Settings() noexcept { return settings; }

void ApplyStartupSettings() noexcept {
  settings.ShortDateFmt = "YYYY-MM-DD";
  settings.DateSep = '-';
}

void RestoreInitialSettingsForTesting() noexcept { settings = kInitialSettings; }

}  // namespace siebtidy::NuvTime
