/*
 * Joins the lead, the set's members one per TAB-indented line with commas between them, and the
 * tail into one string.
 */
#include "ssqlutils/ssqlutils.h"

namespace siebtidy::ssqlutils {

std::string LayOutStatement(std::string_view lead, const ColumnSet& columns,
                            std::string_view tail) {
  const std::vector<std::string_view> members = columns.Members();
  // Each member counts three bytes for CR LF TAB and one for its comma, so the reserve is one byte
  // over when there are members.
  std::size_t size = lead.size() + 4 + tail.size();
  for (std::string_view member : members) size += member.size() + 4;
  std::string result;
  result.reserve(size);
  result += lead;
  for (std::size_t k = 0; k < members.size(); ++k) {
    result += "\r\n\t";
    result += members[k];
    if (k + 1 < members.size()) result += ',';
  }
  result += "\r\n  ";
  result += tail;
  return result;
}

}  // namespace siebtidy::ssqlutils
