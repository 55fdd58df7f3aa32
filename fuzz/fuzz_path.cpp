// File names from anywhere: shortening a path for the header bar and replacing a
// name's extension.
//
// The input's first byte chooses how the rest is decoded (bit 0: raw UTF-16 code
// units, lone surrogates and all; otherwise UTF-8), the next two give the width in
// pixels, and the rest is the path.

#include "FuzzCheck.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/files/PathShorten.h"
#include "platform/text/Fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <cstring>

namespace {

// Made once and never destroyed: Qt's own globals may be gone by the time static
// objects of ours would be torn down at exit.
QGuiApplication* gApp = nullptr;
QFontMetrics* gMetrics = nullptr;

QString Trimmed(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void CheckShorten(const QString& path, int width) {
    const QFontMetrics& fm = *gMetrics;
    const QString shown = ShortenPath(path, fm, width);
    const QString whole = Trimmed(path);
    auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= width; };
    if (fits(whole)) {
        FUZZ_CHECK(shown == whole);
        return;
    }
    const QString name = whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
    FUZZ_CHECK(shown.endsWith(name));
    if (shown == name)
        return;
    // Anything but the bare name fits, and shows where directories were left out.
    FUZZ_CHECK(fits(shown));
    FUZZ_CHECK(shown.startsWith(QLatin1String(".../")) ||
               shown.startsWith(QLatin1String("/.../")) ||
               shown.startsWith(QLatin1String("~/.../")));
}

void CheckExtension(const QString& name, const QString& ext, const QString& other) {
    const QString changed = filename::ChangeFileExt(name, ext);
    FUZZ_CHECK(changed.endsWith(ext));
    const QString base = changed.chopped(ext.size());
    FUZZ_CHECK(name.startsWith(base));
    // What was replaced is the old extension: from a dot, with no folder or dot after it.
    const QString replaced = name.mid(base.size());
    FUZZ_CHECK(replaced.isEmpty() != filename::HasExtension(name));
    if (!replaced.isEmpty()) {
        FUZZ_CHECK(replaced.startsWith(QLatin1Char('.')));
        FUZZ_CHECK(!replaced.contains(QLatin1Char('/')));
        FUZZ_CHECK(replaced.lastIndexOf(QLatin1Char('.')) == 0);
    }
    FUZZ_CHECK(filename::HasExtension(changed));
    FUZZ_CHECK(filename::ChangeFileExt(changed, ext) == changed);
    FUZZ_CHECK(filename::ChangeFileExt(changed, other) == base + other);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Font metrics need a GUI application; no display is wanted for it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_path";
    static char* argv[] = {name, nullptr};
    gApp = new QGuiApplication(argc, argv);
    gMetrics = new QFontMetrics(fonts::JapaneseGothic(12));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const bool utf16 = (data[0] & 1) != 0;
    const int width = (data[1] | (data[2] << 8)) % 2048;
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    const qsizetype length = static_cast<qsizetype>(size - 3);
    QString path;
    if (utf16) {
        // Copied, since the input need not be aligned for 16-bit units.
        path.resize(length / 2);
        std::memcpy(path.data(), bytes, static_cast<size_t>(length / 2) * 2);
    } else {
        path = QString::fromUtf8(bytes, length);
    }

    CheckShorten(path, width);
    CheckExtension(path, QStringLiteral(".txt"), QStringLiteral(".csv"));
    CheckExtension(path, QStringLiteral(".csv"), QStringLiteral(".txt"));
    return 0;
}
