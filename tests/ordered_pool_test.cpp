// The command line's worker pool hands outputs back in input order, however
// long each input takes, and never holds more than its window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/ordered_pool.h"

namespace sqlglean::cli {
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

}  // namespace
}  // namespace sqlglean::cli
