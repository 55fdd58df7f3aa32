// The work list reading any file: the lines must be exactly those a plain reading of
// the text-file rules gives, also when the read fails part-way.
//
// The input's first byte steers a read failure: with its top bit set, reading fails
// after (byte & 0x7F) bytes. The rest of the input is the file.

#include "FuzzCheck.h"
#include "platform/Errors.h"
#include "storage/FileRead.h"
#include "storage/LightStr.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

QString gPath;
std::string gNativePath;

// Lines ended by CR LF or a lone CR in bytes, with byte 26 ending the file. When
// complete is set only lines with their CR count (what a failed read has added).
std::vector<std::string> ExpectedLines(std::string_view bytes, bool complete) {
    if (const size_t z = bytes.find('\x1A'); z != std::string_view::npos)
        bytes = bytes.substr(0, z);
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines.push_back(current);
            current.clear();
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            current += bytes[i];
        }
    }
    if (!complete && !current.empty())
        lines.push_back(current);
    return lines;
}

void WriteFile(std::string_view bytes) {
    const int fd = ::open(gNativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
    FUZZ_CHECK(::close(fd) == 0);
}

void CheckList(const TLightStrings& list, const std::vector<std::string>& expected) {
    FUZZ_CHECK(list.FCount() == static_cast<int>(expected.size()));
    FUZZ_CHECK(list.FCapacity() >= list.FCount());
    for (int i = 0; i < list.FCount(); ++i)
        FUZZ_CHECK(list.At(i) == expected[static_cast<size_t>(i)]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A file system in memory when there is one: rewriting a file on disk for every
    // input would make the disk, not the reader, the thing being measured.
    const char* dir = std::getenv("TMPDIR");
    if (::access("/dev/shm", W_OK) == 0)
        dir = "/dev/shm";
    gNativePath = std::string(dir && *dir ? dir : "/tmp") + "/quill-fuzz-lightstr-" +
                  std::to_string(::getpid()) + ".txt";
    std::atexit([] { ::unlink(gNativePath.c_str()); });
    gPath = QString::fromLocal8Bit(gNativePath.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const unsigned char steer = data[0];
    const std::string_view file = fuzz::AsText(data + 1, size - 1);
    WriteFile(file);

    TLightStrings list;
    list.Add("left from before");
    if (!(steer & 0x80)) {
        list.LoadFromFile(gPath);
        CheckList(list, ExpectedLines(file, false));
        FUZZ_CHECK(list.FCapacity() == list.FCount());
        return 0;
    }

    // The failure comes with the first read after that many bytes have arrived; a read
    // that already met byte 26 is the last one, and a file shorter than the allowance
    // ends before the failure is due.
    const size_t allowed = steer & 0x7F;
    const size_t delivered = std::min(allowed, file.size());
    const bool endMarkSeen = file.substr(0, delivered).find('\x1A') != std::string_view::npos;
    const bool fails = allowed <= file.size() && !endMarkSeen;
    fileread::SetReadFaultForTesting(static_cast<long long>(allowed), EIO);
    bool raised = false;
    try {
        list.LoadFromFile(gPath);
    } catch (const EInOutError& e) {
        raised = true;
        FUZZ_CHECK(e.ErrorCode() == EInOutError::CodeFromErrno(EIO));
    }
    fileread::SetReadFaultForTesting(-1, 0);
    FUZZ_CHECK(raised == fails);
    if (fails)
        CheckList(list, ExpectedLines(file.substr(0, delivered), true));
    else
        CheckList(list, ExpectedLines(file, false));
    return 0;
}
