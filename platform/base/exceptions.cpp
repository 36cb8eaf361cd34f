/*
 * Builds the fixed English messages of the platform's exceptions and throws them. File errors join
 * the absolute file name with the C-locale reason for the error number. DescribeException reads
 * any exception back as a class name and a message.
 */
#include "platform/base/exceptions.h"

#include <locale.h>
#include <string.h>

#include "platform/base/text.h"

namespace platform {

void ThrowInvalidInteger(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

void ThrowListIndex(long long index) {
  throw EListError(text::Format("List index out of bounds (%lld)", index));
}

std::string ErrorText(int errorNumber) {
  // One C locale is made on the first call and kept for the process, so the reason reads the same
  // whatever the process locale is; if it cannot be made, the text is just the number.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return "Error " + std::to_string(errorNumber);
  return strerror_l(errorNumber, c_locale);
}

std::string AbsoluteFileName(const std::string& fileName) {
  // Only a leading slash counts as absolute; any other name is joined to the current directory
  // unchanged.
  if (text::StartsWith(fileName, "/")) return fileName;
  std::string cwd = text::fs_path::GetCurrentDir();
  return cwd + "/" + fileName;
}

void ThrowFileOpen(const std::string& fileName, int errorNumber) {
  throw EFOpenError("Cannot open file \"" + AbsoluteFileName(fileName) + "\". " +
                    ErrorText(errorNumber));
}

void ThrowFileCreate(const std::string& fileName, int errorNumber) {
  throw EFCreateError("Cannot create file \"" + AbsoluteFileName(fileName) + "\". " +
                      ErrorText(errorNumber));
}

void ThrowAssertion(const std::string& message, const std::string& module, int line) {
  throw EAssertionFailed(message + " (" + module + ", line " + std::to_string(line) + ")");
}

ExceptionInfo DescribeException(const std::exception& e) {
  // ClassName is virtual, so an EFOpenError reports "EFOpenError" rather than "EStreamError".
  if (auto* ours = dynamic_cast<const Exception*>(&e)) return {ours->ClassName(), ours->Message()};
  return {"Exception", e.what()};
}

}  // namespace platform
