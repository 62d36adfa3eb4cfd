// The hub shared by two threads: a worker opens discarding batches and adds
// and removes listeners while the main thread posts. Run under
// ThreadSanitizer as well (see scripts/tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "show/change_batch.h"
#include "show/change_listener.h"
#include "show/change_notifier.h"

namespace {

class CodeCounter : public ClChangeListener {
 public:
  CodeCounter(ClChangeNotifier& hub, int code) : ClChangeListener(hub), m_code(code) {}
  int OnChange(int code, int) override {
    if (code == m_code) m_count.fetch_add(1);
    return 0;
  }
  int Count() const { return m_count.load(); }

 private:
  int m_code;
  std::atomic<int> m_count{0};
};

TEST(ChangeNotifierStressTest, WorkerDiscardsAndListenersDoNotLoseOtherThreadsCodes) {
  ClChangeNotifier hub;
  CodeCounter counter(hub, CHANGE_POSITION);
  // Odd while the worker's discarding batch may be open.
  std::atomic<unsigned> discardEpoch{0};
  std::atomic<bool> done{false};

  std::thread worker([&] {
    // The worker's listeners are built against a hub of their own and then
    // join the shared one, so that no post can reach an object that is still
    // being built or torn down.
    ClChangeNotifier spare;
    while (!done.load()) {
      CodeCounter probe(spare, CHANGE_POSITION);
      hub.Register(&probe);
      discardEpoch.fetch_add(1);
      {
        ClChangeBatch discard(1, hub);
        hub.Post(CHANGE_SCENE_LENGTH, 0);
        {
          ClChangeBatch nested(0, hub);
          hub.Post(CHANGE_SCENE_LENGTH, 1);
        }
        hub.Post(CHANGE_BUSY, 1);
      }
      discardEpoch.fetch_add(1);
      hub.Unregister(&probe);
    }
  });

  int lostOutsideDiscard = 0;
  int dropped = 0;
  for (int i = 0; i < 20000; ++i) {
    const unsigned epochBefore = discardEpoch.load();
    const int before = counter.Count();
    if (i % 2) {
      hub.Post(CHANGE_POSITION, i);
    } else {
      ClChangeBatch hold(0, hub);
      hub.Post(CHANGE_POSITION, i);
      hub.Post(CHANGE_POSITION, i + 1);
    }
    const unsigned epochAfter = discardEpoch.load();
    const int delivered = counter.Count() - before;
    if (delivered == 0) {
      ++dropped;
      // A code may only vanish when a discard was open at some moment of
      // the post; a held code may then also arrive later on the worker.
      if (epochBefore % 2 == 0 && epochAfter == epochBefore) ++lostOutsideDiscard;
    }
  }
  done = true;
  worker.join();
  EXPECT_EQ(lostOutsideDiscard, 0);
  EXPECT_EQ(hub.GetDepth(), 0);
  EXPECT_EQ(hub.GetListenerCount(), 1);
  // Afterwards nothing is held or discarded any more.
  const int before = counter.Count();
  hub.Post(CHANGE_POSITION, 0);
  EXPECT_EQ(counter.Count(), before + 1);
  RecordProperty("dropped", dropped);
}

}  // namespace
