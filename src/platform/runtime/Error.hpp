#pragma once
#include <cstdint>
#include <exception>
#include <string>

#pragma GCC visibility push(default)
namespace korva::rt {

/// Run-time error numbers used across the system.
enum ErrNumber : int32_t {
  errInvalidCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscript = 9,
  errFixedArray = 10,
  errDivByZero = 11,
  errTypeMismatch = 13,
  errBadFileName = 52,
  errFileNotFound = 53,
  errPastEnd = 62,
  errObjectNotSet = 91,
  errInvalidNull = 94,
  errInvalidProperty = 380,
  errObjectRequired = 424,
  errInvalidPicture = 481,
};

/// The error a failing member raises: an automation error number with its text and, for a
/// platform failure, the HRESULT (then also the number, as the automation layer reports it).
class Error : public std::exception {
 public:
  /// An error with its number, text (empty: the standard text), platform HRESULT (0 for a
  /// run-time error) and source.
  Error(int32_t number, std::string description, int32_t hresult = 0, std::string source = {});

  /// The automation error number (the platform's code for a platform failure).
  int32_t Number() const noexcept { return number_; }
  /// The error's text.
  const std::string& Description() const noexcept { return description_; }
  /// The platform's code, or 0x800A0000 + Number for a run-time error.
  int32_t HResult() const noexcept { return hresult_; }
  /// Where the error was raised, when known.
  const std::string& Source() const noexcept { return source_; }
  /// Whether a platform call failed (DDERR_..., D3DERR_..., DSERR_...).
  bool IsPlatform() const noexcept { return platform_; }
  /// "error N: text", for logs.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  std::string description_;
  int32_t hresult_;
  std::string source_;
  bool platform_;
  std::string what_;
};

/// Standard text of a run-time error number ("Overflow", "Subscript out of range"...).
std::string ErrorText(int32_t number);

/// Raises a run-time error with its standard text (or the given one).
[[noreturn]] void Raise(int32_t number, const std::string& description = {});
/// Raises a platform failure: number and HRESULT are the platform's code.
[[noreturn]] void RaisePlatform(int32_t hresult, const std::string& description = {});

/// The last error seen by a statement run in skip mode (Err object of the thread).
struct LastError {
  /// Err.Number: 0 when the step succeeded.
  int32_t number = 0;
  /// Err.Description.
  std::string description;
};
/// The calling thread's Err object.
LastError& Err();

/// Runs one statement of a member that continues after errors; returns false when it failed.
template <class F>
bool Try(F&& step) {
  try {
    step();
    return true;
  } catch (const Error& e) {
    Err().number = e.Number();
    Err().description = e.Description();
    return false;
  }
}

}  // namespace korva::rt
#pragma GCC visibility pop
