// The run's threads: each loop of a loan on a thread of its own, threads
// kept and lent again (the first started first) rather than started anew,
// and pools that borrow them over many inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "io/ordered_pool.h"
#include "io/worker_threads.h"

namespace sqlglean::io {
namespace {

// Loops that each wait until all of them have started end only where every
// one has a thread of its own.
TEST(WorkerThreadsTest, EachLoopOfALoanRunsOnAThreadOfItsOwn) {
  WorkerThreads threads;
  for (unsigned count : {1u, 3u, 8u}) {
    std::mutex mutex;
    std::condition_variable all_in;
    unsigned in = 0;
    std::set<std::thread::id> ids;
    WorkerThreads::Loan loan = threads.Lend(count, [&] {
      std::unique_lock<std::mutex> lock(mutex);
      ids.insert(std::this_thread::get_id());
      if (++in == count) all_in.notify_all();
      all_in.wait(lock, [&] { return in == count; });
    });
    EXPECT_EQ(loan.threads(), count);
    loan.Wait();
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u) << "not on the lender's thread";
  }
  EXPECT_EQ(threads.started(), 8u) << "the threads of the smaller loans were lent again";
}

TEST(WorkerThreadsTest, IdleThreadsAreLentFirstTheFirstStartedFirst) {
  WorkerThreads threads;
  auto id_of_one_loop = [&threads] {
    std::thread::id id;
    threads.Lend(1, [&id] { id = std::this_thread::get_id(); }).Wait();
    return id;
  };
  const std::thread::id first = id_of_one_loop();
  // While the first thread is busy, a loan gets a second one.
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  WorkerThreads::Loan busy = threads.Lend(1, [&] {
    std::unique_lock<std::mutex> lock(mutex);
    released_cv.wait(lock, [&] { return released; });
  });
  const std::thread::id second = id_of_one_loop();
  EXPECT_NE(second, first);
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  busy.Wait();
  // Both idle: the one started first, every time.
  for (int k = 0; k < 20; ++k) ASSERT_EQ(id_of_one_loop(), first) << "loan " << k;
  EXPECT_EQ(threads.started(), 2u);
}

// Pools made one after another on the same threads, as a run makes one for
// each input: every output in order, and no thread started after the first.
TEST(WorkerThreadsTest, PoolsBorrowTheSameThreadsInputAfterInput) {
  WorkerThreads threads;
  for (int input = 0; input < 30; ++input) {
    OrderedPoolOf<int, int> pool(4, 8, [](int& k) { return 3 * k; }, &threads);
    ASSERT_EQ(pool.workers(), 4u);
    std::vector<int> outputs;
    auto take = [&outputs](int& output) { outputs.push_back(output); };
    for (int k = 0; k < 100; ++k) pool.Submit(k, take);
    pool.Drain(take);
    ASSERT_EQ(outputs.size(), 100u);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(outputs[k], 3 * k) << "input " << input;
    EXPECT_EQ(threads.started(), 4u) << "input " << input;
  }
}

TEST(WorkerThreadsTest, ALoanOfNoneAndTheEndOfIdleThreadsAreQuick) {
  WorkerThreads threads;
  WorkerThreads::Loan none = threads.Lend(0, [] {});
  EXPECT_EQ(none.threads(), 0u);
  none.Wait();
  EXPECT_EQ(threads.started(), 0u);
  threads.Lend(2, [] {}).Wait();
  // Their end joins the two idle threads (a hang here is the fault).
}

}  // namespace
}  // namespace sqlglean::io
