#pragma once
// The merge's work on a large log comes in halves, one for each side (hashing its rows,
// aligning it with the base), that share nothing: they run at once where the system
// gives a second thread, and one after the other where it does not.

#include <exception>
#include <system_error>
#include <thread>

namespace merge {

template <class Aside, class Here> void BothAtOnce(const Aside& aside, const Here& here) {
    std::exception_ptr failed;
    std::jthread thread;
    try {
        thread = std::jthread([&] {
            try {
                aside();
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        aside();
    }
    here();
    if (thread.joinable())
        thread.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace merge
