/*
 * Runs StrDateToSystemTime through the DLL under a chosen catcher and collects into a DateOutcome
 * either the returned value or the caught record with the failure object's message.
 */
#include "tests/windows/date_calls.h"

namespace host {
namespace {

struct DateCall {
  const DllUnderTest* dll;
  const char* text;
  std::int32_t value;
};

void CallStrDate(void* context) {
  auto* call = static_cast<DateCall*>(context);
  call->value = call->dll->StrDateToSystemTime(call->text);
}

}  // namespace

DateOutcome CallDate(const DllUnderTest& dll, const char* text, Catcher catcher) {
  DateCall call{&dll, text, 0};
  DateOutcome outcome;
  outcome.caught = CallCatchingFailure(CallStrDate, &call, catcher);
  outcome.returned = !outcome.caught.raised;
  if (outcome.returned) {
    outcome.value = call.value;
  } else {
    const FailureObjectView view = ReadFailureObject(outcome.caught);
    // The message is copied only when the failure object carries one.
    if (view.message != nullptr) outcome.message = view.message;
  }
  return outcome;
}

}  // namespace host
