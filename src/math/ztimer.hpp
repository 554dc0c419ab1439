#pragma once
#include <cstdint>
#include <string>

#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// A stopwatch with whole-second marks taken from the seconds-since-midnight clock, its span
/// as "m:ss" text, and a request to set the machine's date.
class ztimer : public rt::Object {
 public:
  /// Asks the platform's clock service for 00:00:00 UTC of that day; always returns False.
  rt::Boolean SETsytemDate(int16_t Jour, int16_t MOIS, int16_t Année);
  /// Starts the stopwatch at the current time.
  void Start_Timer();
  /// Stops the stopwatch with one rounded reading of the clock.
  void Stop_Timer();
  /// Seconds from the start mark to the stop mark; a span across midnight counts forward.
  int32_t Timer_Duration() const;
  /// The same span as minutes and two-digit seconds ("1:05", "100:00").
  std::string DURATION() const;
  /// Minutes and seconds text from digit strings; only single tens and units digits are
  /// written, so values beyond two digits lose parts of their text.
  std::string putstring(const rt::Variant& X1, const rt::Variant& x2);

 private:
  int32_t Span() const;

  int32_t StartMark = 0;
  int32_t StopMark = 0;
  rt::SystemTime DateTemplate{};
  rt::SystemTime DateWork{};
};

}  // namespace korva
#pragma GCC visibility pop
