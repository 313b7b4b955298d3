#include "io/worker_threads.h"

#include <new>
#include <system_error>
#include <utility>

namespace sqlglean::io {

WorkerThreads::Loan& WorkerThreads::Loan::operator=(Loan&& other) noexcept {
  if (this != &other) {
    Wait();
    state_ = std::move(other.state_);
    threads_ = std::exchange(other.threads_, 0u);
  }
  return *this;
}

void WorkerThreads::Loan::Wait() {
  if (!state_) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->ended.wait(lock, [this] { return state_->running == 0; });
}

WorkerThreads::~WorkerThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) worker->lent.notify_one();
  }
  for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

WorkerThreads::Loan WorkerThreads::Lend(unsigned count, const std::function<void()>& loop) {
  Loan loan;
  try {
    loan.state_ = std::make_shared<Loan::State>();
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t next = 0;  // idle threads are looked for from the first on
    for (unsigned k = 0; k < count; ++k) {
      std::function<void()> task = loop;
      while (next < workers_.size() && workers_[next]->busy) ++next;
      if (next == workers_.size()) {
        // Room first, so that nothing fails once the thread is started.
        workers_.reserve(workers_.size() + 1);
        auto worker = std::make_unique<Worker>();
        Worker& started = *worker;
        worker->thread = std::thread([this, &started] { ThreadLoop(started); });
        workers_.push_back(std::move(worker));
      }
      Worker& worker = *workers_[next];
      {
        std::lock_guard<std::mutex> loan_lock(loan.state_->mutex);
        ++loan.state_->running;
      }
      worker.busy = true;
      worker.loop = std::move(task);
      worker.loan = loan.state_;
      worker.lent.notify_one();
      ++loan.threads_;
    }
  } catch (const std::system_error&) {
    // No room for another thread's stack: the loan runs on those it has.
  } catch (const std::bad_alloc&) {
  }
  return loan;
}

std::size_t WorkerThreads::started() {
  std::lock_guard<std::mutex> lock(mutex_);
  return workers_.size();
}

void WorkerThreads::ThreadLoop(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    worker.lent.wait(lock, [this, &worker] { return ending_ || worker.loop; });
    if (!worker.loop) return;  // ending, nothing lent
    std::function<void()> loop = std::move(worker.loop);
    worker.loop = nullptr;
    std::shared_ptr<Loan::State> loan = std::move(worker.loan);
    lock.unlock();
    loop();
    loop = nullptr;  // what the loop holds goes before its loan ends
    // Idle again before the loan is told: a loan made as soon as this one
    // ends finds this thread rather than starting another.
    lock.lock();
    worker.busy = false;
    lock.unlock();
    {
      std::lock_guard<std::mutex> loan_lock(loan->mutex);
      if (--loan->running == 0) loan->ended.notify_all();
    }
    loan.reset();
    lock.lock();
  }
}

}  // namespace sqlglean::io
