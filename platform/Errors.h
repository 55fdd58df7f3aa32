#pragma once
// The program's error classes. Messages are byte strings in the code page, since
// they may quote a cell's text; the error box decodes them for the screen.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A text that is not a date or time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file input or output error, with its code and the code's text.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return FErrorCode; }

    // The text shown for a code.
    static std::string TextFor(int code);
    // Maps an operating-system error number onto the codes the program reports.
    static int CodeFromErrno(int err);
    // Raises the error for the current errno.
    [[noreturn]] static void RaiseLastOSError();

private:
    int FErrorCode;
};

namespace ioerr {
constexpr int FileNotFound = 2;
constexpr int InvalidFileName = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int ReadBeyondEnd = 100;
constexpr int DiskFull = 101;
constexpr int InvalidNumericInput = 106;
// A device error with no closer code; the number is the system's own for it.
constexpr int DeviceError = 1117;
} // namespace ioerr
