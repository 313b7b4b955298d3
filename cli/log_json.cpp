/*
 * Builds one JSON Lines record per statement, running every text through the Utf8Converter so that
 * the output is UTF-8, with keys kept in insertion order by ordered_json.
 */
#include "cli/log_json.h"

namespace siebtidy::cli {

std::string FileNameUtf8(std::string_view name, Utf8Converter& converter) {
  // A name that is already valid UTF-8 is kept as it is; only other names go through the
  // converter.
  if (IsValidUtf8(name)) return std::string(name);
  return converter.ToUtf8(name);
}

nlohmann::ordered_json StatementJson(const LogStatement& statement, std::string_view sql,
                                     Utf8Converter& converter) {
  nlohmann::ordered_json object;
  // A statement with no file name is written with the file "-".
  object["file"] = statement.file != nullptr ? FileNameUtf8(*statement.file, converter) : std::string("-");
  object["line"] = statement.line;
  object["id"] = converter.ToUtf8(statement.id);
  object["kind"] = converter.ToUtf8(statement.kind);
  object["stamp"] = converter.ToUtf8(statement.stamp);
  object["seconds"] = statement.seconds;
  nlohmann::ordered_json binds = nlohmann::ordered_json::array();
  for (const auto& bind : statement.binds) {
    // An absent bind value becomes JSON null, so each bind keeps its position in the array.
    if (bind) {
      binds.push_back(converter.ToUtf8(*bind));
    } else {
      binds.push_back(nullptr);
    }
  }
  object["binds"] = std::move(binds);
  nlohmann::ordered_json times = nlohmann::ordered_json::object();
  for (const LogTiming& time : statement.times) {
    // Two phase names that differ only in bytes the encoding lacks share one key.
    nlohmann::ordered_json& seconds = times[converter.ToUtf8(time.phase)];
    // Repeated phases add up: two timings of one phase, of 0.5 s and 0.25 s, give that key 0.75.
    seconds = (seconds.is_number() ? seconds.get<double>() : 0.0) + Seconds(time.nanoseconds);
  }
  object["times"] = std::move(times);
  object["cost"] = Seconds(statement.cost_nanoseconds);
  object["sql"] = converter.ToUtf8(sql);
  return object;
}

void AppendStatementJson(const LogStatement& statement, std::string_view sql, Utf8Converter& converter,
                         std::string& out) {
  const nlohmann::ordered_json object = StatementJson(statement, sql, converter);
  // Every text is valid UTF-8 by now; replacing is a second line of defence.
  out += object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

}  // namespace siebtidy::cli
