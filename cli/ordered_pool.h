#ifndef SIEBTIDY_CLI_ORDERED_POOL_H_
#define SIEBTIDY_CLI_ORDERED_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace siebtidy::cli {

// A fixed set of worker threads that turn inputs into outputs, handed back in
// the order the inputs came. At most `window` inputs are queued or done but
// not yet taken, so memory stays bounded however long the input is.
class OrderedPool {
 public:
  using Work = std::function<std::string(const std::string&)>;

  OrderedPool(unsigned workers, std::size_t window, Work work);
  ~OrderedPool();
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Queues an input. Blocks while the window is full, calling `ready` with
  // each output that can be taken meanwhile, oldest first.
  void Submit(std::string input, const std::function<void(std::string&)>& ready);

  // Waits for every queued input and passes the outputs to `ready` in order.
  void Drain(const std::function<void(std::string&)>& ready);

 private:
  void WorkerLoop();
  // Hands out, oldest first, the outputs that are done; with `wait`, first
  // waits for the oldest. Called with the lock held; releases it around `ready`.
  void TakeDone(std::unique_lock<std::mutex>& lock, bool wait,
                const std::function<void(std::string&)>& ready);

  Work work_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable output_ready_;
  std::deque<std::pair<std::uint64_t, std::string>> queue_;
  std::map<std::uint64_t, std::string> done_;
  std::uint64_t next_input_ = 0;
  std::uint64_t next_output_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_ORDERED_POOL_H_
