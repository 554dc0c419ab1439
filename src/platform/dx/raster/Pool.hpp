#pragma once
// The pipeline's worker threads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korva::dx::raster::detail {

// Runs fn(task, worker) over tasks on the calling thread (worker 0) and the workers. A worker
// joins a run when it wakes while tasks are left; the run is over when every joined worker has
// left, so a worker that wakes late never delays it. Idle workers sleep, and a run wakes no more
// of them than it has tasks for the caller to share: spinning workers take the processors from
// the threads that have work, so that more threads would draw a small scene more slowly.
class Pool {
 public:
  ~Pool() { Resize(0); }
  int Size() const { return static_cast<int>(workers_.size()); }
  // Starts up to n workers; fewer when the system cannot start more threads.
  void Resize(int n);
  void Run(int tasks, const std::function<void(int, int)>& fn);

 private:
  void Work(const std::function<void(int, int)>& fn, int tasks, int id);
  void Loop(int id, uint64_t seen);

  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable wake_, left_;
  std::atomic<uint64_t> gen_{0};
  bool stop_ = false;
  int sleeping_ = 0;
  const std::function<void(int, int)>* fn_ = nullptr;
  int tasks_ = 0;
  std::atomic<int> next_{0};
  std::atomic<int> busy_{0};
};

}  // namespace korva::dx::raster::detail
