#pragma once
// The pipeline's worker threads.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace korva::dx::raster::detail {

// Runs fn(task, worker) over tasks on the calling thread (worker 0) and the workers. A run wakes
// no more workers than it has tasks for the caller to share (nor more than `helpers`), each on
// its own futex word, so that a small run wakes few threads and no woken worker waits on a lock.
// A worker joins the run when it wakes while the run is open; the caller closes the run once
// every task is taken and waits only for the workers that joined, so a worker that wakes late
// (its processor busy with another program) never delays it. Idle workers sleep: spinning
// workers take the processors from the threads that have work.
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() { Resize(0); }
  int Size() const { return static_cast<int>(workers_.size()); }
  // Starts up to n workers; fewer when the system cannot start more threads.
  void Resize(int n);
  void Run(int tasks, const std::function<void(int, int)>& fn, int helpers = INT_MAX);

 private:
  struct alignas(64) Slot {
    std::atomic<uint32_t> run{0};  // the run the worker is asked to join
    std::atomic<bool> sleeping{false};
  };
  void Work(int id);
  void Loop(int index, uint32_t seen);
  void Join(uint32_t run, int id);

  // state_: run number (high 32 bits), closed (bit 31), workers inside the run (low bits).
  static constexpr uint64_t kClosed = uint64_t(1) << 31;
  static constexpr uint64_t kBusy = kClosed - 1;

  std::vector<std::thread> workers_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> stop_{false};
  uint32_t runs_ = 0;  // the caller's count of runs
  const std::function<void(int, int)>* fn_ = nullptr;
  int tasks_ = 0;
  alignas(64) std::atomic<uint64_t> state_{0};
  alignas(64) std::atomic<int> next_{0};
  alignas(64) std::atomic<uint32_t> left_{0};  // bumped when the last joined worker leaves
  std::atomic<bool> callerSleeping_{false};
};

}  // namespace korva::dx::raster::detail
