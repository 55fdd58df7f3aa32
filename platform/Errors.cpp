/*
 * Turns operating-system error numbers into the program's file error codes, and those codes into
 * Japanese messages in the code page. An error raised from errno takes both steps: the number is
 * mapped first, then the constructor looks up the text for the mapped code.
 */
#include "platform/Errors.h"

#include "platform/text/Cp932.h"

#include <cerrno>

// The base is built before FErrorCode is set, so the text must come from the parameter, not the
// field.
EInOutError::EInOutError(int code) : Exception(TextFor(code)), FErrorCode(code) {}

std::string EInOutError::TextFor(int code) {
    switch (code) {
    case ioerr::FileNotFound:
        return cp932::Bytes(QStringLiteral("ﾌｧｲﾙが見つかりません"));
    case ioerr::InvalidFileName:
        return cp932::Bytes(QStringLiteral("不正なﾌｧｲﾙ名です"));
    case ioerr::TooManyOpenFiles:
        return cp932::Bytes(QStringLiteral("ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます"));
    case ioerr::AccessDenied:
        return cp932::Bytes(QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました"));
    case ioerr::ReadBeyondEnd:
        return cp932::Bytes(QStringLiteral("ﾌｧｲﾙの末尾以降を読み込みました"));
    case ioerr::DiskFull:
        return cp932::Bytes(QStringLiteral("ﾃﾞｨｽｸがいっぱいです"));
    case ioerr::InvalidNumericInput:
        return cp932::Bytes(QStringLiteral("入力値が数値ではありません"));
    default:
        return cp932::Bytes(QStringLiteral("I/O ｴﾗｰ (%1)").arg(code));
    }
}

int EInOutError::CodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ioerr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return ioerr::InvalidFileName;
    case EMFILE:
    case ENFILE:
        return ioerr::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return ioerr::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ioerr::DiskFull;
    // EIO is 5 on Linux, the same as AccessDenied, so it becomes DeviceError.
    default:
        // Numbers that coincide with one of the codes above would tell a wrong story.
        if (err <= ioerr::AccessDenied || err == ioerr::ReadBeyondEnd || err == ioerr::DiskFull ||
            err == ioerr::InvalidNumericInput)
            return ioerr::DeviceError;
        // EPIPE, 32 on Linux, stays 32, and TextFor puts that number in its general message.
        return err;
    }
}

// Call this right after the failure, since another library call may overwrite errno.
void EInOutError::RaiseLastOSError() {
    throw EInOutError(CodeFromErrno(errno));
}
