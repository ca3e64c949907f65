/*
 * Hands jobs to a pool of waiting threads, or runs them inside the call under Emscripten. Run
 * queues a job and lowers `idle`, adding a thread first when the count is zero; Work takes jobs
 * from the front and raises the count again once a job has ended. One mutex guards the queue, the
 * thread list and the count. Stop lets queued jobs finish, joins the threads and resets the state,
 * so the pool can be filled again.
 */
#include "platform/core/WorkerThreads.h"

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace Platform {

#ifdef __EMSCRIPTEN__

void WorkerThreads::Reserve(int) {}

void WorkerThreads::Run(std::function<void()> job) {
    job();
}

int WorkerThreads::Waiting() {
    return 0;
}

void WorkerThreads::StopAll() {}

#else

namespace {
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    int idle = 0; // threads with no job of theirs: waiting, or made and not yet waiting
    bool quit = false;

    // Caller holds `mutex`.
    void AddThread() {
        threads.emplace_back([this] { Work(); });
        ++idle;
    }

    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return quit || !jobs.empty(); });
            if (jobs.empty())
                return; // told to quit, and every job handed out has been taken
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            // Unlocked while the job runs, so other threads can take jobs and the job itself may
            // call Run.
            lock.unlock();
            job();
            job = nullptr; // what the job holds goes before the thread counts as idle
            lock.lock();
            ++idle;
        }
    }

    void Stop() {
        std::vector<std::thread> ending;
        {
            const std::lock_guard lock(mutex);
            quit = true;
            ending.swap(threads);
        }
        wake.notify_all();
        // Joined without the lock, which the threads need to empty the queue.
        for (std::thread& t : ending)
            t.join();
        const std::lock_guard lock(mutex);
        quit = false;
        idle = 0;
    }

    ~Pool() { Stop(); }
};

Pool& Shared() {
    static Pool pool;
    return pool;
}
} // namespace

void WorkerThreads::Reserve(int count) {
    Pool& p = Shared();
    const std::lock_guard lock(p.mutex);
    while (p.idle < count)
        p.AddThread();
}

void WorkerThreads::Run(std::function<void()> job) {
    Pool& p = Shared();
    {
        const std::lock_guard lock(p.mutex);
        if (p.idle == 0)
            p.AddThread();
        // Claimed here, not when the thread wakes: after Reserve(2), two quick calls bring 2 to 0
        // and a third makes a thread.
        --p.idle;
        p.jobs.push_back(std::move(job));
    }
    p.wake.notify_one();
}

int WorkerThreads::Waiting() {
    Pool& p = Shared();
    const std::lock_guard lock(p.mutex);
    return p.idle;
}

void WorkerThreads::StopAll() {
    Shared().Stop();
}

#endif

} // namespace Platform
