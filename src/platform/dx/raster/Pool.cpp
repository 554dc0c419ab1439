#include "platform/dx/raster/Pool.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace korva::dx::raster::detail {

void Pool::Resize(int n) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stop_ = true;
    gen_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
  stop_ = false;
  const uint64_t start = gen_.load();
  try {
    workers_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) workers_.emplace_back([this, i, start] { Loop(i + 1, start); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void Pool::Run(int tasks, const std::function<void(int, int)>& fn) {
  if (workers_.empty() || tasks <= 1) {
    for (int i = 0; i < tasks; ++i) fn(i, 0);
    return;
  }
  int wake;
  bool everyone;
  {
    std::lock_guard<std::mutex> lk(mu_);
    fn_ = &fn;
    tasks_ = tasks;
    next_.store(0, std::memory_order_relaxed);
    gen_.fetch_add(1, std::memory_order_release);
    wake = std::min(sleeping_, tasks - 1);
    everyone = wake == sleeping_;
  }
  if (everyone)
    wake_.notify_all();
  else
    for (int i = 0; i < wake; ++i) wake_.notify_one();
  Work(fn, tasks, 0);
  // The caller is not idle: its run ends in moments, when the last worker leaves.
  for (int spin = 0; spin < 2048 && busy_.load(std::memory_order_acquire) != 0; ++spin) _mm_pause();
  std::unique_lock<std::mutex> lk(mu_);
  left_.wait(lk, [this] { return busy_.load(std::memory_order_acquire) == 0; });
  fn_ = nullptr;  // the last worker has left the run
}

void Pool::Work(const std::function<void(int, int)>& fn, int tasks, int id) {
  for (;;) {
    const int t = next_.fetch_add(1, std::memory_order_relaxed);
    if (t >= tasks) break;
    fn(t, id);
  }
}

void Pool::Loop(int id, uint64_t seen) {
  for (;;) {
    const std::function<void(int, int)>* fn;
    int tasks;
    {
      std::unique_lock<std::mutex> lk(mu_);
      if (gen_.load(std::memory_order_relaxed) == seen && !stop_) {
        ++sleeping_;
        wake_.wait(lk, [&] { return gen_.load(std::memory_order_relaxed) != seen || stop_; });
        --sleeping_;
      }
      if (stop_) return;
      seen = gen_.load(std::memory_order_relaxed);
      if (!fn_ || next_.load(std::memory_order_relaxed) >= tasks_) continue;
      busy_.fetch_add(1, std::memory_order_relaxed);
      fn = fn_;
      tasks = tasks_;
    }
    Work(*fn, tasks, id);
    std::lock_guard<std::mutex> lk(mu_);
    if (busy_.fetch_sub(1, std::memory_order_release) == 1) left_.notify_one();
  }
}

}  // namespace korva::dx::raster::detail
