// The platform's exception classes: each keeps its class name and its message, so that
// error pages and error lines read as the platform writes them.
#pragma once

#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

#define PLATFORM_EXCEPTION_CLASS(Name, Base)              \
  class Name : public Base {                              \
   public:                                                \
    using Base::Base;                                     \
    const char* ClassName() const override { return #Name; } \
  };

PLATFORM_EXCEPTION_CLASS(EConvertError, Exception)
PLATFORM_EXCEPTION_CLASS(EListError, Exception)
PLATFORM_EXCEPTION_CLASS(EStreamError, Exception)
PLATFORM_EXCEPTION_CLASS(EFOpenError, EStreamError)
PLATFORM_EXCEPTION_CLASS(EFCreateError, EStreamError)
PLATFORM_EXCEPTION_CLASS(EAssertionFailed, Exception)
PLATFORM_EXCEPTION_CLASS(EInvalidGraphic, Exception)
PLATFORM_EXCEPTION_CLASS(EOutOfMemory, Exception)
PLATFORM_EXCEPTION_CLASS(EClassNotFound, Exception)
PLATFORM_EXCEPTION_CLASS(EReadError, EStreamError)

#undef PLATFORM_EXCEPTION_CLASS

// "'%s' is not a valid integer value"
[[noreturn]] void ThrowInvalidInteger(const std::string& text);
// "List index out of bounds (%d)"
[[noreturn]] void ThrowListIndex(long long index);
// `Cannot open file "%s". %s` with the absolute file name and the C-locale reason of errno.
[[noreturn]] void ThrowFileOpen(const std::string& fileName, int errorNumber);
// `Cannot create file "%s". %s`
[[noreturn]] void ThrowFileCreate(const std::string& fileName, int errorNumber);
// "%s (%s, line %d)"
[[noreturn]] void ThrowAssertion(const std::string& message, const std::string& module, int line);

// The C-locale text of an error number (never the process locale's translation).
std::string ErrorText(int errorNumber);
// The absolute form of a file name, for messages.
std::string AbsoluteFileName(const std::string& fileName);

// Class name and message of any exception: ours keep theirs, any other C++ exception is
// reported as "Exception" with its what().
struct ExceptionInfo {
  std::string className;
  std::string message;
};
ExceptionInfo DescribeException(const std::exception& e);

}  // namespace platform
