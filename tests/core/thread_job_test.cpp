/*
 * Checks that ClThreadJob runs its owner's Run on a second thread, and that Wait and the
 * destructor both hold the caller until that run is over. The owner fakes either record the run or
 * throw. Failures reach the caller through HasFailed, not as exceptions.
 */
#include "core/thread_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "core/exception.h"
#include "platform/thread.h"

namespace {

class RecordingOwner : public ClThreadJobOwner {
 public:
  void Run(void* data) override {
    threadId = GetCurrentThreadId();
    // Waits for the owner's half, which would never come if the job ran
    // on the owner's thread.
    ownerWorked = ownerHalfDone.Lock(5000) != 0;
    *static_cast<int*>(data) = 42;
  }
  ClEvent ownerHalfDone;
  // Stays 0 until Run is entered, which lets a test prove that no job started.
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> ownerWorked{false};
};

class ThrowingOwner : public ClThreadJobOwner {
 public:
  explicit ThrowingOwner(bool programError) : programError_(programError) {}
  void Run(void*) override {
    // Covers both kinds of exception, as one that left a thread's function uncaught would end the
    // program.
    if (programError_) throw ClErrConfiguration();
    throw std::runtime_error("not of the family");
  }

 private:
  bool programError_;
};

}  // namespace

TEST(ThreadJob, RunsOnAnotherThreadWhileTheOwnerWorks) {
  RecordingOwner owner;
  int result = 0;
  {
    ClThreadJob job(&owner, &result);
    // Has to come before Wait; otherwise the worker sits out its 5 seconds and ownerWorked stays
    // false.
    owner.ownerHalfDone.Unlock();  // the owner's own half
    job.Wait();
    EXPECT_FALSE(job.HasFailed());
    EXPECT_EQ(result, 42);
    job.Wait();  // a second wait returns at once
  }
  EXPECT_TRUE(owner.ownerWorked);
  EXPECT_NE(owner.threadId.load(), GetCurrentThreadId());
}

TEST(ThreadJob, AThrowingJobSetsTheFailedFlagAndWaitReturns) {
  for (bool programError : {true, false}) {
    ThrowingOwner owner(programError);
    int data = 0;
    ClThreadJob job(&owner, &data);
    job.Wait();
    EXPECT_TRUE(job.HasFailed());
  }
}

TEST(ThreadJob, WithoutOwnerOrDataNothingStartsAndWaitReturnsAtOnce) {
  RecordingOwner owner;
  int data = 0;
  ClThreadJob noData(&owner, nullptr);
  noData.Wait();
  EXPECT_TRUE(noData.HasFailed());
  ClThreadJob noOwner(nullptr, &data);
  noOwner.Wait();
  EXPECT_TRUE(noOwner.HasFailed());
  EXPECT_EQ(owner.threadId.load(), 0u);
}

TEST(ThreadJob, DestructorWaitsForTheWorkerWithoutAWait) {
  RecordingOwner owner;
  int result = 0;
  {
    ClThreadJob job(&owner, &result);
    // Signalled inside the scope, because the destructor blocks until Run returns.
    owner.ownerHalfDone.Unlock();
  }
  EXPECT_EQ(result, 42);
}
