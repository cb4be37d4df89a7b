#include "runtime/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qorvi::runtime {
namespace {

// Waits, without a deadline of its own, until `count` tasks have said they ran.
class Tally {
public:
    void ran(std::thread::id on) {
        const std::lock_guard lock(mutex_);
        threads_.insert(on);
        ++count_;
        changed_.notify_all();
    }
    void wait_for(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }
    std::set<std::thread::id> threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::thread::id> threads_;
    int count_ = 0;
};

TEST(TaskPool, RunsEveryTaskOffTheCallingThread) {
    Tally tally;
    {
        TaskPool pool(2);
        for (int i = 0; i < 200; ++i) {
            pool.spawn([&] { tally.ran(std::this_thread::get_id()); });
        }
        tally.wait_for(200);
    }
    const auto threads = tally.threads();
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_LE(threads.size(), 2U);
}

TEST(TaskPool, OneWorkerTakesTasksInOrder) {
    std::vector<int> order;  // only the one worker writes it
    Tally tally;
    {
        TaskPool pool(0);  // asks for none, gets one
        for (int i = 0; i < 50; ++i) {
            pool.spawn([&, i] {
                order.push_back(i);
                tally.ran(std::this_thread::get_id());
            });
        }
        tally.wait_for(50);
    }
    ASSERT_EQ(order.size(), 50U);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(TaskPool, WorkersRunSideBySide) {
    // The first task waits for the second: with two workers both run, with one it would hang.
    std::mutex mutex;
    std::condition_variable changed;
    bool second_ran = false;
    Tally tally;
    TaskPool pool(2);
    pool.spawn([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return second_ran; });
        tally.ran(std::this_thread::get_id());
    });
    pool.spawn([&] {
        {
            const std::lock_guard lock(mutex);
            second_ran = true;
        }
        changed.notify_all();
        tally.ran(std::this_thread::get_id());
    });
    tally.wait_for(2);
    EXPECT_EQ(tally.threads().size(), 2U);
}

TEST(TaskPool, TasksSpawnedFromTasksAndFromManyThreadsAllRun) {
    std::atomic<int> ran = 0;
    Tally tally;
    {
        TaskPool pool(3);
        std::vector<std::thread> senders;
        senders.reserve(4);
        for (int s = 0; s < 4; ++s) {
            senders.emplace_back([&] {
                for (int i = 0; i < 25; ++i) {
                    pool.spawn([&] {
                        ++ran;
                        pool.spawn([&] {
                            ++ran;
                            tally.ran(std::this_thread::get_id());
                        });
                    });
                }
            });
        }
        for (auto& sender : senders) {
            sender.join();
        }
        tally.wait_for(100);
    }
    EXPECT_EQ(ran.load(), 200);
}

TEST(TaskPool, TasksStillQueuedWhenThePoolGoesAllRunFirst) {
    std::atomic<int> ran = 0;
    {
        TaskPool pool(1);
        for (int i = 0; i < 100; ++i) {
            pool.spawn([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace qorvi::runtime
