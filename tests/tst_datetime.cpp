// Regional date and time settings: printing stamps in the short date and long time forms,
// and reading them back with the stamp parser.

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/text/Cp932.h"

#include <QDateTime>
#include <QTest>
#include <functional>
#include <optional>

// Tests the code that prints a TDateTime as date and time text and reads such text back. Most
// tests are table-driven: a function ending in _data fills rows, and the test of the same name
// fetches each row's columns and checks one call or a small group of calls. Rows name their
// regional settings by a string, which Settings() turns into a FormatSettings. Text reaches the
// code as code-page bytes, so small helpers convert between QString, QByteArray and std::string.
// The last two tests join the halves: printed stamps must parse back to the same value, and every
// short text over a small alphabet must either parse to a valid value or raise EConvertError.
Q_DECLARE_METATYPE(TDateTime)

char* toString(const TDateTime& v) {
    // QCOMPARE calls this overload to show both values when they differ. It has to return a heap
    // buffer made with new[], as qstrdup does, because QTest releases the result with delete[].
    // Fields are not padded, so 3 May 2001 9:05:03 shows as 2001-5-3 9:5:3.
    return qstrdup(QStringLiteral("%1-%2-%3 %4:%5:%6")
                       .arg(v.Year)
                       .arg(v.Month)
                       .arg(v.Day)
                       .arg(v.Hour)
                       .arg(v.Minute)
                       .arg(v.Second)
                       .toLatin1()
                       .constData());
}

namespace {

// The time parts default to zero, so a call with three arguments, such as DT(2001, 5, 3), means
// midnight of that day.
TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return TDateTime{y, mo, d, h, mi, s};
}

// Program texts in the code page.
QByteArray J(const QString& text) {
    // Rows with Japanese text go through here because the formatter and parser work on code-page
    // bytes, not on Unicode. Plain ASCII rows can be written as byte literals directly.
    const std::string bytes = cp932::Bytes(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Passing the size explicitly copies the whole array, where a bare pointer would stop at the first
// zero byte.
std::string Std(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The reverse of Std(). Results are compared as QByteArray, for which QTest can print the
// differing bytes when a comparison fails.
QByteArray Qba(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// " は日付または時刻ではありません" after the quoted text, in the code page.
const QByteArray kNotADateTimeSuffix("' \x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd\x8e\x9e"
                                     "\x8d\x8f\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
                                     "\x82\xf1");

// The regional forms the tests run under, by name.
FormatSettings Settings(const QString& name) {
    // Each branch changes only the fields in which its form differs from the defaults, so a change
    // to Default() also shifts the forms built on it.
    FormatSettings fs = FormatSettings::Default();
    if (name == QLatin1String("yyyy/MM/dd H:mm:ss")) {
        // the defaults
    } else if (name == QLatin1String("yy/MM/dd H:mm:ss")) {
        fs.ShortDateFormat = "yy/MM/dd";
    } else if (name == QLatin1String("yy/MM/dd HH:mm:ss")) {
        fs.ShortDateFormat = "yy/MM/dd";
        fs.LongTimeFormat = "HH:mm:ss";
    } else if (name == QLatin1String("dd/MM/yyyy H:mm:ss")) {
        fs.ShortDateFormat = "dd/MM/yyyy";
    } else if (name == QLatin1String("M/d/yyyy H:mm:ss")) {
        fs.ShortDateFormat = "M/d/yyyy";
    } else if (name == QLatin1String("h:mm:ss AMPM ja")) {
        // The marker strings stay at their defaults here, 午前 and 午後; the "en" form below replaces
        // them as well.
        fs.LongTimeFormat = "h:mm:ss AMPM";
    } else if (name == QLatin1String("AMPM h:mm:ss ja")) {
        fs.LongTimeFormat = "AMPM h:mm:ss";
    } else if (name == QLatin1String("h:mm:ss AMPM en")) {
        fs.LongTimeFormat = "h:mm:ss AMPM";
        fs.TimeAMString = "AM";
        fs.TimePMString = "PM";
    } else if (name == QLatin1String("yyyy-MM-dd H.mm.ss")) {
        // The picture keeps its slashes although the form's name shows dashes: '/' and ':' in a
        // picture stand for the two separator fields. With '-' and '.' set below, 3 May 2001
        // 9:05:03 prints as 2001-05-03 9.05.03.
        fs.ShortDateFormat = "yyyy/MM/dd";
        fs.DateSeparator = '-';
        fs.TimeSeparator = '.';
    } else if (name == QLatin1String("ee/M/d")) {
        // Used for reading only. It is absent from kPrintableSettings, so the round-trip test does
        // not run under it.
        fs.ShortDateFormat = "ee/M/d";
    } else {
        // qFatal ends the whole run, so a mistyped name in a row cannot quietly test the default
        // settings instead.
        qFatal("unknown settings %s", qPrintable(name));
    }
    return fs;
}

// The forms whose printed stamps the parser reads.
const char* const kPrintableSettings[] = {
    "yyyy/MM/dd H:mm:ss", "yy/MM/dd H:mm:ss", "yy/MM/dd HH:mm:ss",
    "dd/MM/yyyy H:mm:ss", "M/d/yyyy H:mm:ss", "h:mm:ss AMPM ja",
    "AMPM h:mm:ss ja",    "h:mm:ss AMPM en",  "yyyy-MM-dd H.mm.ss",
};

} // namespace

// QTest runs the private slots as tests in the order declared, and pairs a slot with its rows
// purely by name: x() gets the rows of x_data(). Renaming one of a pair without the other leaves
// the test without its rows. The tests share no member state, so each can run alone.
class TestDateTime : public QObject {
    Q_OBJECT

private slots:
    void defaultSettingsAreTheJapaneseForms();
    void systemNowReadsTheLocalClock();

    void formatDateTime_data();
    void formatDateTime();

    void stampForms_data();
    void stampForms();

    void parse_data();
    void parse();

    void rejectionMessageQuotesTheWholeText_data();
    void rejectionMessageQuotesTheWholeText();

    void printedStampsReadBack_data();
    void printedStampsReadBack();

    void anyShortTextIsReadOrRejected();
};

void TestDateTime::defaultSettingsAreTheJapaneseForms() {
    const FormatSettings fs = FormatSettings::Default();
    // The defaults are pinned byte by byte because the row tables below rely on them wherever a
    // row passes "def".
    QCOMPARE(Qba(fs.ShortDateFormat), QByteArray("yyyy/MM/dd"));
    QCOMPARE(Qba(fs.LongTimeFormat), QByteArray("H:mm:ss"));
    QCOMPARE(fs.DateSeparator, '/');
    QCOMPARE(fs.TimeSeparator, ':');
    QCOMPARE(Qba(fs.TimeAMString), QByteArray("\x8c\xdf\x91\x4f")); // 午前
    QCOMPARE(Qba(fs.TimePMString), QByteArray("\x8c\xdf\x8c\xe3")); // 午後
}

void TestDateTime::systemNowReadsTheLocalClock() {
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = SystemNow();
    const QDateTime after = QDateTime::currentDateTime();
    // QDateTime takes a date and time without a zone as local time, which makes it comparable with
    // the two readings around the call.
    const QDateTime read(QDate(now.Year, now.Month, now.Day),
                         QTime(now.Hour, now.Minute, now.Second));
    QVERIFY(read.isValid());
    // TDateTime holds no milliseconds, so the lower bound is cut to the whole second. If before is
    // 10:00:00.700 and the call returns 10:00:00, comparing with the uncut value would fail. The
    // upper bound needs no such cut, since dropping milliseconds only makes the result earlier.
    QVERIFY(read >= before.addMSecs(-before.time().msec()));
    QVERIFY(read <= after);
}

void TestDateTime::formatDateTime_data() {
    // Values streamed into a row must follow the order and the exact types of these columns; QTest
    // stops with a fatal error on a type mismatch.
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<TDateTime>("value");
    QTest::addColumn<QByteArray>("expected");

    const QString def = QStringLiteral("yyyy/MM/dd H:mm:ss");
    // Every part except the year has one digit, so padding shows. Month and minute are both 5,
    // however, and day and second both 3, so rows that must tell month from minute use November
    // instead.
    const TDateTime morning = DT(2001, 5, 3, 9, 5, 3);

    QTest::newRow("four-digit year")
        << QByteArray("yyyy/MM/dd") << def << morning << QByteArray("2001/05/03");
    QTest::newRow("two-digit year")
        << QByteArray("yy/MM/dd") << def << morning << QByteArray("01/05/03");
    // A single y does not mean an unpadded year: 2001 gives 01, the same as yy, while M and d do
    // drop their leading zero.
    QTest::newRow("one y is two digits")
        << QByteArray("y/M/d") << def << morning << QByteArray("01/5/3");
    // Three letters already select the four-digit form, padded with a zero: 987 becomes 0987.
    QTest::newRow("three y are four digits")
        << QByteArray("yyy") << def << DT(987, 1, 1) << QByteArray("0987");
    QTest::newRow("year 2000 two digits")
        << QByteArray("yy") << def << DT(2000, 1, 1) << QByteArray("00");
    QTest::newRow("day first") << QByteArray("dd/MM/yyyy") << def << morning
                               << QByteArray("03/05/2001");
    QTest::newRow("month first unpadded")
        << QByteArray("M/d/yyyy") << def << morning << QByteArray("5/3/2001");
    QTest::newRow("two-digit month and day unchanged")
        << QByteArray("M/d") << def << DT(2001, 12, 31) << QByteArray("12/31");
    // Lower-case mm is still the month here, since no hour letter comes before it. Case does not
    // separate month from minutes; position does.
    QTest::newRow("letters in any case")
        << QByteArray("YYYY/mm/DD") << def << morning << QByteArray("2001/05/03");

    QTest::newRow("hour unpadded")
        << QByteArray("H:mm:ss") << def << morning << QByteArray("9:05:03");
    QTest::newRow("hour padded") << QByteArray("HH:mm:ss") << def << morning
                                 << QByteArray("09:05:03");
    QTest::newRow("minutes and seconds unpadded")
        << QByteArray("h:m:s") << def << morning << QByteArray("9:5:3");
    QTest::newRow("n is minutes") << QByteArray("hh nn") << def << morning << QByteArray("09 05");
    // The month is 11 and the minute 5, so 11:03 proves that mm was taken as the month even though
    // seconds follow it.
    QTest::newRow("m without an hour is the month")
        << QByteArray("mm:ss") << def << DT(2001, 11, 3, 9, 5, 3) << QByteArray("11:03");
    // The quoted h is plain text, and it does not break the link between the hour and mm, which
    // prints the minute 05 rather than the month 11.
    QTest::newRow("m after the hour despite quoted text")
        << QByteArray("h'h'mm") << def << DT(2001, 11, 3, 9, 5, 3) << QByteArray("9h05");
    // The most recent field before m is the day, so m prints 11, the month.
    QTest::newRow("m after the day is the month")
        << QByteArray("d.m") << def << DT(2001, 11, 3, 9, 5, 3) << QByteArray("3.11");
    QTest::newRow("24-hour afternoon")
        << QByteArray("H:mm:ss") << def << DT(2001, 5, 3, 23, 0, 9) << QByteArray("23:00:09");

    // Hour 0 prints as 12 with the morning marker, and hour 12 in the next row as 12 with the
    // afternoon one. From 13 on, 12 is subtracted: 13:07:09 becomes 1:07:09.
    QTest::newRow("AMPM at midnight") << QByteArray("h:mm:ss AMPM") << def << DT(2001, 5, 3)
                                      << J(QStringLiteral("12:00:00 午前"));
    QTest::newRow("AMPM at noon") << QByteArray("h:mm:ss AMPM") << def << DT(2001, 5, 3, 12, 0, 0)
                                  << J(QStringLiteral("12:00:00 午後"));
    QTest::newRow("AMPM after one") << QByteArray("h:mm:ss AMPM") << def << DT(2001, 5, 3, 13, 7, 9)
                                    << J(QStringLiteral("1:07:09 午後"));
    QTest::newRow("AMPM before noon")
        << QByteArray("hh:mm:ss AMPM") << def << DT(2001, 5, 3, 11, 59, 59)
        << J(QStringLiteral("11:59:59 午前"));
    // The hour is already converted when the marker comes later or earlier in the picture: 15
    // prints as 3 either way.
    QTest::newRow("AMPM in front") << QByteArray("AMPM h:mm:ss") << def << DT(2001, 5, 3, 15, 4, 5)
                                   << J(QStringLiteral("午後 3:04:05"));
    QTest::newRow("AMPM with English strings")
        << QByteArray("h:mm:ss AMPM") << QStringLiteral("h:mm:ss AMPM en")
        << DT(2001, 5, 3, 0, 30, 0) << QByteArray("12:30:00 AM");
    // Unlike AMPM, this form takes its letters from the picture itself. The settings here hold
    // Japanese markers, yet the output is PM.
    QTest::newRow("AM/PM keeps upper case")
        << QByteArray("hh:nn AM/PM") << def << DT(2001, 5, 3, 15, 4, 0) << QByteArray("03:04 PM");
    QTest::newRow("am/pm keeps lower case")
        << QByteArray("h:nn am/pm") << def << morning << QByteArray("9:05 am");
    QTest::newRow("A/P") << QByteArray("h A/P") << def << DT(2001, 5, 3, 21, 0, 0)
                         << QByteArray("9 P");
    QTest::newRow("a/p") << QByteArray("H a/p") << def << morning << QByteArray("9 a");
    // An a that starts none of the marker forms is copied as text and leaves the hour on the
    // 24-hour clock, hence 21 and not 9.
    QTest::newRow("lone a is literal")
        << QByteArray("H a") << def << DT(2001, 5, 3, 21, 0, 0) << QByteArray("21 a");

    QTest::newRow("separators from the settings")
        << QByteArray("yyyy/MM/dd H:mm:ss") << QStringLiteral("yyyy-MM-dd H.mm.ss") << morning
        << QByteArray("2001-05-03 9.05.03");
    QTest::newRow("double-quoted text")
        << QByteArray("\"day\" d") << def << morning << QByteArray("day 3");
    // Quoting shields the separators from replacement: under settings with '-' and '.', the quoted
    // '/' and ':' come out unchanged.
    QTest::newRow("quoted separators stay")
        << QByteArray("yyyy'/'MM\":\"dd") << QStringLiteral("yyyy-MM-dd H.mm.ss") << morning
        << QByteArray("2001/05:03");
    QTest::newRow("unclosed quote runs to the end")
        << QByteArray("yyyy'abc") << def << morning << QByteArray("2001abc");
    // Empty quotes print nothing but still end the run of letters. The picture is therefore two
    // two-digit years, 01 and 01, instead of one four-digit 2001.
    QTest::newRow("empty quotes") << QByteArray("yy''yy") << def << morning << QByteArray("0101");
    // 年 ends in the byte of N: it must stay a character, not become minutes.
    QTest::newRow("double-byte characters are literal")
        << J(QStringLiteral("yyyy年M月d日")) << def << morning << J(QStringLiteral("2001年5月3日"));
    // 栄 ends in the byte of h.
    QTest::newRow("second byte never a letter")
        << J(QStringLiteral("栄yy")) << def << morning << J(QStringLiteral("栄01"));
    QTest::newRow("other bytes literal")
        << QByteArray("yyyy-MM-dd T x") << def << morning << QByteArray("2001-05-03 T x");
    QTest::newRow("empty picture") << QByteArray("") << def << morning << QByteArray("");
}

void TestDateTime::formatDateTime() {
    QFETCH(QByteArray, picture);
    QFETCH(QString, settings);
    QFETCH(TDateTime, value);
    QFETCH(QByteArray, expected);
    // Settings() is built per row, so one row's separators or markers cannot carry over into the
    // next.
    QCOMPARE(Qba(FormatDateTime(Std(picture), value, Settings(settings))), expected);
}

void TestDateTime::stampForms_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<TDateTime>("value");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("dateTime");

    const QString def = QStringLiteral("yyyy/MM/dd H:mm:ss");
    QTest::newRow("defaults") << def << DT(2001, 5, 3, 9, 5, 3) << QByteArray("2001/05/03")
                              << QByteArray("9:05:03") << QByteArray("2001/05/03 9:05:03");
    // DateTimeToStr leaves the time off when it is exactly midnight, while TimeToStr still prints
    // 0:00:00. The three rows after this one set only the second, only the minute and only the
    // hour, showing that any one of them brings the time back.
    QTest::newRow("defaults, midnight is the date alone")
        << def << DT(2001, 5, 3) << QByteArray("2001/05/03") << QByteArray("0:00:00")
        << QByteArray("2001/05/03");
    QTest::newRow("one second past midnight")
        << def << DT(2001, 5, 3, 0, 0, 1) << QByteArray("2001/05/03") << QByteArray("0:00:01")
        << QByteArray("2001/05/03 0:00:01");
    QTest::newRow("one minute past midnight")
        << def << DT(2001, 5, 3, 0, 1, 0) << QByteArray("2001/05/03") << QByteArray("0:01:00")
        << QByteArray("2001/05/03 0:01:00");
    QTest::newRow("one hour past midnight")
        << def << DT(2001, 5, 3, 1, 0, 0) << QByteArray("2001/05/03") << QByteArray("1:00:00")
        << QByteArray("2001/05/03 1:00:00");
    QTest::newRow("yy/MM/dd H:mm:ss")
        << QStringLiteral("yy/MM/dd H:mm:ss") << DT(2001, 5, 3, 9, 5, 3) << QByteArray("01/05/03")
        << QByteArray("9:05:03") << QByteArray("01/05/03 9:05:03");
    QTest::newRow("yy/MM/dd HH:mm:ss")
        << QStringLiteral("yy/MM/dd HH:mm:ss") << DT(2001, 5, 3, 9, 5, 3) << QByteArray("01/05/03")
        << QByteArray("09:05:03") << QByteArray("01/05/03 09:05:03");
    QTest::newRow("dd/MM/yyyy") << QStringLiteral("dd/MM/yyyy H:mm:ss")
                                << DT(2001, 5, 3, 12, 34, 56) << QByteArray("03/05/2001")
                                << QByteArray("12:34:56") << QByteArray("03/05/2001 12:34:56");
    QTest::newRow("M/d/yyyy") << QStringLiteral("M/d/yyyy H:mm:ss") << DT(2001, 5, 3)
                              << QByteArray("5/3/2001") << QByteArray("0:00:00")
                              << QByteArray("5/3/2001");
    // The time is dropped because the value is midnight, not because its text looks like zero:
    // here the time alone prints as 12:00:00 with a marker.
    QTest::newRow("twelve-hour midnight")
        << QStringLiteral("h:mm:ss AMPM ja") << DT(2001, 5, 3) << QByteArray("2001/05/03")
        << J(QStringLiteral("12:00:00 午前")) << QByteArray("2001/05/03");
    QTest::newRow("twelve-hour evening")
        << QStringLiteral("h:mm:ss AMPM ja") << DT(2001, 5, 3, 23, 59, 59)
        << QByteArray("2001/05/03") << J(QStringLiteral("11:59:59 午後"))
        << J(QStringLiteral("2001/05/03 11:59:59 午後"));
    QTest::newRow("twelve-hour English noon")
        << QStringLiteral("h:mm:ss AMPM en") << DT(2001, 5, 3, 12, 30, 0)
        << QByteArray("2001/05/03") << QByteArray("12:30:00 PM")
        << QByteArray("2001/05/03 12:30:00 PM");
}

void TestDateTime::stampForms() {
    QFETCH(QString, settings);
    QFETCH(TDateTime, value);
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, dateTime);
    // One settings object serves all three calls, so the date, the time and the joined stamp are
    // checked under the same form.
    const FormatSettings fs = Settings(settings);
    QCOMPARE(Qba(DateToStr(value, fs)), date);
    QCOMPARE(Qba(TimeToStr(value, fs)), time);
    QCOMPARE(Qba(DateTimeToStr(value, fs)), dateTime);
}

void TestDateTime::parse_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<TDateTime>("expected");

    const QString def = QStringLiteral("yyyy/MM/dd H:mm:ss");
    // Fills the expected column of rejected rows, which must hold some TDateTime. parse() does not
    // look at it when accepted is false.
    const TDateTime no;
    // The current year is a column rather than a clock reading, so rows that depend on it give the
    // same result in any year.
    auto ok = [](const char* name, const QString& settings, int year, const QByteArray& text,
                 const TDateTime& expected) {
        QTest::newRow(name) << settings << year << text << true << expected;
    };
    auto bad = [&no](const char* name, const QString& settings, int year, const QByteArray& text) {
        QTest::newRow(name) << settings << year << text << false << no;
    };

    ok("date and time", def, 2026, "2001/05/12 9:05:33", DT(2001, 5, 12, 9, 5, 33));
    ok("date alone is midnight", def, 2026, "2001/05/12", DT(2001, 5, 12));
    ok("hour alone", def, 2026, "2001/05/12 9", DT(2001, 5, 12, 9, 0, 0));
    ok("hour and minutes", def, 2026, "2001/05/12 23:59", DT(2001, 5, 12, 23, 59, 0));
    ok("last second of the day", def, 2026, "2001/05/12 23:59:59", DT(2001, 5, 12, 23, 59, 59));
    // A separator after the third number is allowed and may even be followed directly by the time,
    // as in the next row. After only two numbers, a separator calls for a third, so 5/12/ is
    // rejected.
    ok("trailing date separator", def, 2026, "2001/05/12/", DT(2001, 5, 12));
    ok("trailing date separator then time", def, 2026, "2001/05/12/9:05", DT(2001, 5, 12, 9, 5, 0));
    ok("blanks everywhere", def, 2026, " 2001 / 05 / 12  9 : 05", DT(2001, 5, 12, 9, 5, 0));
    ok("trailing blanks after the date", def, 2026, "2001/05/12   ", DT(2001, 5, 12));
    ok("single digits", def, 2026, "2001/5/1 2:3", DT(2001, 5, 1, 2, 3, 0));
    // Under the default year-first order, two numbers are month and day: 5/12 is 12 May of the
    // year passed in. That is why 2001/05 further down fails, as 2001 is no month.
    ok("two numbers take the current year", def, 2026, "5/12", DT(2026, 5, 12));
    ok("two numbers then time", def, 2026, "5/12 9:05", DT(2026, 5, 12, 9, 5, 0));
    bad("two numbers then a separator", def, 2026, "5/12/");
    bad("one number", def, 2026, "2001");
    bad("two numbers, year first", def, 2026, "2001/05");
    bad("date separator without a number", def, 2026, "2001//12");
    ok("leading zeros", def, 2026, "2001/0005/012 009:005:0033", DT(2001, 5, 12, 9, 5, 33));
    ok("four-digit year", def, 2026, "1234/01/01", DT(1234, 1, 1));
    // Reading stops after 1234, and the 5 left over is not a date separator, so the text is
    // rejected.
    bad("number stops at four digits", def, 2026, "12345/01/01");
    ok("last year", def, 2026, "9999/12/31", DT(9999, 12, 31));
    // Years up to 99 are added to the century of the current year, with no window around it: 99 in
    // 2026 is 2099, not 1999. The value decides, not the digit count, so 0099 also becomes 2099,
    // while 100 stays as it is.
    ok("year 99 in the current century", def, 2026, "99/05/12", DT(2099, 5, 12));
    ok("year 0099 is a value up to 99", def, 2026, "0099/05/12", DT(2099, 5, 12));
    ok("year 00", def, 2026, "00/05/12", DT(2000, 5, 12));
    ok("century of the current year", def, 1999, "99/05/12", DT(1999, 5, 12));
    ok("year 100 stays", def, 2026, "100/05/12", DT(100, 5, 12));
    // With a current year of 50 the century is 0, so year 0 stays 0, which is below the first
    // valid year.
    bad("year 0 in the first century", def, 50, "0/05/12");
    ok("leap day", def, 2026, "2000/02/29", DT(2000, 2, 29));
    bad("no leap day in 2001", def, 2026, "2001/02/29");
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
    bad("no leap day in 1900", def, 2026, "1900/02/29");
    ok("leap day in 2004", def, 2026, "2004/02/29", DT(2004, 2, 29));
    bad("April 31", def, 2026, "2001/04/31");
    bad("month 13", def, 2026, "2001/13/01");
    bad("month 0", def, 2026, "2001/00/10");
    bad("day 0", def, 2026, "2001/05/00");
    bad("hour 24", def, 2026, "2001/05/12 24:00");
    bad("hour 25", def, 2026, "2001/05/12 25:00");
    bad("minute 60", def, 2026, "2001/05/12 9:60");
    bad("second 60", def, 2026, "2001/05/12 9:05:60");
    // Once a time has been read, whatever follows is ignored. This does not hold after a bare
    // date, where a word is an error, nor after a time separator, which must be followed by a
    // number.
    ok("tail after a time ignored", def, 2026, "2001/05/12 9:05:33xyz", DT(2001, 5, 12, 9, 5, 33));
    ok("fraction ignored", def, 2026, "2001/05/12 9:05:33.75", DT(2001, 5, 12, 9, 5, 33));
    ok("third time separator ignored", def, 2026, "2001/05/12 9:05:33:44",
       DT(2001, 5, 12, 9, 5, 33));
    // A single letter is no marker, so it counts as ignored tail and the hour stays 3 instead of
    // becoming 15.
    ok("lone P after the time ignored", def, 2026, "2001/05/12 3:00 P", DT(2001, 5, 12, 3, 0, 0));
    bad("word after the date", def, 2026, "2001/05/12 x");
    bad("time separator without minutes", def, 2026, "2001/05/12 9:");
    bad("time separator without seconds", def, 2026, "2001/05/12 9:05:");
    bad("time alone", def, 2026, "9:05:33");
    bad("empty text", def, 2026, "");
    bad("blank text", def, 2026, " ");
    bad("words", def, 2026, "abc");
    // Only the blank is skipped between parts; a tab is rejected in each of these three places.
    bad("tab before the date", def, 2026, "\t2001/05/12");
    bad("tab between date and time", def, 2026, "2001/05/12\t9:05");
    bad("tab before a separator", def, 2026, "2001\t/05/12");
    bad("other date separator", def, 2026, "2001-05-12");

    // The settings here hold Japanese markers, yet AM and PM are accepted too, in either case,
    // before or after the time, with or without a blank.
    ok("PM before", def, 2026, "2001/05/12 PM 3:00", DT(2001, 5, 12, 15, 0, 0));
    ok("pm before, no blank", def, 2026, "2001/05/12 pm3:00", DT(2001, 5, 12, 15, 0, 0));
    ok("AM after", def, 2026, "2001/05/12 9:05 AM", DT(2001, 5, 12, 9, 5, 0));
    ok("PM after, no blank", def, 2026, "2001/05/12 9:05:33PM", DT(2001, 5, 12, 21, 5, 33));
    ok("Japanese afternoon after", def, 2026, J(QStringLiteral("2001/05/12 3:00 午後")),
       DT(2001, 5, 12, 15, 0, 0));
    ok("Japanese morning before", def, 2026, J(QStringLiteral("2001/05/12 午前12:30")),
       DT(2001, 5, 12, 0, 30, 0));
    // With a marker, 12 counts as 0 before the afternoon shift: 12 am is hour 0 and 12 PM is 0 +
    // 12 = 12.
    ok("12 am is midnight", def, 2026, "2001/05/12 12:00 am", DT(2001, 5, 12));
    ok("12 PM is noon", def, 2026, "2001/05/12 12:00 PM", DT(2001, 5, 12, 12, 0, 0));
    ok("marker then tail", def, 2026, "2001/05/12 3:00 PMxyz", DT(2001, 5, 12, 15, 0, 0));
    // A marker limits the hour to 1 through 12, so 13 and 0 are errors here, although both are
    // valid hours without one.
    bad("13 with PM", def, 2026, "2001/05/12 13:00 PM");
    bad("0 with AM", def, 2026, "2001/05/12 0:00 AM");
    bad("marker without hour", def, 2026, "2001/05/12 AM");
    bad("two markers before", def, 2026, "2001/05/12 AM PM 3:00");
    // 午双 differs from the marker 午前 only in a second byte that reads as "o" against "O".
    bad("double-byte marker compared exactly", def, 2026,
        QByteArray("2001/05/12 \x8c\xdf\x91\x6f"
                   "3:00"));

    const QString yy = QStringLiteral("yy/MM/dd H:mm:ss");
    ok("yy/MM/dd stamp", yy, 2026, "01/05/03 9:05:03", DT(2001, 5, 3, 9, 5, 3));
    ok("yy/MM/dd date", yy, 2026, "01/05/03", DT(2001, 5, 3));
    // The number of y letters in the picture sets only the position of the year; a four-digit year
    // is read under yy as well.
    ok("yy/MM/dd four-digit year", yy, 2026, "2001/05/03", DT(2001, 5, 3));
    const QString yyHH = QStringLiteral("yy/MM/dd HH:mm:ss");
    ok("yy/MM/dd HH stamp", yyHH, 2026, "01/05/03 09:05:03", DT(2001, 5, 3, 9, 5, 3));

    const QString dmy = QStringLiteral("dd/MM/yyyy H:mm:ss");
    ok("day first", dmy, 2026, "03/05/2001 9:05", DT(2001, 5, 3, 9, 5, 0));
    // The order of the parts comes from the short date picture. The same text 12/5 is 12 May here
    // and 5 December under the month-first form below.
    ok("day first two numbers", dmy, 2026, "12/5", DT(2026, 5, 12));
    ok("day first two-digit year", dmy, 2026, "03/05/01", DT(2001, 5, 3));
    ok("day first leap day", dmy, 2026, "29/02/2000", DT(2000, 2, 29));
    bad("day first April 31", dmy, 2026, "31/04/2001");
    // The order is not guessed from the numbers: 2001 falls in the day's place and fails, just as
    // 13/5/2001 does under month first.
    bad("day first year first", dmy, 2026, "2001/05/03");
    // The year ends at 2001 and the rest, 09:30, is read as the time without a blank between them.
    ok("day first year runs into the hour", dmy, 2026, "03/05/200109:30", DT(2001, 5, 3, 9, 30, 0));

    const QString mdy = QStringLiteral("M/d/yyyy H:mm:ss");
    ok("month first", mdy, 2026, "5/3/2001", DT(2001, 5, 3));
    ok("month first two numbers", mdy, 2026, "12/5", DT(2026, 12, 5));
    ok("month first two-digit year", mdy, 2026, "5/3/01 13:14:15", DT(2001, 5, 3, 13, 14, 15));
    bad("month first month 13", mdy, 2026, "13/5/2001");
    // The year stops after 2001, whose value reached 1000; the 9 left over is the hour.
    ok("digits past four are the next number", mdy, 2026, "5/3/20019", DT(2001, 5, 3, 9, 0, 0));

    const QString era = QStringLiteral("ee/M/d");
    // The letter e marks the year's place, and 13 is treated like any other short year, giving
    // 2013.
    ok("E reads year first", era, 2026, "13/5/12", DT(2013, 5, 12));

    const QString ja = QStringLiteral("h:mm:ss AMPM ja");
    ok("twelve-hour Japanese after", ja, 2026, J(QStringLiteral("2001/05/12 3:04:05 午後")),
       DT(2001, 5, 12, 15, 4, 5));
    ok("twelve-hour Japanese before", ja, 2026, J(QStringLiteral("2001/05/12 午前 12:00:00")),
       DT(2001, 5, 12));
    ok("twelve-hour takes ASCII markers too", ja, 2026, "2001/05/12 3:04:05 PM",
       DT(2001, 5, 12, 15, 4, 5));
    // A twelve-hour picture does not bind the reader: without a marker, 15 is taken on the 24-hour
    // clock.
    ok("twelve-hour form without marker", ja, 2026, "2001/05/12 15:04:05",
       DT(2001, 5, 12, 15, 4, 5));
    bad("twelve-hour Japanese 13", ja, 2026, J(QStringLiteral("2001/05/12 13:00 午後")));

    const QString en = QStringLiteral("h:mm:ss AMPM en");
    ok("English markers any case", en, 2026, "2001/05/12 3:04:05 pm", DT(2001, 5, 12, 15, 4, 5));
    ok("English markers before", en, 2026, "2001/05/12 Am 11:00", DT(2001, 5, 12, 11, 0, 0));
    // Besides AM and PM, only the markers of the settings in force are known, so the Japanese one
    // is an unexpected word after the date.
    bad("Japanese marker not among English ones", en, 2026,
        J(QStringLiteral("2001/05/12 午後3:04")));

    const QString sep = QStringLiteral("yyyy-MM-dd H.mm.ss");
    ok("separators from the settings", sep, 2026, "2001-05-12 9.05.33", DT(2001, 5, 12, 9, 5, 33));
    bad("slash not the date separator", sep, 2026, "2001/05/12");
    // The hour 9 ends the time because ':' is not the separator here, and :05 becomes ignored
    // tail. The minute is therefore 0, not 5.
    ok("colon not the time separator", sep, 2026, "2001-05-12 9:05", DT(2001, 5, 12, 9, 0, 0));
}

void TestDateTime::parse() {
    QFETCH(QString, settings);
    QFETCH(int, currentYear);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(TDateTime, expected);

    const FormatSettings fs = Settings(settings);
    if (accepted) {
        try {
            // Only EConvertError is turned into a "rejected" failure. An exception of another type
            // passes through to QTest, which reports it as an unexpected one.
            QCOMPARE(StrToDateTime(Std(text), fs, currentYear), expected);
        } catch (const EConvertError&) {
            QFAIL("rejected");
        }
        return;
    }
    try {
        const TDateTime read = StrToDateTime(Std(text), fs, currentYear);
        // QFAIL leaves the function, so text that was wrongly accepted is reported with the value
        // it produced.
        QFAIL(
            qPrintable(QStringLiteral("accepted as %1").arg(QString::fromLatin1(toString(read)))));
    } catch (const EConvertError& e) {
        // The suffix already begins with the closing quote, so only the opening one is added here.
        // Every rejected row thus also checks that the message quotes its text unchanged.
        QCOMPARE(Qba(e.Message()), "'" + text + kNotADateTimeSuffix);
    }
}

void TestDateTime::rejectionMessageQuotesTheWholeText_data() {
    // The expected messages are written out in full rather than built from kNotADateTimeSuffix, so
    // a wrong byte in that constant would not go unnoticed here.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("ASCII word")
        << QByteArray("abc")
        << QByteArray("'abc' \x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd\x8e\x9e\x8d\x8f"
                      "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
    // 会議
    QTest::newRow("Japanese word")
        << QByteArray("\x89\xef\x8b\x63")
        << QByteArray("'\x89\xef\x8b\x63' \x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd\x8e"
                      "\x9e\x8d\x8f\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
    // The text is quoted as passed in, with its outer blanks, even though the parser skips blanks
    // while reading.
    QTest::newRow("blanks kept")
        << QByteArray(" 9:05 ")
        << QByteArray("' 9:05 ' \x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd\x8e\x9e\x8d"
                      "\x8f\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
}

void TestDateTime::rejectionMessageQuotesTheWholeText() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    try {
        StrToDateTime(Std(text), FormatSettings::Default(), 2026);
        QFAIL("accepted");
    } catch (const EConvertError& e) {
        QCOMPARE(Qba(e.Message()), message);
        // The message must be the same through the standard exception interface, for handlers that
        // catch only std::exception.
        QCOMPARE(QByteArray(e.what()), message);
    }
}

// A stamp written by the program under any of the forms reads back to the same value.
void TestDateTime::printedStampsReadBack_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<TDateTime>("value");
    // Nine forms with four values each give 36 rows. The values cover one-digit parts, a stamp
    // whose time is left off, the 12 of noon and the largest time of a day.
    for (const char* name : kPrintableSettings) {
        QTest::addRow("%s, morning", name) << QString::fromLatin1(name) << DT(2001, 5, 3, 9, 5, 3);
        QTest::addRow("%s, midnight", name) << QString::fromLatin1(name) << DT(2001, 5, 3);
        QTest::addRow("%s, noon", name) << QString::fromLatin1(name) << DT(2026, 12, 31, 12, 0, 0);
        QTest::addRow("%s, last second", name)
            << QString::fromLatin1(name) << DT(2026, 12, 31, 23, 59, 59);
    }
}

void TestDateTime::printedStampsReadBack() {
    QFETCH(QString, settings);
    QFETCH(TDateTime, value);
    const FormatSettings fs = Settings(settings);
    // The same settings must serve both directions. Forms with a two-digit year lose the century,
    // so the values need years in the century of the 2026 passed here: 2001 prints as 01 and
    // returns as 2001, but 1999 would return as 2099.
    QCOMPARE(StrToDateTime(DateTimeToStr(value, fs), fs, 2026), value);
}

// Every text of up to five characters from a small alphabet is either a valid date and time
// or rejected with the conversion error; nothing else escapes.
void TestDateTime::anyShortTextIsReadOrRejected() {
    // Nine characters: digits that can form valid and invalid parts, both separators, a blank, the
    // letters of AM, and \x8c, the first byte of the Japanese markers, which here appears without
    // its proper second byte.
    const std::string alphabet = "019/: AM\x8c";
    const FormatSettings fs = FormatSettings::Default();
    std::string text;
    int accepted = 0, rejected = 0;
    // An optional rather than a plain string, because the empty text is itself one of the inputs
    // and could not be told from "none found".
    std::optional<std::string> invalid;
    // A std::function is used because the lambda calls itself through the captured name. All
    // levels share the one text, whose length equals depth on entry.
    std::function<void(size_t)> visit = [&](size_t depth) {
        try {
            const TDateTime v = StrToDateTime(text, fs, 2026);
            const bool valid = QDate(v.Year, v.Month, v.Day).isValid() && v.Hour >= 0 &&
                               v.Hour < 24 && v.Minute >= 0 && v.Minute < 60 && v.Second >= 0 &&
                               v.Second < 60;
            // Only the first bad text is kept, and the walk goes on, so the totals checked at the
            // end stay complete.
            if (!valid && !invalid)
                invalid = text;
            ++accepted;
        } catch (const EConvertError&) {
            ++rejected;
        }
        // The depth is tested after parsing, so texts of the full five characters are read too,
        // and only their extension is skipped.
        if (depth == 5)
            return;
        for (char c : alphabet) {
            text.push_back(c);
            visit(depth + 1);
            // Restores the text for the next character; without it the strings would grow and the
            // depth would no longer match the length.
            text.pop_back();
        }
    };
    visit(0);
    // On failure the message is the offending text itself.
    QVERIFY2(!invalid, invalid ? invalid->c_str() : "");
    // 1 + 9 + 81 + 729 + 6561 + 59049 texts, among them "1/1" and "1/9 9".
    QCOMPARE(accepted + rejected, 66430);
    // Guards against a parser that rejects everything, which would satisfy both checks above.
    QVERIFY(accepted > 0);
}

// The GUI-less main creates a QCoreApplication, so no display is needed. The moc output is
// included after it because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
