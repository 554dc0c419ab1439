/*
 * Hands numbered tasks to the calling thread and to sleeping workers, which all draw from one
 * shared counter. Run publishes the function and task count through state_, then changes the run
 * word of each worker it wants; Loop notices the change, and Join enters only while state_ still
 * shows that run open. Run and Resize change plain fields without a lock, so calls to them must
 * not overlap, nor may a task call either.
 */
#include "platform/dx/raster/Pool.hpp"

#include <emmintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace korva::dx::raster::detail {

namespace {

// Sleeps while *word holds `value` (or until woken); returns at once when it does not.
void FutexWait(std::atomic<uint32_t>& word, uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void Pool::Resize(int n) {
  if (!workers_.empty()) {
    stop_.store(true);
    for (int i = 0; i < Size(); ++i) {
      // Any value other than the last one seen ends the wait in Loop, which then finds stop_ set.
      slots_[i].run.fetch_add(1);
      if (slots_[i].sleeping.load()) FutexWake(slots_[i].run);
    }
    for (auto& t : workers_) t.join();
    workers_.clear();
    stop_.store(false);
  }
  if (n <= 0) return;
  slots_ = std::make_unique<Slot[]>(static_cast<size_t>(n));
  // New workers count the current run as already seen, so they sleep until the next one.
  const uint32_t start = runs_;
  for (int i = 0; i < n; ++i) slots_[i].run.store(start, std::memory_order_relaxed);
  try {
    workers_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) workers_.emplace_back([this, i, start] { Loop(i, start); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void Pool::Run(int tasks, const std::function<void(int, int)>& fn, int helpers) {
  // With 8 workers and 3 tasks this wakes 2; with one task or none the caller does it all.
  const int wake = std::min({Size(), tasks - 1, helpers});
  if (wake <= 0) {
    for (int i = 0; i < tasks; ++i) fn(i, 0);
    return;
  }
  if (++runs_ == 0) ++runs_;  // a worker's slot never asks it to join run 0 again
  fn_ = &fn;
  tasks_ = tasks;
  next_.store(0, std::memory_order_relaxed);
  // Clears the closed bit and busy count too; the release makes fn_, tasks_ and next_ visible to a
  // worker that joins.
  state_.store(uint64_t(runs_) << 32, std::memory_order_release);
  for (int i = 0; i < wake; ++i) {
    Slot& s = slots_[i];
    s.run.store(runs_, std::memory_order_seq_cst);
    // Loop stores sleeping and then reads run, the reverse of this order, so one side must see the
    // other and no wake is lost.
    if (s.sleeping.load(std::memory_order_seq_cst)) FutexWake(s.run);
  }
  Work(0);
  // Every task is taken: no worker joins from now on; those inside finish in moments.
  uint64_t st = state_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed;
  for (int spin = 0; (st & kBusy) != 0 && spin < 2048; ++spin) {
    _mm_pause();
    st = state_.load(std::memory_order_acquire);
  }
  while ((st & kBusy) != 0) {
    callerSleeping_.store(true, std::memory_order_seq_cst);
    // Read before state_: if the last worker leaves after the check, left_ has changed and the
    // wait returns at once.
    const uint32_t seen = left_.load(std::memory_order_seq_cst);
    st = state_.load(std::memory_order_seq_cst);
    if ((st & kBusy) != 0) FutexWait(left_, seen);
    callerSleeping_.store(false, std::memory_order_relaxed);
    st = state_.load(std::memory_order_acquire);
  }
  fn_ = nullptr;
}

void Pool::Work(int id) {
  const std::function<void(int, int)>& fn = *fn_;
  const int tasks = tasks_;
  for (;;) {
    // Each thread overshoots once, so next_ ends above tasks.
    const int t = next_.fetch_add(1, std::memory_order_relaxed);
    if (t >= tasks) break;
    fn(t, id);
  }
}

// One compare-exchange checks run number and closed bit while adding to the busy count, so no
// worker can slip in after closing.
void Pool::Join(uint32_t run, int id) {
  uint64_t st = state_.load(std::memory_order_acquire);
  do {
    if ((st >> 32) != run || (st & kClosed) != 0) return;  // that run is over
  } while (!state_.compare_exchange_weak(st, st + 1, std::memory_order_acq_rel, std::memory_order_acquire));
  Work(id);
  st = state_.fetch_sub(1, std::memory_order_seq_cst) - 1;
  if ((st & kBusy) == 0 && (st & kClosed) != 0) {
    left_.fetch_add(1, std::memory_order_seq_cst);
    if (callerSleeping_.load(std::memory_order_seq_cst)) FutexWake(left_);
  }
}

void Pool::Loop(int index, uint32_t seen) {
  Slot& slot = slots_[index];
  for (;;) {
    uint32_t run = slot.run.load(std::memory_order_acquire);
    while (run == seen) {
      slot.sleeping.store(true, std::memory_order_seq_cst);
      if (slot.run.load(std::memory_order_seq_cst) == seen) FutexWait(slot.run, seen);
      slot.sleeping.store(false, std::memory_order_relaxed);
      run = slot.run.load(std::memory_order_acquire);
    }
    if (stop_.load()) return;
    seen = run;
    Join(run, index + 1);
  }
}

}  // namespace korva::dx::raster::detail
