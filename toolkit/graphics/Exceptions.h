#pragma once
// The exception classes that drawing code and the toolkit raise. Every
// error reaches the caller as one of these; the application object shows
// its Message and the program goes on.
#include <exception>
#include <string>
#include <string_view>

// The text a report of `message` shows, so that every report reads alike:
// a capital first, a full stop last ("Range check error" is reported as
// "Range check error."). The messages themselves stay as raised.
std::string ReportText(std::string_view message);

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// A value does not fit its 8-, 16- or 32-bit destination.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
  explicit ERangeError(std::string message) : Exception(std::move(message)) {}
};

// A 32-bit sum, difference or product overflowed.
class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception("Arithmetic overflow") {}
};

// A division by zero (integer or floating point).
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
  explicit EZeroDivide(std::string message) : Exception(std::move(message)) {}
};

// A file could not be read or written; the message names the file.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// A file was read but does not hold a usable picture; the message names it.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A bitmap size that the store cannot hold.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};
