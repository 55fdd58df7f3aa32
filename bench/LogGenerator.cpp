/*
 * Builds synthetic diary logs in memory and writes them to disk. A seeded generator makes one
 * entry at a time in Shift-JIS: a stamp, a log text and a memo, each quoted where the format needs
 * it. The finished bytes are converted to UTF-8 as a whole when asked for, so both encodings hold
 * the same entries. The find log and the huge-cell log add fixed lines around generated or
 * repeated words, and the write functions pass the finished bytes to one shared helper.
 */
#include "LogGenerator.h"

#include "platform/text/Cp932.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace benchlog {

namespace {

// Words of an office diary. Some carry a second byte of 0x5C (表, ソ, 予, 能), the
// half-width katakana are single bytes above 0x80, and ㈱ is one of the code page's
// own additions.
const QStringList kJapanese = {
    QStringLiteral("会議"),     QStringLiteral("資料"),       QStringLiteral("準備"),
    QStringLiteral("確認"),     QStringLiteral("打ち合わせ"), QStringLiteral("発注"),
    QStringLiteral("至急"),     QStringLiteral("報告"),       QStringLiteral("東京"),
    QStringLiteral("大阪"),     QStringLiteral("出張"),       QStringLiteral("見積もり"),
    QStringLiteral("請求書"),   QStringLiteral("電話"),       QStringLiteral("折り返し"),
    QStringLiteral("予定"),     QStringLiteral("完了"),       QStringLiteral("検討"),
    QStringLiteral("修正"),     QStringLiteral("納品"),       QStringLiteral("来週"),
    QStringLiteral("担当"),     QStringLiteral("田中さん"),   QStringLiteral("佐藤さん"),
    QStringLiteral("経費精算"), QStringLiteral("議事録"),     QStringLiteral("仕様書"),
    QStringLiteral("表示"),     QStringLiteral("ソフト"),     QStringLiteral("機能"),
    QStringLiteral("ｼｽﾃﾑ"),     QStringLiteral("ﾃｽﾄ"),        QStringLiteral("㈱山田商事"),
    QStringLiteral("在庫"),     QStringLiteral("日報"),       QStringLiteral("返信"),
};

// None of these words holds a blank, comma or quote, so whether a text gets quoted depends on what
// is put between and around its words.
const QStringList kAscii = {
    QStringLiteral("done"),    QStringLiteral("ok"),      QStringLiteral("call"),
    QStringLiteral("Tokyo"),   QStringLiteral("room-12"), QStringLiteral("v2.1"),
    QStringLiteral("PR#42"),   QStringLiteral("TODO"),    QStringLiteral("backup"),
    QStringLiteral("invoice"), QStringLiteral("10:30"),   QStringLiteral("3F"),
    QStringLiteral("mail"),    QStringLiteral("deploy"),  QStringLiteral("Q2"),
};

// Holds the running clock and the random sequence, so entries must be made in order by one
// instance. Adding, removing or reordering a single draw changes the bytes of everything after it.
class Writer {
public:
    // The words are converted once here, so making an entry only copies bytes.
    explicit Writer(uint64_t seed) : FRandom(seed) {
        for (const QString& w : kJapanese)
            FJapanese.push_back(cp932::Bytes(w));
        for (const QString& w : kAscii)
            FAscii.push_back(cp932::Bytes(w));
        FComma = cp932::Bytes(QStringLiteral("、"));
        FOpenBracket = cp932::Bytes(QStringLiteral("「"));
        FCloseBracket = cp932::Bytes(QStringLiteral("」"));
    }

    void Entry(std::string& out) {
        // Entries follow each other by a few minutes, some by hours.
        FSeconds += Below(100) < 90 ? 60 + Below(1800) : 3600 + Below(36000);
        std::string field;
        // A blank cell is a single space, which Field then writes as a quoted space.
        if (Below(100) < 5)
            field.assign(1, ' ');
        else
            Stamp(field);
        Field(field, out);
        out.push_back(',');

        field.clear();
        if (Below(100) < 3)
            field.assign(1, ' ');
        else
            Text(field, 1 + Below(4), false);
        Field(field, out);
        out.push_back(',');

        field.clear();
        if (Below(100) < 15)
            field.assign(1, ' ');
        else
            Text(field, 2 + Below(5), true);
        Field(field, out);
        out.append("\r\n");
    }

private:
    // Gives 0 to n - 1; n must be above zero. The plain remainder keeps the numbers the same with
    // every standard library, which the standard's distribution classes do not promise.
    int Below(int n) { return static_cast<int>(FRandom() % static_cast<uint64_t>(n)); }

    void Stamp(std::string& out) {
        // Days from 2015-01-01 by a simple calendar of the years' real month lengths.
        long long days = FSeconds / 86400;
        const int secondOfDay = static_cast<int>(FSeconds % 86400);
        int year = 2015;
        // Takes off whole years until the rest falls inside one. Day 400 less the 365 of 2015
        // leaves 35 in 2016; the month loop below takes off January's 31 and leaves 4, giving
        // 2016/02/05.
        for (;;) {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            const int length = leap ? 366 : 365;
            if (days < length)
                break;
            days -= length;
            ++year;
        }
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int month = 0;
        // days is below the year's length here, so the loop ends by December and month stays a
        // valid index.
        while (days >= monthDays[month]) {
            days -= monthDays[month];
            ++month;
        }
        char text[64];
        // At midnight, and about once in a thousand otherwise, the stamp is a date alone. The hour
        // has no leading zero: second 32703 of the day gives 9:05:03.
        if (secondOfDay == 0 || Below(1000) == 0) {
            std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month + 1,
                          static_cast<int>(days) + 1);
        } else {
            std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", year, month + 1,
                          static_cast<int>(days) + 1, secondOfDay / 3600, secondOfDay / 60 % 60,
                          secondOfDay % 60);
        }
        out.append(text);
    }

    // Only a memo gets commas between its words; the log text column is joined by blanks or
    // nothing.
    void Text(std::string& out, int words, bool memo) {
        bool lastAscii = false;
        for (int i = 0; i < words; ++i) {
            const bool ascii = Below(100) < 35;
            if (i > 0) {
                // In a memo, 0 to 9 gives an ASCII comma, 10 to 19 a Japanese one and 20 to 29 a
                // blank; elsewhere 0 to 29 gives a blank. Above that, Japanese words run together,
                // but two ASCII words still get a blank so that they stay apart.
                const int gap = Below(100);
                if (memo && gap < 10)
                    out.append(", ");
                else if (memo && gap < 20)
                    out.append(FComma);
                else if ((ascii && lastAscii) || gap < 30)
                    out.push_back(' ');
            }
            const std::vector<std::string>& list = ascii ? FAscii : FJapanese;
            const std::string& word =
                list[static_cast<size_t>(Below(static_cast<int>(list.size())))];
            if (!ascii && Below(100) < 4) {
                out.push_back('"');
                out.append(word);
                out.push_back('"');
            } else if (!ascii && Below(100) < 4) {
                out.append(FOpenBracket);
                out.append(word);
                out.append(FCloseBracket);
            } else {
                out.append(word);
            }
            lastAscii = ascii;
        }
    }

    // A field as the program writes it: quoted, with its quotes doubled, when it holds a
    // blank, a control byte, a quote or a comma.
    static void Field(const std::string& text, std::string& out) {
        bool quote = false;
        for (size_t i = 0; i < text.size(); i += cp932::CharLength(text, i)) {
            const auto b = static_cast<unsigned char>(text[i]);
            if ((b >= 1 && b <= 32) || b == '"' || b == ',') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            out.append(text);
            return;
        }
        out.push_back('"');
        // Copies whole characters, doubling just the single-byte quotes: a "b" becomes "a ""b"""
        // with the outer pair added.
        for (size_t i = 0; i < text.size();) {
            const size_t len = cp932::CharLength(text, i);
            if (len == 1 && text[i] == '"')
                out.push_back('"');
            out.append(text, i, len);
            i += len;
        }
        out.push_back('"');
    }

    std::mt19937_64 FRandom;
    // Seconds since the start of 2015; it only grows, so stamps never run backwards.
    long long FSeconds = 0;
    std::vector<std::string> FJapanese;
    std::vector<std::string> FAscii;
    std::string FComma;
    std::string FOpenBracket;
    std::string FCloseBracket;
};

// The same text in the encoding asked for: the generator writes Shift-JIS, and every
// character of it has a UTF-8 form.
std::string InEncoding(std::string cp932Bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return cp932Bytes;
    const QByteArray utf8 = cp932::ToUnicode(cp932Bytes).toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

} // namespace

// entries must not be negative, since it is cast to an unsigned size for the reserve. Zero gives
// an empty log.
std::string MakeLog(int entries, uint64_t seed, TextEncoding encoding) {
    Writer writer(seed);
    std::string out;
    out.reserve(static_cast<size_t>(entries) * 64);
    for (int i = 0; i < entries; ++i)
        writer.Entry(out);
    return InEncoding(std::move(out), encoding);
}

namespace {
// Replaces an existing file; a short write counts as failure.
bool WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}
} // namespace

bool WriteLog(const QString& path, int entries, uint64_t seed, TextEncoding encoding) {
    return WriteBytes(path, MakeLog(entries, seed, encoding));
}

std::string MakeFindLog(int entries, uint64_t seed, TextEncoding encoding) {
    // With entries at zero or one, the log is the closing entry alone.
    std::string log = MakeLog(std::max(entries - 1, 0), seed, encoding);
    // This line bypasses Field, so the quotes its blank calls for are written by hand. Only the
    // searched text needs converting, the rest being ASCII.
    log += "\"2031/03/04 9:10:11\",";
    log += InEncoding(cp932::Bytes(QStringLiteral("資料999997")), encoding);
    log += ",done\r\n";
    return log;
}

bool WriteFindLog(const QString& path, int entries, uint64_t seed, TextEncoding encoding) {
    return WriteBytes(path, MakeFindLog(entries, seed, encoding));
}

std::string MakeHugeCellLog(size_t logBytes) {
    std::string words;
    for (const QString& w : {QStringLiteral("会議"), QStringLiteral("room-12"),
                             QStringLiteral("資料"), QStringLiteral("done")})
        words += cp932::Bytes(w) + ' ';
    std::string log;
    // The fixed text around the long cell takes 63 bytes, so the string never has to grow.
    log.reserve(logBytes + 64);
    log += "\"2026/12/16 9:05:03\",\"";
    const size_t start = log.size();
    // The last piece is cut to reach logBytes exactly: the words take 23 bytes, so 50 is filled by
    // 23, 23 and 4.
    while (log.size() - start < logBytes)
        log.append(words, 0, std::min(words.size(), logBytes - (log.size() - start)));
    log += "\",memo\r\n\"2026/12/16 9:06:10\",short,memo\r\n";
    return log;
}

bool WriteHugeCellLog(const QString& path, size_t logBytes) {
    return WriteBytes(path, MakeHugeCellLog(logBytes));
}

} // namespace benchlog
