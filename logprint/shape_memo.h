// What is worked out from a tidied text (its fingerprint, its first table),
// kept for the statements after it that are tidied to the same text: the
// server writes its statements with bind variables, so most of a log's
// statements tidy to a text seen before, and hashing a text costs a tenth of
// reading its shape. For one thread.
#ifndef SQLGLEAN_LOGPRINT_SHAPE_MEMO_H_
#define SQLGLEAN_LOGPRINT_SHAPE_MEMO_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sqllog/text_hash.h"

namespace sqlglean::logprint {

struct Shape {
  std::string fingerprint;  // where asked for
  std::string table;        // where asked for
};

class ShapeMemo {
 public:
  // The texts kept hold at most `key_bytes`: texts that never repeat cost no
  // more than that.
  explicit ShapeMemo(std::size_t key_bytes = kDefaultKeyBytes) : key_bytes_(key_bytes), room_(key_bytes) {}

  // What was kept for `text`, or null.
  const Shape* Find(std::string_view text) const {
    const auto found = kept_.find(text);
    return found == kept_.end() ? nullptr : &found->second;
  }

  // Kept for `text`. When the texts kept would pass their room, the memo
  // starts again: those in use now come back at once.
  void Keep(std::string_view text, const Shape& shape) {
    if (text.size() > key_bytes_) return;
    if (text.size() > room_) Clear();
    room_ -= text.size();
    kept_.emplace(std::string(text), shape);
  }

  void Clear() {
    kept_ = {};
    room_ = key_bytes_;
  }

  std::size_t size() const { return kept_.size(); }

  static constexpr std::size_t kDefaultKeyBytes = std::size_t{512} << 10;

 private:
  std::unordered_map<std::string, Shape, sqllog::TextHash, std::equal_to<>> kept_;
  std::size_t key_bytes_;
  std::size_t room_;
};

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_SHAPE_MEMO_H_
