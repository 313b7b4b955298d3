#ifndef SQLGLEAN_IO_ORDERED_POOL_H_
#define SQLGLEAN_IO_ORDERED_POOL_H_

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/text_block.h"
#include "io/worker_threads.h"

namespace sqlglean::io {

// A fixed set of workers that turn inputs into outputs, handed back in the
// order the inputs came. Its workers are threads borrowed from the run's
// WorkerThreads, or from threads of its own when it is given none. At most
// `window` inputs are queued or done but not yet taken, so memory stays
// bounded however long the input is.
//
// Nothing here ends the program: the slots for the window are reserved up
// front, so a worker never allocates to hand back its output; an exception
// thrown by the work is rethrown to the caller when that output's turn
// comes; and when threads cannot be started (a low address-space limit) the
// pool runs with those that started, or none, doing the work in Submit.
//
// An input is a run of text (OrderedPool), or what tells a worker where to
// read its text itself (a part of a file: see file_parts.h), or a block of
// a log; an output is text, or whatever the caller's work makes of it.
//
// Two ways to use it, not to be mixed on one pool: Submit and Drain from one
// thread, which takes the outputs through `ready` while it submits; or Put
// from one thread and Next from another (a reader feeding the workers while
// the caller takes the outputs), with Close when nothing more will come.
template <typename Input, typename Output = std::string>
class OrderedPoolOf {
 public:
  // The work may take the input's memory (to give it back for reuse);
  // whatever it leaves there is freed before the output waits its turn.
  using Work = std::function<Output(Input& input)>;
  using Ready = std::function<void(Output&)>;

  // `threads` (may be null) outlives the pool.
  OrderedPoolOf(unsigned workers, std::size_t window, Work work, WorkerThreads* threads = nullptr);
  ~OrderedPoolOf();
  OrderedPoolOf(const OrderedPoolOf&) = delete;
  OrderedPoolOf& operator=(const OrderedPoolOf&) = delete;

  // The threads that did start.
  unsigned workers() const { return loan_.threads(); }

  // Queues an input. Blocks while the window is full, calling `ready` with
  // each output that can be taken meanwhile, oldest first.
  void Submit(Input input, const Ready& ready);

  // Waits for every queued input and passes the outputs to `ready` in order.
  void Drain(const Ready& ready);

  // Queues an input; blocks while the window is full, until Next takes an
  // output.
  void Put(Input input);
  // No more inputs will be put.
  void Close();
  // The oldest output, waiting for it; nothing once closed and every output
  // taken. An input whose work threw rethrows here, in its turn.
  std::optional<Output> Next();

 private:
  struct Slot {
    enum State { kFree, kQueued, kDone } state = kFree;
    Input input;    // while queued
    Output output;  // once done
    std::exception_ptr failure;
  };

  void WorkerLoop();
  // Runs the work on an input and stores the output in its slot (with the
  // lock released while it works). Called with the lock held.
  void RunWork(std::unique_lock<std::mutex>& lock, std::uint64_t number, Input& input);
  // Hands out, oldest first, the outputs that are done; with `wait`, first
  // waits for the oldest. Called with the lock held; releases it around `ready`.
  void TakeDone(std::unique_lock<std::mutex>& lock, bool wait, const Ready& ready);
  Slot& SlotOf(std::uint64_t number) { return slots_[number % slots_.size()]; }

  std::unique_ptr<WorkerThreads> own_threads_;  // where none were given; ends last
  Work work_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable output_ready_;
  std::condition_variable space_ready_;  // Put's: an output was taken
  std::vector<Slot> slots_;  // one per input in the window
  std::uint64_t next_input_ = 0;   // the number the next submitted input gets
  std::uint64_t next_queued_ = 0;  // the oldest input no worker has taken
  std::uint64_t next_output_ = 0;  // the oldest output not yet handed back
  bool stopping_ = false;
  bool closed_ = false;
  WorkerThreads::Loan loan_;  // the workers, running WorkerLoop
};

using OrderedPool = OrderedPoolOf<TextBlock>;

// How many workers a command runs: `jobs` when the user chose (not 0), else
// one per core less the `busy` cores that other threads of the run keep
// working (the reader of a pipe, the thread that joins and writes in
// order), and at least one.
inline unsigned DefaultWorkers(unsigned jobs, unsigned busy) {
  if (jobs != 0) return jobs;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return cores > busy ? cores - busy : 1u;
}


template <typename Input, typename Output>
OrderedPoolOf<Input, Output>::OrderedPoolOf(unsigned workers, std::size_t window, Work work,
                                            WorkerThreads* threads)
    : work_(std::move(work)), slots_(window == 0 ? 1 : window) {
  if (workers == 0) return;
  if (threads == nullptr) {
    own_threads_ = std::make_unique<WorkerThreads>();
    threads = own_threads_.get();
  }
  // Where fewer threads can start (no room for their stacks), the pool goes
  // on with those it has.
  loan_ = threads->Lend(workers, [this] { WorkerLoop(); });
}

template <typename Input, typename Output>
OrderedPoolOf<Input, Output>::~OrderedPoolOf() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  loan_.Wait();
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_ready_.wait(lock, [this] { return stopping_ || next_queued_ < next_input_; });
    if (next_queued_ == next_input_) return;  // stopping, nothing left
    const std::uint64_t number = next_queued_++;
    Input input = std::move(SlotOf(number).input);
    RunWork(lock, number, input);
  }
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::RunWork(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                                         Input& input) {
  lock.unlock();
  Output output{};
  std::exception_ptr failure;
  try {
    output = work_(input);
  } catch (...) {
    failure = std::current_exception();
  }
  input = Input();  // the input's memory goes before the output waits
  lock.lock();
  Slot& slot = SlotOf(number);
  slot.output = std::move(output);  // a move into a reserved slot: no allocation
  slot.failure = std::move(failure);
  slot.state = Slot::kDone;
  if (number == next_output_) output_ready_.notify_all();
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::TakeDone(std::unique_lock<std::mutex>& lock, bool wait, const Ready& ready) {
  if (wait) output_ready_.wait(lock, [this] { return SlotOf(next_output_).state == Slot::kDone; });
  while (next_output_ < next_input_ && SlotOf(next_output_).state == Slot::kDone) {
    Slot& slot = SlotOf(next_output_);
    Output output = std::move(slot.output);
    std::exception_ptr failure = std::move(slot.failure);
    slot.state = Slot::kFree;
    ++next_output_;
    lock.unlock();
    if (failure) {
      lock.lock();
      std::rethrow_exception(failure);
    }
    ready(output);
    lock.lock();
  }
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::Submit(Input input, const Ready& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (workers() == 0) {
    // No thread could start: the work is done here, in order.
    lock.unlock();
    Output output = work_(input);
    ready(output);
    return;
  }
  while (next_input_ - next_output_ >= slots_.size()) TakeDone(lock, true, ready);
  Slot& slot = SlotOf(next_input_);
  slot.input = std::move(input);
  slot.state = Slot::kQueued;
  ++next_input_;
  work_ready_.notify_one();
  TakeDone(lock, false, ready);
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::Drain(const Ready& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_output_ < next_input_) TakeDone(lock, true, ready);
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::Put(Input input) {
  std::unique_lock<std::mutex> lock(mutex_);
  space_ready_.wait(lock, [this] { return next_input_ - next_output_ < slots_.size(); });
  const std::uint64_t number = next_input_++;
  if (workers() == 0) {
    // No thread could start: the work is done here, and Next hands it out.
    RunWork(lock, number, input);
    return;
  }
  Slot& slot = SlotOf(number);
  slot.input = std::move(input);
  slot.state = Slot::kQueued;
  work_ready_.notify_one();
}

template <typename Input, typename Output>
void OrderedPoolOf<Input, Output>::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  output_ready_.notify_all();
}

template <typename Input, typename Output>
std::optional<Output> OrderedPoolOf<Input, Output>::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  output_ready_.wait(lock, [this] {
    return next_output_ < next_input_ ? SlotOf(next_output_).state == Slot::kDone : closed_;
  });
  if (next_output_ == next_input_) return std::nullopt;
  Slot& slot = SlotOf(next_output_);
  std::optional<Output> output(std::move(slot.output));
  std::exception_ptr failure = std::move(slot.failure);
  slot.state = Slot::kFree;
  ++next_output_;
  space_ready_.notify_one();
  if (failure) std::rethrow_exception(failure);
  return output;
}

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_ORDERED_POOL_H_
