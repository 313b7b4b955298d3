#ifndef SIEBTIDY_CLI_ORDERED_POOL_H_
#define SIEBTIDY_CLI_ORDERED_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/text_block.h"

namespace siebtidy::cli {

// A fixed set of worker threads that turn inputs into outputs, handed back in
// the order the inputs came. At most `window` inputs are queued or done but
// not yet taken, so memory stays bounded however long the input is.
//
// Nothing here ends the program: the slots for the window are reserved up
// front, so a worker never allocates to hand back its output; an exception
// thrown by the work is rethrown to the caller when that output's turn
// comes; and when threads cannot be started (a low address-space limit) the
// pool runs with those that started, or none, doing the work in Submit.
class OrderedPool {
 public:
  // The work may take the input's memory (to give it back for reuse);
  // whatever it leaves there is freed before the output waits its turn.
  using Work = std::function<std::string(TextBlock& input)>;
  using Ready = std::function<void(std::string&)>;

  OrderedPool(unsigned workers, std::size_t window, Work work);
  ~OrderedPool();
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The threads that did start.
  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  // Queues an input. Blocks while the window is full, calling `ready` with
  // each output that can be taken meanwhile, oldest first.
  void Submit(TextBlock input, const Ready& ready);

  // Waits for every queued input and passes the outputs to `ready` in order.
  void Drain(const Ready& ready);

 private:
  struct Slot {
    enum State { kFree, kQueued, kDone } state = kFree;
    TextBlock input;     // while queued
    std::string output;  // once done
    std::exception_ptr failure;
  };

  void WorkerLoop();
  // Hands out, oldest first, the outputs that are done; with `wait`, first
  // waits for the oldest. Called with the lock held; releases it around `ready`.
  void TakeDone(std::unique_lock<std::mutex>& lock, bool wait, const Ready& ready);
  Slot& SlotOf(std::uint64_t number) { return slots_[number % slots_.size()]; }

  Work work_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable output_ready_;
  std::vector<Slot> slots_;  // one per input in the window
  std::uint64_t next_input_ = 0;   // the number the next submitted input gets
  std::uint64_t next_queued_ = 0;  // the oldest input no worker has taken
  std::uint64_t next_output_ = 0;  // the oldest output not yet handed back
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_ORDERED_POOL_H_
