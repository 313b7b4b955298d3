#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

// A nested select in the select list makes its first "FROM" the inner one;
// such statements are left as they are.
bool HasSubSelect(std::string_view text) { return Search(text, "SELECT ") != kNotFound; }

}  // namespace siebtidy::ssqlutils
