// Hash tables from cursor ids to the index of a statement, for the log
// reader's timing lines. The ids themselves stay with the statements: a
// table holds indices only, so adding and removing takes no memory of its
// own once it has grown.
#ifndef SQLGLEAN_SQLLOG_LOG_ID_TABLE_H_
#define SQLGLEAN_SQLLOG_LOG_ID_TABLE_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace sqlglean::sqllog {

// The slots alone: each call is told how to get the id of an index
// (`id_of(index)`), so the table can move with statements that move.
class IdSlots {
 public:
  static constexpr std::uint64_t kNone = UINT64_MAX;

  // The index filed under `id`, or kNone.
  template <typename IdOf>
  std::uint64_t Find(std::string_view id, const IdOf& id_of) const {
    if (slots_.empty()) return kNone;
    for (std::size_t slot = Home(id);; slot = (slot + 1) & Mask()) {
      if (slots_[slot] == kNone) return kNone;
      if (id_of(slots_[slot]) == id) return slots_[slot];
    }
  }

  // Files `index` under its id, in place of what was there.
  template <typename IdOf>
  void Put(std::uint64_t index, const IdOf& id_of) {
    if ((count_ + 1) * 2 > slots_.size()) Grow(id_of);
    const std::string_view id = id_of(index);
    std::size_t slot = Home(id);
    for (; slots_[slot] != kNone; slot = (slot + 1) & Mask()) {
      if (id_of(slots_[slot]) == id) {
        slots_[slot] = index;
        return;
      }
    }
    slots_[slot] = index;
    ++count_;
  }

  // Takes `index` out if it is what its id is filed under.
  template <typename IdOf>
  void Remove(std::uint64_t index, const IdOf& id_of) {
    if (slots_.empty()) return;
    std::size_t slot = Home(id_of(index));
    for (; slots_[slot] != index; slot = (slot + 1) & Mask()) {
      if (slots_[slot] == kNone) return;
    }
    // Linear probing: the entries after it that would no longer be found
    // move back into the gap.
    std::size_t gap = slot;
    for (std::size_t next = (gap + 1) & Mask(); slots_[next] != kNone; next = (next + 1) & Mask()) {
      const std::size_t home = Home(id_of(slots_[next]));
      if (((next - home) & Mask()) >= ((next - gap) & Mask())) {
        slots_[gap] = slots_[next];
        gap = next;
      }
    }
    slots_[gap] = kNone;
    --count_;
  }

  void Clear() {
    slots_.assign(slots_.size(), kNone);
    count_ = 0;
  }

  // Room for about `count` ids at once, for an empty table: not grown, and
  // its ids filed again, on the way.
  void Reserve(std::size_t count) {
    if (count_ != 0) return;
    std::size_t size = 64;
    while (size < 2 * count) size *= 2;
    if (size > slots_.size()) slots_.assign(size, kNone);
  }

 private:
  std::size_t Mask() const { return slots_.size() - 1; }
  std::size_t Home(std::string_view id) const { return std::hash<std::string_view>{}(id) & Mask(); }

  template <typename IdOf>
  void Grow(const IdOf& id_of) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), kNone);
    count_ = 0;
    for (std::uint64_t index : old) {
      if (index != kNone) Put(index, id_of);
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

// A table that knows where its ids are.
class IdTable {
 public:
  // `id_of(index)` gives the id of the statement at an index.
  using IdOf = std::function<std::string_view(std::uint64_t)>;
  explicit IdTable(IdOf id_of) : id_of_(std::move(id_of)) {}

  static constexpr std::uint64_t kNone = IdSlots::kNone;
  std::uint64_t Find(std::string_view id) const { return slots_.Find(id, id_of_); }
  void Put(std::uint64_t index) { slots_.Put(index, id_of_); }
  void Remove(std::uint64_t index) { slots_.Remove(index, id_of_); }
  void Clear() { slots_.Clear(); }

 private:
  IdOf id_of_;
  IdSlots slots_;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_ID_TABLE_H_
