/*
 * Runs the work on background threads and hands the outputs back strictly in input order. Each
 * input gets the next number, and SlotOf maps a number to a slot by its remainder on division by
 * the window. Three counters under one mutex track what was submitted, what a worker has taken,
 * and what has been handed back. `ready` is called only from Submit and Drain, with the lock
 * released. The destructor sets stopping_ and joins every thread.
 */
#include "cli/ordered_pool.h"

#include <system_error>
#include <utility>

namespace siebtidy::cli {

OrderedPool::OrderedPool(unsigned workers, std::size_t window, Work work)
    : work_(std::move(work)), slots_(window == 0 ? 1 : window) {
  threads_.reserve(workers);
  for (unsigned k = 0; k < workers; ++k) {
    try {
      threads_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      // threads_ may end up shorter than `workers`, or empty, in which case Submit does the work
      // itself.
      break;  // no room for another thread's stack: go on with those running
    }
  }
}

OrderedPool::~OrderedPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void OrderedPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // The predicate guards against spurious wakeups. Both Submit and the destructor notify this
    // variable.
    work_ready_.wait(lock, [this] { return stopping_ || next_queued_ < next_input_; });
    // Once stopping, a worker still takes every queued input and returns only when none is left.
    if (next_queued_ == next_input_) return;  // stopping, nothing left
    const std::uint64_t number = next_queued_++;
    TextBlock input = std::move(SlotOf(number).input);
    // The work runs without the lock, so other workers and the caller go on meanwhile.
    lock.unlock();
    std::string output;
    std::exception_ptr failure;
    try {
      output = work_(input);
    } catch (...) {
      failure = std::current_exception();
    }
    input = TextBlock();  // the input's memory goes before the output waits
    lock.lock();
    Slot& slot = SlotOf(number);
    slot.output = std::move(output);  // a move into a reserved slot: no allocation
    slot.failure = std::move(failure);
    slot.state = Slot::kDone;
    // Only the oldest output can end TakeDone's wait, so later ones do not notify.
    if (number == next_output_) output_ready_.notify_one();
  }
}

void OrderedPool::TakeDone(std::unique_lock<std::mutex>& lock, bool wait, const Ready& ready) {
  if (wait) output_ready_.wait(lock, [this] { return SlotOf(next_output_).state == Slot::kDone; });
  while (next_output_ < next_input_ && SlotOf(next_output_).state == Slot::kDone) {
    Slot& slot = SlotOf(next_output_);
    std::string output = std::move(slot.output);
    std::exception_ptr failure = std::move(slot.failure);
    slot.state = Slot::kFree;
    ++next_output_;
    lock.unlock();
    // The lock is retaken before rethrowing, so the caller's unique_lock finds it held. The slot
    // is already free and next_output_ advanced, so the pool can go on after the exception.
    if (failure) {
      lock.lock();
      std::rethrow_exception(failure);
    }
    ready(output);
    lock.lock();
  }
}

void OrderedPool::Submit(TextBlock input, const Ready& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    // No thread could start: the work is done here, in order.
    lock.unlock();
    std::string output = work_(input);
    ready(output);
    return;
  }
  while (next_input_ - next_output_ >= slots_.size()) TakeDone(lock, true, ready);
  Slot& slot = SlotOf(next_input_);
  slot.input = std::move(input);
  slot.state = Slot::kQueued;
  ++next_input_;
  work_ready_.notify_one();
  // Outputs finished meanwhile are handed out without waiting.
  TakeDone(lock, false, ready);
}

void OrderedPool::Drain(const Ready& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_output_ < next_input_) TakeDone(lock, true, ready);
}

}  // namespace siebtidy::cli
