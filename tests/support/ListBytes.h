#pragma once
// Byte strings between the tests' Qt types and the work list's std::string, and the
// work list's contents as a list to compare.

#include "storage/LightStr.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cstddef>
#include <string>

// Byte literals that may hold NUL.
template <size_t N> QByteArray B(const char (&s)[N]) {
    return QByteArray(s, N - 1);
}

inline std::string S(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline QByteArray Q(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QByteArrayList Contents(const TLightStrings& list) {
    QByteArrayList out;
    for (int i = 0; i < list.FCount(); ++i)
        out << Q(list.Get(i));
    return out;
}

inline void Fill(TLightStrings& list, const QByteArrayList& strings) {
    for (const QByteArray& s : strings)
        list.Add(S(s));
}
