#pragma once
// Large buffers that are filled once from end to end (a loaded log, a saved or exported
// text, its Unicode form for the clipboard) cost a page fault per 4 KB page touched, and
// page faults are dear. Advising huge pages makes that one fault per 2 MB where the
// system offers them; elsewhere the advice is refused and nothing changes but the speed.

#include <QString>
#include <cstddef>

namespace hugepages {

constexpr size_t kHugePage = size_t{2} << 20;

// Advises the whole pages that lie inside [data, data + bytes) when they are many.
void Advise(void* data, size_t bytes);

// A string of length characters left uninitialized, advised as above, for a text that
// is written once from end to end.
QString UninitializedString(qsizetype length);

} // namespace hugepages
