/*
 * Serves clock readings, message boxes and event pumping from the calling thread's environment, so
 * a run can be driven by set or scripted values. A clock read takes the next scripted value first,
 * then the machine's clock if chosen, then the stored value. The value read is stored, so Advance
 * and later virtual readings go on from it.
 */
#include "platform/runtime/Environment.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace korva::rt {

namespace {
int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
float RealSecondsSinceMidnight() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<float>(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + static_cast<double>(ms) / 1000.0);
}
}  // namespace

int32_t Environment::ReadTick() {
  if (!tickScript_.empty()) {
    tick_ = tickScript_.front();
    tickScript_.pop_front();
    return tick_;
  }
  // The elapsed time is cut to 32 bits, so the tick wraps from 2147483647 to -2147483648.
  if (real_) tick_ = static_cast<int32_t>(static_cast<uint32_t>(SteadyMs() - realOrigin_));
  return tick_;
}

float Environment::ReadTimer() {
  if (!timerScript_.empty()) {
    timer_ = timerScript_.front();
    timerScript_.pop_front();
    return timer_;
  }
  if (real_) timer_ = RealSecondsSinceMidnight();
  return timer_;
}

void Environment::Advance(int32_t ms) {
  tick_ = static_cast<int32_t>(static_cast<uint32_t>(tick_) + static_cast<uint32_t>(ms));
  double t = static_cast<double>(timer_) + ms / 1000.0;
  t = std::fmod(t, 86400.0);
  // fmod keeps the sign of its operand: from 1 s, a step of -2000 ms gives -1, which becomes
  // 86399.
  if (t < 0) t += 86400.0;
  timer_ = static_cast<float>(t);
}

void Environment::UseRealClock(bool on) {
  real_ = on;
  // Sets the origin back by the current tick so that real readings continue from it instead of
  // jumping.
  if (on) realOrigin_ = SteadyMs() - static_cast<uint32_t>(tick_);
}

int32_t Environment::RequestSystemTime(const SystemTime& t) {
  timeRequests_.push_back(t);
  return timeResult_;
}

int32_t Environment::ShowMessage(const std::string& text, int32_t style, const std::string& title) {
  MessageBoxRecord r{text, style, title.empty() ? std::string(kDefaultTitle) : title};
  messages_.push_back(r);
  if (printMessages) std::fprintf(stderr, "[%s] %s\n", r.title.c_str(), r.text.c_str());
  if (messagePresenter) return messagePresenter(r);
  return 1;
}

void Environment::Reset() { *this = Environment(); }

float Timer() { return Env().ReadTimer(); }
int32_t TickCount() { return Env().ReadTick(); }

void DoEvents() {
  auto& e = Env();
  ++e.doEventsCount;
  // The pump runs first, so the hook sees the state after input has been read.
  if (e.eventPump) e.eventPump();
  if (e.doEventsHook) e.doEventsHook();
}

int32_t MsgBox(const std::string& prompt, int32_t buttons, const std::string& title) {
  return Env().ShowMessage(prompt, buttons, title);
}

}  // namespace korva::rt
