// Worker threads: the threads made ahead take the work handed out, more are made when every one
// is busy (so jobs that wait on each other never wait for a thread), and stopping waits for the
// jobs handed out before it.
#include "platform/core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using Platform::WorkerThreads;

namespace {
// Bounded, so that a fault fails the test rather than hangs it.
template <typename Done> bool WaitFor(Done done) {
    for (int i = 0; i < 20000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return done();
}
} // namespace

TEST(WorkerThreads, ReservedThreadsTakeTheJobsAndMoreAreMadeWhenAllAreBusy) {
    WorkerThreads::StopAll();
    WorkerThreads::Reserve(2);
    EXPECT_EQ(WorkerThreads::Waiting(), 2);
    WorkerThreads::Reserve(1);
    EXPECT_EQ(WorkerThreads::Waiting(), 2) << "enough wait already";

    // Five jobs that all wait for a release: they run side by side, so three threads are new.
    constexpr int kJobs = 5;
    std::atomic<int> running{0}, finished{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < kJobs; ++i)
        WorkerThreads::Run([&] {
            running.fetch_add(1);
            while (!release.load())
                std::this_thread::yield();
            finished.fetch_add(1);
        });
    EXPECT_EQ(WorkerThreads::Waiting(), 0);
    EXPECT_TRUE(WaitFor([&] { return running.load() == kJobs; })) << running.load() << " running";
    release.store(true);
    EXPECT_TRUE(WaitFor([&] { return WorkerThreads::Waiting() == kJobs; }))
        << "each thread waits for more once its job is done";
    EXPECT_EQ(finished.load(), kJobs);
    WorkerThreads::StopAll();
    EXPECT_EQ(WorkerThreads::Waiting(), 0);
}

TEST(WorkerThreads, StoppingWaitsForTheJobsHandedOutAndTheThreadsComeBackOnDemand) {
    WorkerThreads::StopAll();
    WorkerThreads::Reserve(1);
    std::atomic<int> done{0};
    // Jobs still at work when it stops: it waits for them.
    for (int i = 0; i < 4; ++i)
        WorkerThreads::Run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done.fetch_add(1);
        });
    WorkerThreads::StopAll();
    EXPECT_EQ(done.load(), 4);

    WorkerThreads::Run([&] { done.fetch_add(1); });
    EXPECT_TRUE(WaitFor([&] { return done.load() == 5; })) << "a job after stopping gets a thread";
    WorkerThreads::StopAll();
}
