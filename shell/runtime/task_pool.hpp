#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/window_handle.hpp"

namespace qorvi::runtime {

// A fixed set of worker threads taking tasks in order. Workers start on first use, so a program
// that never sends a command never starts a thread.
class TaskPool {
public:
    explicit TaskPool(unsigned workers) : size_(workers == 0 ? 1 : workers) {}
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    TaskPool(TaskPool&&) = delete;
    TaskPool& operator=(TaskPool&&) = delete;
    ~TaskPool();

    void spawn(Task task);

private:
    void work();

    unsigned size_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace qorvi::runtime
