#include "core/ui_thread_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win/message_loop.h"
#include "support/pump_until.h"

namespace {

// A worker's post returns at once; the work runs later on this thread when
// it takes its messages.
TEST(UiThreadRelay, APostFromAWorkerRunsOnTheUserInterfaceThreadWithoutWaiting) {
  ClUiThreadRelay::Start();
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::atomic<bool> ranHere{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ClUiThreadRelay::Post([&] {
      ranHere.store(std::this_thread::get_id() == ui);
      ran.store(true);
    });
    returned.store(true);
  });
  worker.join();  // the worker never waited for this thread
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(vrtest::PumpUntil([&] { return ran.load(); }));
  EXPECT_TRUE(ranHere.load());
  // On this thread a post runs at once.
  bool direct = false;
  ClUiThreadRelay::Post([&] { direct = true; });
  EXPECT_TRUE(direct);
  ClUiThreadRelay::Stop();
}

}  // namespace
