/*
 * Builds the errors that failing members throw and supplies their standard text. Raise and
 * RaisePlatform both go through the Error constructor, which fills in a description left empty and
 * an HRESULT left zero. A statement run under Try ends there, with the number and text copied to
 * Err().
 */
#include "platform/runtime/Error.hpp"

#include <cstdio>

namespace korva::rt {

std::string ErrorText(int32_t number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 62: return "Input past end of file";
    case 91: return "Object variable or With block variable not set";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 424: return "Object required";
    case 481: return "Invalid picture";
    default: break;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "Automation error %d", number);
  return buf;
}

// platform_ comes from the hresult argument, not from hresult_ after the body: by then a run-time
// error has a nonzero code too.
Error::Error(int32_t number, std::string description, int32_t hresult, std::string source)
    : number_(number),
      description_(std::move(description)),
      hresult_(hresult),
      source_(std::move(source)),
      platform_(hresult != 0) {
  if (description_.empty()) description_ = ErrorText(number_);
  // Number 6 gives 0x800A0006; the mask keeps a larger number out of the upper half.
  if (hresult_ == 0) hresult_ = static_cast<int32_t>(0x800A0000u | static_cast<uint32_t>(number_ & 0xFFFF));
  char buf[32];
  std::snprintf(buf, sizeof buf, "error %d: ", number_);
  what_ = buf + description_;
}

void Raise(int32_t number, const std::string& description) { throw Error(number, description); }

void RaisePlatform(int32_t hresult, const std::string& description) {
  char buf[48];
  // Written in hexadecimal here, since ErrorText would show a code such as 0x80004005 as a
  // negative decimal.
  std::snprintf(buf, sizeof buf, "Automation error 0x%08X", static_cast<unsigned>(hresult));
  throw Error(hresult, description.empty() ? std::string(buf) : description, hresult);
}

}  // namespace korva::rt
