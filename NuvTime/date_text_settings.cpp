// The module's date-format settings. The texts are literals, so the record
// needs no heap and nothing to release at unloading.

#include "NuvTime/NuvTime.h"

namespace sqlglean::NuvTime {
namespace {

constexpr DateTextSettings kInitialSettings{"AM", "PM", ':', '/', "mm/dd/yy", '.'};

// Written only by the start-up (and tests) before any scan; read-only after.
DateTextSettings settings = kInitialSettings;
bool fixed_forms_apply = false;

// Derived once when the settings change, not at every conversion.
void NoteSettingsChanged() {
  fixed_forms_apply = settings.DateSep == '-' && settings.TimeSep == ':' && settings.MsecSep == '.' &&
                      DateOrderOf(settings.ShortDateFmt) == DateOrder::YearMonthDay;
}

}  // namespace

const DateTextSettings& Settings() noexcept { return settings; }

bool FixedFormsApply() noexcept { return fixed_forms_apply; }

void ApplyStartupSettings() noexcept {
  settings.ShortDateFmt = "YYYY-MM-DD";
  settings.DateSep = '-';
  NoteSettingsChanged();
}

void RestoreInitialSettingsForTesting() noexcept {
  settings = kInitialSettings;
  NoteSettingsChanged();
}

}  // namespace sqlglean::NuvTime
