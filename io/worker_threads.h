#ifndef SQLGLEAN_IO_WORKER_THREADS_H_
#define SQLGLEAN_IO_WORKER_THREADS_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sqlglean::io {

// The threads of a run, kept from one input to the next and lent to the
// pools that read, tidy and print them. A run over many files starts its
// threads once: each keeps its own heap and caches warm for the next file,
// where threads started anew for every file would each take a heap of the
// allocator's again, and the kernel's time to map their stacks.
//
// A loan runs a loop on threads of its own, one per worker: a loop that
// waits for work (a pool's worker, a reader) never waits behind another.
// Idle threads are lent first, the first started first, so that a run that
// reads every input alike gives each thread the same part in each (the
// reader stays the reader): the memory a part takes stays in its thread's
// heap, where handed round it would grow every heap to the largest part.
// More threads are started as needed, and kept. Where no more can be
// started (a low address-space limit) a loan gets those that are, or none.
//
// The owner outlives every loan: it is made before the pools that borrow
// from it and ends after them. Its end joins the threads.
class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Threads that run one loan's loops; its end waits for them to return.
  class Loan {
   public:
    Loan() = default;
    ~Loan() { Wait(); }
    Loan(Loan&&) noexcept = default;
    Loan& operator=(Loan&& other) noexcept;
    // The loops that run (the threads lent).
    unsigned threads() const { return threads_; }
    // Waits until every loop has returned; the threads are then idle again.
    void Wait();

   private:
    friend class WorkerThreads;
    struct State {
      std::mutex mutex;
      std::condition_variable ended;
      unsigned running = 0;
    };
    std::shared_ptr<State> state_;
    unsigned threads_ = 0;
  };

  // Runs `loop` on up to `count` threads, each once. The loop must not
  // throw. Never throws: a loan that could have no thread runs nothing.
  Loan Lend(unsigned count, const std::function<void()>& loop);

  // Threads started so far (lent or idle).
  std::size_t started();

 private:
  struct Worker {
    std::thread thread;
    std::condition_variable lent;
    bool busy = false;                  // lent, until its loop returns
    std::function<void()> loop;         // lent, not yet taken up
    std::shared_ptr<Loan::State> loan;  // likewise
  };
  void ThreadLoop(Worker& worker);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;  // in the order started
  bool ending_ = false;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_WORKER_THREADS_H_
