// Helper threads for work that the calling thread shares out. They never
// call R: only the calling thread does.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scratch.h"

namespace quorvane {

// Helper threads that run jobs with the calling thread: run(job) calls
// job(0) here and job(1), ..., job(helpers) on the helpers, returns when
// all are done and then rethrows the first exception any of them threw.
// A helper that cannot be started is left out; each keeps a scratch scope
// of its own.
class Team {
public:
    explicit Team(int helpers) {
        try {
            for (int i = 1; i <= helpers; ++i)
                threads_.emplace_back([this, i] { serve(i); });
        } catch (...) {
        }
    }
    ~Team() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    template <class Job>
    void run(Job& job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            call_ = [](void* j, int i) { (*static_cast<Job*>(j))(i); };
            job_ = &job;
            busy_ = static_cast<int>(threads_.size());
            failure_ = nullptr;
            ++round_;
        }
        wake_.notify_all();
        std::exception_ptr own;
        try {
            job(0);
        } catch (...) {
            own = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        if (own) std::rethrow_exception(own);
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void serve(int i) {
        std::exception_ptr unusable;
        std::unique_ptr<ScratchScope> scope;
        try {
            scope = std::make_unique<ScratchScope>();
        } catch (...) {
            unusable = std::current_exception();
        }
        unsigned long seen = 0;
        for (;;) {
            void (*call)(void*, int);
            void* job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || round_ != seen; });
                if (stop_) return;
                seen = round_;
                call = call_;
                job = job_;
            }
            std::exception_ptr failure = unusable;
            if (!failure) {
                try {
                    call(job, i);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure && !failure_) failure_ = failure;
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    void (*call_)(void*, int) = nullptr;
    void* job_ = nullptr;
    unsigned long round_ = 0;
    int busy_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace quorvane
