/*
 * Tests a hub that passes (code, param) posts to registered listeners, and the batches that hold
 * or discard those posts. Recorder is the usual probe: a post runs its OnChange, which stores the
 * pair and returns a fixed answer, and the test then compares the stored list. Listeners register
 * with the hub given to their constructor, so the order of declaration in a test is the order of
 * delivery. Except for the last test, which borrows the program's hub, a test builds its own hub
 * first, so that its batches and listeners are gone before the hub is.
 */
#include "show/change_notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "show/change_batch.h"
#include "show/change_listener.h"

namespace {

using Delivered = std::vector<std::pair<int, int>>;

// Records what it receives and answers with a fixed result; an optional hook
// runs inside OnChange.
class Recorder : public ClChangeListener {
 public:
  explicit Recorder(ClChangeNotifier& hub, int answer = 0) : ClChangeListener(hub), m_answer(answer) {}
  Recorder(StartsLater later, ClChangeNotifier& hub) : ClChangeListener(later, hub), m_answer(0) {}
  using ClChangeListener::StartListening;
  using ClChangeListener::StopListening;
  // Unregisters while the hook, the mutex and the list still exist. Left to the base destructor, a
  // post from another thread could reach OnChange after those members were destroyed.
  ~Recorder() override { StopListening(); }
  int OnChange(int code, int param) override {
    {
      // The lock covers the list alone and is dropped before the hook runs, because a hook may
      // post again and re-enter OnChange, and this mutex is not recursive.
      std::lock_guard guard(m_lock);
      m_received.emplace_back(code, param);
    }
    if (m_hook) m_hook(code);
    return m_answer;
  }
  // Returns a copy made under the lock, so a test may look at it while another thread is still
  // posting.
  Delivered Received() const {
    std::lock_guard guard(m_lock);
    return m_received;
  }
  void Clear() {
    std::lock_guard guard(m_lock);
    m_received.clear();
  }
  // Read without the lock, so it has to be set before a post can arrive from another thread.
  std::function<void(int)> m_hook;

 private:
  int m_answer;
  mutable std::mutex m_lock;
  Delivered m_received;
};

TEST(ChangeNotifierTest, NestedHoldingBatchesDeliverEachCodeOnceInAscendingOrder) {
  ClChangeNotifier hub;
  Recorder recorder(hub);
  {
    ClChangeBatch outer(0, hub);
    hub.Post(CHANGE_SCENE_EFFECTS, 0);
    hub.Post(CHANGE_SCENE_MOTION, 0);
    {
      ClChangeBatch inner(0, hub);
      hub.Post(CHANGE_SCENE_IMAGE, 7);
      hub.Post(CHANGE_SCENE_EFFECTS, 5);
      // This code is not held back: it arrives while two batches are open, which is why the list
      // has one entry before either closes.
      hub.Post(CHANGE_BUSY, 2);
      EXPECT_EQ(recorder.Received(), (Delivered{{CHANGE_BUSY, 2}}));
    }
    // Closing the inner batch brings the depth from 2 to 1 and delivers nothing; the flush waits
    // for the outermost one.
    EXPECT_EQ(recorder.Received().size(), 1u);
    recorder.Clear();
  }
  // Posted as effects, motion, image, effects, and delivered sorted by code: motion is 11, image
  // 14 and effects 16. Effects was posted with 0 and then 5, and arrives once with 5.
  EXPECT_EQ(recorder.Received(), (Delivered{{11, 0}, {14, 7}, {16, 5}}));
  EXPECT_EQ(hub.GetDepth(), 0);
}

TEST(ChangeNotifierTest, FirstNonZeroParamOfABatchWins) {
  ClChangeNotifier hub;
  Recorder recorder(hub);
  {
    ClChangeBatch batch(0, hub);
    hub.Post(CHANGE_CURRENT_SCENE, 0);
    // The 0 posted before gives way to this 3, and the 4 that follows no longer replaces it.
    hub.Post(CHANGE_CURRENT_SCENE, 3);
    hub.Post(CHANGE_CURRENT_SCENE, 4);
  }
  EXPECT_EQ(recorder.Received(), (Delivered{{CHANGE_CURRENT_SCENE, 3}}));
}

TEST(ChangeNotifierTest, DiscardDropsOnlyWhatIsPostedInsideIt) {
  ClChangeNotifier hub;
  Recorder recorder(hub);
  {
    ClChangeBatch a(0, hub);
    hub.Post(12, 0);
    {
      // A first argument of 1 discards where 0 holds. Code 12, held before this batch opened, must
      // survive it.
      ClChangeBatch b(1, hub);
      hub.Post(13, 0);
      {
        // A holding batch inside a discard does not end it.
        ClChangeBatch c(0, hub);
        hub.Post(8, 0);
      }
    }
    hub.Post(9, 0);
  }
  // 13 and 8 were posted under the discard and are gone. 9 came after it ended and is held again,
  // then leaves ahead of 12 because the flush goes by code.
  EXPECT_EQ(recorder.Received(), (Delivered{{9, 0}, {12, 0}}));
}

TEST(ChangeNotifierTest, CodesOutsideTheHeldRangeArriveAtOnceEvenWhileDiscarding) {
  ClChangeNotifier hub;
  Recorder recorder(hub);
  ClChangeBatch discard(1, hub);
  hub.Post(CHANGE_BUSY, 1);
  hub.Post(31, 0);
  hub.Post(-4, 6);
  // 30 still falls in the held range and is dropped by the discard, while 31 and -4 lie outside it
  // and went straight through.
  hub.Post(30, 0);
  EXPECT_EQ(recorder.Received(), (Delivered{{CHANGE_BUSY, 1}, {31, 0}, {-4, 6}}));
}

TEST(ChangeNotifierTest, NonZeroAnswerStopsDeliveryAndIsReturned) {
  ClChangeNotifier hub;
  EXPECT_EQ(hub.Post(CHANGE_ASPECT, 0), 0);  // no listeners
  Recorder first(hub);
  Recorder stopper(hub, 1);
  Recorder last(hub);
  // Delivery follows registration order: first answers 0, stopper answers 1, and the hub returns
  // that 1 without calling last.
  EXPECT_EQ(hub.Post(CHANGE_ASPECT, 0), 1);
  EXPECT_EQ(first.Received().size(), 1u);
  EXPECT_EQ(stopper.Received().size(), 1u);
  EXPECT_TRUE(last.Received().empty());
}

TEST(ChangeNotifierTest, ClosingABatchTwiceLeavesOnlyOnce) {
  ClChangeNotifier hub;
  ClChangeBatch outer(0, hub);
  {
    ClChangeBatch inner(0, hub);
    EXPECT_EQ(hub.GetDepth(), 2);
    inner.Close();
    // The second Close, and the destructor after it, must not leave again; otherwise the depth
    // would lose the level that belongs to outer.
    inner.Close();
    EXPECT_EQ(hub.GetDepth(), 1);
  }
  EXPECT_EQ(hub.GetDepth(), 1);
  // A stray leave never drives the depth below zero.
  outer.Close();
  EXPECT_EQ(hub.LeaveBatch(), 0);
  EXPECT_EQ(hub.GetDepth(), 0);
}

TEST(ChangeNotifierTest, ListenersMayComeAndGoInsideOnChange) {
  ClChangeNotifier hub;
  Recorder first(hub);
  // Destroys itself and a later listener, and registers a new one.
  struct Departing : ClChangeListener {
    int OnChange(int, int) override {
      // Copies the victim's list before deleting it. As victimSaw starts out holding a dummy pair,
      // an empty list afterwards proves both that this ran and that the post had not yet reached
      // the victim.
      victimSaw = victim->Received();
      delete victim;
      newcomer = std::make_unique<Recorder>(GetHub());
      // Nothing of the object may be touched after this line. The results outlive it because
      // newcomer and victimSaw are references to the test's own variables.
      delete this;
      return 0;
    }
    Recorder* victim = nullptr;
    std::unique_ptr<Recorder>& newcomer;
    Delivered& victimSaw;
    Departing(ClChangeNotifier& hub, std::unique_ptr<Recorder>& n, Delivered& v)
        : ClChangeListener(hub), newcomer(n), victimSaw(v) {}
  };
  std::unique_ptr<Recorder> newcomer;
  Delivered victimSaw{{-1, -1}};
  auto* departing = new Departing(hub, newcomer, victimSaw);
  departing->victim = new Recorder(hub);
  Recorder last(hub);
  hub.Post(CHANGE_BACKGROUND, 0);
  EXPECT_TRUE(victimSaw.empty());
  ASSERT_TRUE(newcomer);
  // A listener registered during a post does not hear that post, but it hears the next one.
  EXPECT_TRUE(newcomer->Received().empty());
  EXPECT_EQ(first.Received().size(), 1u);
  EXPECT_EQ(last.Received().size(), 1u);
  // Of four listeners two were deleted and one was added: first, last and the newcomer remain.
  EXPECT_EQ(hub.GetListenerCount(), 3);
  hub.Post(CHANGE_BACKGROUND, 0);
  EXPECT_EQ(newcomer->Received().size(), 1u);
}

TEST(ChangeNotifierTest, AListenerThatStartsLaterHearsNothingBeforeAndIsListedOnce) {
  ClChangeNotifier hub;
  Recorder first(hub);
  Recorder later(ClChangeListener::StartsLater{}, hub);
  hub.Post(CHANGE_BACKGROUND, 1);
  EXPECT_TRUE(later.Received().empty());
  EXPECT_EQ(hub.GetListenerCount(), 1);

  later.StartListening();
  // Starting twice must not list it twice, or the next post would be recorded two times.
  later.StartListening();
  EXPECT_EQ(hub.GetListenerCount(), 2);
  hub.Post(CHANGE_BACKGROUND, 2);
  EXPECT_EQ(later.Received(), (Delivered{{CHANGE_BACKGROUND, 2}}));

  // Started again, it comes after a listener registered meanwhile, which
  // keeps the code from it.
  Recorder keeper(hub, 1);
  later.StopListening();
  later.StartListening();
  hub.Post(CHANGE_BACKGROUND, 3);
  EXPECT_EQ(later.Received().size(), 1u);
  EXPECT_EQ(keeper.Received(), (Delivered{{CHANGE_BACKGROUND, 3}}));
}

TEST(ChangeNotifierTest, ListenerPostingDuringTheFlushLosesNothing) {
  ClChangeNotifier hub;
  Recorder recorder(hub);
  recorder.m_hook = [&](int code) {
    // The flush goes in ascending order, so 5 is delivered before 9. At that moment 3 is already
    // behind the flush and 20 is ahead of it, and both have to come out.
    if (code == 5) {
      ClChangeBatch batch(0, hub);
      hub.Post(3, 0);
      hub.Post(20, 0);
    }
  };
  {
    ClChangeBatch batch(0, hub);
    hub.Post(9, 0);
    hub.Post(5, 0);
  }
  Delivered received = recorder.Received();
  // Sorted because the test does not fix the order in which posts made during a flush arrive.
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, (Delivered{{3, 0}, {5, 0}, {9, 0}, {20, 0}}));
}

TEST(ChangeNotifierTest, UnregisterWaitsForACallRunningOnAnotherThread) {
  ClChangeNotifier hub;
  auto* listener = new Recorder(hub);
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  listener->m_hook = [&](int) {
    // Tells the test that OnChange is running, then keeps it running until the test lets go.
    entered = true;
    while (!released) std::this_thread::yield();
  };
  std::thread poster([&] { hub.Post(CHANGE_POSITION, 0); });
  while (!entered) std::this_thread::yield();
  std::atomic<bool> destroyed{false};
  // The Recorder destructor calls StopListening, which has to block here until OnChange has
  // returned on the poster thread.
  std::thread destroyer([&] {
    delete listener;
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed);
  // Must come before the joins: the poster spins until it is set, and the destroyer waits for the
  // poster.
  released = true;
  poster.join();
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(hub.GetListenerCount(), 0);
}

TEST(ChangeNotifierTest, DefaultListenerAndBatchUseTheProgramHub) {
  ClChangeNotifier& hub = ClChangeNotifier::Instance();
  // The program hub may already have listeners, so the test compares with this count instead of
  // with zero.
  const int before = hub.GetListenerCount();
  struct Counter : ClChangeListener {
    // The comma expression counts the call and answers 0, so listeners after this one still get
    // the code.
    int OnChange(int, int) override { return ++count, 0; }
    int count = 0;
  };
  {
    Counter counter;
    EXPECT_EQ(hub.GetListenerCount(), before + 1);
    {
      ClChangeBatch batch;
      hub.Post(CHANGE_SCENE_VOICE, 0);
      hub.Post(CHANGE_SCENE_VOICE, 0);
      EXPECT_EQ(counter.count, 0);
    }
    EXPECT_EQ(counter.count, 1);
  }
  EXPECT_EQ(hub.GetListenerCount(), before);
}

}  // namespace
