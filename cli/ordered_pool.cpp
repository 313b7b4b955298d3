#include "cli/ordered_pool.h"

#include <utility>

namespace siebtidy::cli {

OrderedPool::OrderedPool(unsigned workers, std::size_t window, Work work)
    : work_(std::move(work)), window_(window) {
  for (unsigned k = 0; k < workers; ++k) threads_.emplace_back([this] { WorkerLoop(); });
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
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    auto [number, input] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::string output = work_(input);
    input = std::string();  // the input's memory goes before the output waits
    lock.lock();
    done_.emplace(number, std::move(output));
    if (number == next_output_) output_ready_.notify_one();
  }
}

void OrderedPool::TakeDone(std::unique_lock<std::mutex>& lock, bool wait,
                           const std::function<void(std::string&)>& ready) {
  if (wait) output_ready_.wait(lock, [this] { return done_.count(next_output_) != 0; });
  for (auto oldest = done_.find(next_output_); oldest != done_.end();
       oldest = done_.find(next_output_)) {
    std::string output = std::move(oldest->second);
    done_.erase(oldest);
    ++next_output_;
    lock.unlock();
    ready(output);
    lock.lock();
  }
}

void OrderedPool::Submit(std::string input, const std::function<void(std::string&)>& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_input_ - next_output_ >= window_) TakeDone(lock, true, ready);
  queue_.emplace_back(next_input_++, std::move(input));
  work_ready_.notify_one();
  TakeDone(lock, false, ready);
}

void OrderedPool::Drain(const std::function<void(std::string&)>& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_output_ < next_input_) TakeDone(lock, true, ready);
}

}  // namespace siebtidy::cli
