#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace korva::rt {

/// A date and time as the platform's clock calls take it.
struct SystemTime {
  /// Date: year, month (1 .. 12), day of the week (0 Sunday) and day.
  ///@{
  int16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  ///@}
  /// Time of day.
  ///@{
  int16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
  ///@}
};

/// One message box as it was shown.
struct MessageBoxRecord {
  /// The prompt, the buttons and icon style, and the title.
  ///@{
  std::string text;
  int32_t style = 0;
  std::string title;
  ///@}
};

/// What a real machine would hold for the run time: clocks, the random state, message boxes
/// and the message pump. One per host thread; hosts and tests configure it. Nothing in it
/// reaches the machine's clock unless UseRealClock(true) is chosen.
class Environment {
 public:
  // --- clocks ---------------------------------------------------------------
  /// Millisecond tick (GetTickCount / TickCount); origin is the environment's start.
  int32_t ReadTick();
  /// Seconds since local midnight as a Single.
  float ReadTimer();
  /// Sets the tick and the timer (seconds since midnight).
  ///@{
  void SetTick(int32_t ms) { tick_ = ms; }
  void SetTimer(float seconds) { timer_ = seconds; }
  ///@}
  /// Advances both clocks; the timer wraps to 0 at midnight.
  void Advance(int32_t ms);
  /// Scripted readings: each read takes the next value; when the script is empty the
  /// clock's current value is returned.
  ///@{
  void ScriptTicks(std::vector<int32_t> values) { tickScript_.assign(values.begin(), values.end()); }
  void ScriptTimer(std::vector<float> values) { timerScript_.assign(values.begin(), values.end()); }
  ///@}
  /// Reads the machine's monotonic clock from now on (on), or the virtual clocks (off).
  void UseRealClock(bool on);
  /// Whether the machine's clock is read.
  bool RealClock() const { return real_; }
  /// The virtual tick and timer as set, without taking a scripted reading.
  ///@{
  int32_t Tick() const { return tick_; }
  float Timer() const { return timer_; }
  ///@}

  /// Requests to set the machine's clock are recorded; the machine is never changed.
  /// The result is what the platform returns (0: refused, as without the privilege).
  int32_t RequestSystemTime(const SystemTime& t);
  /// The requests recorded so far.
  const std::vector<SystemTime>& SystemTimeRequests() const { return timeRequests_; }
  /// What RequestSystemTime returns from now on.
  void SetSystemTimeResult(int32_t r) { timeResult_ = r; }

  // --- random generator state --------------------------------------------------
  /// 24-bit state of Rnd; it is also the last number drawn (state / 2^24).
  uint32_t rndState = 0x50000;

  // --- message boxes --------------------------------------------------------------
  /// Records the box, prints it to standard error and returns the presenter's answer (OK = 1).
  int32_t ShowMessage(const std::string& text, int32_t style, const std::string& title);
  /// The boxes shown so far, and forgetting them.
  ///@{
  const std::vector<MessageBoxRecord>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  ///@}
  /// The answer to a box; unset, every box answers OK (1).
  std::function<int32_t(const MessageBoxRecord&)> messagePresenter;
  /// Whether boxes are printed to standard error.
  bool printMessages = true;

  // --- message pump ----------------------------------------------------------------
  /// Called by every DoEvents (tests use it to change state between frames).
  std::function<void()> doEventsHook;
  /// Set by a real backend: reads the real input that has arrived.
  std::function<void()> eventPump;
  /// The number of DoEvents calls.
  int64_t doEventsCount = 0;

  /// Resets everything to the defaults (for tests).
  void Reset();

 private:
  int32_t tick_ = 0;
  float timer_ = 0.0f;
  std::deque<int32_t> tickScript_;
  std::deque<float> timerScript_;
  bool real_ = false;
  int64_t realOrigin_ = 0;
  std::vector<SystemTime> timeRequests_;
  int32_t timeResult_ = 0;
  std::vector<MessageBoxRecord> messages_;
};

/// The environment of the calling thread.
Environment& Env();

/// Run-time services read from the environment: Timer, TickCount and DoEvents (which runs the
/// message pump and doEventsHook).
///@{
float Timer();
int32_t TickCount();
void DoEvents();
///@}
/// MsgBox(prompt, buttons, title): OK only in this system; returns 1.
int32_t MsgBox(const std::string& prompt, int32_t buttons = 0, const std::string& title = {});
/// The default title of a message box (the host program's name).
inline const char* kDefaultTitle = "Korva";

}  // namespace korva::rt
#pragma GCC visibility pop
