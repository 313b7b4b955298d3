// The ordered worker pool hands outputs back in input order, however long
// each input takes, and never holds more than its window.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/ordered_pool.h"

namespace sqlglean::io {
namespace {

TextBlock Block(std::string_view text) { return TextBlock(text.begin(), text.end()); }

TEST(OrderedPoolTest, OutputsComeInInputOrder) {
  for (unsigned workers : {1u, 2u, 8u}) {
    std::atomic<int> in_pool{0};
    std::atomic<int> most_in_pool{0};
    const std::size_t window = 2 * workers;
    OrderedPool pool(workers, window, [&](TextBlock& block) {
      const std::string input(View(block));
      const int now = ++in_pool;
      for (int seen = most_in_pool; now > seen && !most_in_pool.compare_exchange_weak(seen, now);) {
      }
      // Later inputs often finish first.
      std::this_thread::sleep_for(std::chrono::microseconds((std::stoi(input) * 7919) % 300));
      --in_pool;
      return "out" + input;
    });
    std::vector<std::string> outputs;
    auto take = [&outputs](std::string& output) { outputs.push_back(output); };
    for (int k = 0; k < 200; ++k) pool.Submit(Block(std::to_string(k)), take);
    pool.Drain(take);
    ASSERT_EQ(outputs.size(), 200u);
    for (int k = 0; k < 200; ++k) EXPECT_EQ(outputs[k], "out" + std::to_string(k));
    EXPECT_LE(most_in_pool.load(), static_cast<int>(workers));
  }
}

TEST(OrderedPoolTest, DrainWithNothingQueuedReturns) {
  OrderedPool pool(4, 8, [](TextBlock& input) { return std::string(View(input)); });
  int calls = 0;
  pool.Drain([&calls](std::string&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(OrderedPoolTest, AFailedInputIsRethrownInItsTurn) {
  // The outputs before the failed input are handed back first; the failure
  // reaches the caller, not std::terminate.
  OrderedPool pool(3, 6, [](TextBlock& block) {
    const std::string input(View(block));
    if (input == "3") throw std::runtime_error("work failed on 3");
    return input;
  });
  std::vector<std::string> outputs;
  int thrown = 0;
  auto take = [&outputs](std::string& output) { outputs.push_back(output); };
  auto guarded = [&](auto call) {
    try {
      call();
    } catch (const std::runtime_error& error) {
      ++thrown;
      EXPECT_STREQ(error.what(), "work failed on 3");
      EXPECT_EQ(outputs, (std::vector<std::string>{"0", "1", "2"}));
    }
  };
  // The window holds all six inputs, so every one is queued before a
  // failure can surface.
  for (int k = 0; k < 6; ++k) guarded([&] { pool.Submit(Block(std::to_string(k)), take); });
  guarded([&] { pool.Drain(take); });
  guarded([&] { pool.Drain(take); });  // once more, when the first one threw
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(outputs, (std::vector<std::string>{"0", "1", "2", "4", "5"}));
}

TEST(OrderedPoolTest, WithoutThreadsTheWorkIsDoneInSubmit) {
  // What a pool comes to when no thread can be started.
  OrderedPool pool(0, 4, [](TextBlock& input) { return std::string(View(input)) + "!"; });
  EXPECT_EQ(pool.workers(), 0u);
  std::vector<std::string> outputs;
  auto take = [&outputs](std::string& output) { outputs.push_back(output); };
  for (const char* input : {"a", "b"}) pool.Submit(Block(input), take);
  pool.Drain(take);
  EXPECT_EQ(outputs, (std::vector<std::string>{"a!", "b!"}));
}

// One thread puts, another takes: the reader-and-workers arrangement. The
// outputs come in order, a failed input rethrows in its turn from Next, and
// Next ends once the pool is closed and emptied; with no thread started, Put
// does the work itself.
TEST(OrderedPoolTest, PutAndNextFromTwoThreads) {
  for (unsigned workers : {0u, 1u, 4u}) {
    OrderedPoolOf<int, int> pool(workers, 3, [](int& input) {
      std::this_thread::sleep_for(std::chrono::microseconds((input * 7919) % 200));
      if (input == 50) throw std::runtime_error("work failed on 50");
      return input * 2;
    });
    std::thread putter([&pool] {
      for (int k = 0; k < 100; ++k) pool.Put(k);
      pool.Close();
    });
    std::vector<int> outputs;
    int thrown = 0;
    while (true) {
      try {
        const std::optional<int> output = pool.Next();
        if (!output) break;
        outputs.push_back(*output);
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "work failed on 50");
        EXPECT_EQ(outputs.size(), 50u) << "in its turn";
        ++thrown;
      }
    }
    putter.join();
    EXPECT_EQ(thrown, 1) << workers << " workers";
    ASSERT_EQ(outputs.size(), 99u) << workers << " workers";
    for (int k = 0; k < 99; ++k) EXPECT_EQ(outputs[k], 2 * (k < 50 ? k : k + 1));
  }
}

// Threads that cannot start (no address space left for their stacks) leave
// the pool with those that did, or none: it still does all the work, in
// order, and ends cleanly instead of terminating. Run in a child process,
// whose address space is limited; the sanitizers' own threads need far more
// address space than a limit that leaves some room for a few stacks.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The child's side: exits 0 when some threads failed to start and the pool
// still gave every output in order; 1 when the outputs were wrong; 2 when
// every thread started (the limit left too much room to show anything).
[[noreturn]] void RunPoolWithScarceAddressSpace() {
  // What the process maps now, and room for about three 8 MiB stacks.
  std::size_t mapped = 0;
  if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
    unsigned long begin = 0;
    unsigned long end = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
      if (std::sscanf(line, "%lx-%lx", &begin, &end) == 2) mapped += end - begin;
    }
    std::fclose(maps);
  }
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = mapped + (28u << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  unsigned started = 0;
  std::vector<int> outputs;
  outputs.reserve(1000);
  {
    OrderedPoolOf<int, int> pool(64, 128, [](int& input) { return input + 1; });
    started = pool.workers();
    auto take = [&outputs](int& output) { outputs.push_back(output); };
    for (int k = 0; k < 1000; ++k) pool.Submit(k, take);
    pool.Drain(take);
  }
  bool in_order = outputs.size() == 1000;
  for (int k = 0; in_order && k < 1000; ++k) in_order = outputs[k] == k + 1;
  std::_Exit(started == 64 ? 2 : in_order ? 0 : 1);
}

TEST(OrderedPoolDeathTest, ThreadsThatCannotStartLeaveCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunPoolWithScarceAddressSpace(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace sqlglean::io
