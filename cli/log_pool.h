// Worker threads that turn batches into results handed back in the order the
// batches came, with a bounded number in flight. The same scheme as
// OrderedPool, for values other than strings.
#ifndef SQLGLEAN_CLI_LOG_POOL_H_
#define SQLGLEAN_CLI_LOG_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sqlglean::cli {

template <typename In, typename Out>
class OrderedWorkers {
 public:
  using Work = std::function<Out(In&)>;
  using Ready = std::function<void(Out&)>;

  // At most `window` batches are queued, being worked on, or done but not
  // yet taken. `work` runs on the workers and must not throw.
  OrderedWorkers(unsigned workers, std::size_t window, Work work) : work_(std::move(work)), window_(window) {
    for (unsigned k = 0; k < workers; ++k) threads_.emplace_back([this] { WorkerLoop(); });
  }

  ~OrderedWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Queues a batch. Blocks while the window is full, calling `ready` with each
  // result that can be taken meanwhile, oldest first, on this thread.
  void Submit(In input, const Ready& ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_input_ - next_output_ >= window_) TakeDone(lock, true, ready);
    queue_.emplace_back(next_input_++, std::move(input));
    work_ready_.notify_one();
    TakeDone(lock, false, ready);
  }

  // Waits for every queued batch and passes the results to `ready` in order.
  void Drain(const Ready& ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_output_ < next_input_) TakeDone(lock, true, ready);
  }

  // The other way to use it, with one thread putting batches in and another
  // taking the results out. Put blocks while the window is full.
  void Put(In input) {
    std::unique_lock<std::mutex> lock(mutex_);
    space_ready_.wait(lock, [this] { return next_input_ - next_output_ < window_; });
    queue_.emplace_back(next_input_++, std::move(input));
    work_ready_.notify_one();
  }

  // No more batches will be put in.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    output_ready_.notify_all();
  }

  // The oldest result, waiting for it; nothing once closed and all taken.
  std::optional<Out> Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    output_ready_.wait(lock, [this] { return done_.count(next_output_) != 0 || (closed_ && next_output_ == next_input_); });
    const auto oldest = done_.find(next_output_);
    if (oldest == done_.end()) return std::nullopt;
    std::optional<Out> output(std::move(oldest->second));
    done_.erase(oldest);
    ++next_output_;
    space_ready_.notify_one();
    return output;
  }

 private:
  void WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left
      auto [number, input] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Out output = work_(input);
      input = In();  // the input's memory goes before the result waits
      lock.lock();
      done_.emplace(number, std::move(output));
      if (number == next_output_) output_ready_.notify_one();
    }
  }

  void TakeDone(std::unique_lock<std::mutex>& lock, bool wait, const Ready& ready) {
    if (wait) output_ready_.wait(lock, [this] { return done_.count(next_output_) != 0; });
    for (auto oldest = done_.find(next_output_); oldest != done_.end(); oldest = done_.find(next_output_)) {
      Out output = std::move(oldest->second);
      done_.erase(oldest);
      ++next_output_;
      lock.unlock();
      ready(output);
      lock.lock();
    }
  }

  Work work_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable output_ready_;
  std::condition_variable space_ready_;
  std::deque<std::pair<std::uint64_t, In>> queue_;
  std::map<std::uint64_t, Out> done_;
  std::uint64_t next_input_ = 0;
  std::uint64_t next_output_ = 0;
  bool stopping_ = false;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_POOL_H_
