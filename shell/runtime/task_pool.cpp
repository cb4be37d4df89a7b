#include "runtime/task_pool.hpp"

namespace qorvi::runtime {

TaskPool::~TaskPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

void TaskPool::spawn(Task task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (workers_.size() < size_) {
            workers_.emplace_back([this] { work(); });
        }
    }
    ready_.notify_one();
}

void TaskPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace qorvi::runtime
