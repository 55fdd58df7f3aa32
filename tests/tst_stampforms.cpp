// The date and time forms an export remembers from row to row: the same texts as the
// regional forms print, whatever those forms hold.

#include "export/StampForms.h"
#include "platform/DateTime.h"

#include <QByteArrayList>
#include <QTest>

// Registers the list as a metatype, so that it can be the type of a test-data column.
Q_DECLARE_METATYPE(QList<TDateTime>)

namespace {

// Copies by explicit length, so a zero byte inside a form would still be compared.
QByteArray Q(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

class StampFormsTest : public QObject {
    Q_OBJECT
private slots:
    void formsAsPrinted_data() {
        QTest::addColumn<QByteArray>("dateForm");
        QTest::addColumn<QByteArray>("timeForm");
        QTest::addColumn<QList<TDateTime>>("stamps");
        QTest::addColumn<QByteArrayList>("dates");
        QTest::addColumn<QByteArrayList>("times");
        // The first two stamps share a day but not an hour, and the third begins the next day. A
        // text kept because the day is the same is therefore put to the test by the second stamp.
        const QList<TDateTime> day = {
            {2001, 5, 12, 9, 5, 33}, {2001, 5, 12, 14, 0, 0}, {2001, 5, 13, 0, 0, 0}};
        QTest::newRow("the program's forms")
            << QByteArray("yyyy/MM/dd") << QByteArray("H:mm:ss") << day
            << QByteArrayList{"2001/05/12", "2001/05/12", "2001/05/13"}
            << QByteArrayList{"9:05:33", "14:00:00", "0:00:00"};
        // The date text must change within one day here, from "2001/05/12 09" to "2001/05/12 14".
        QTest::newRow("a date form that prints the hour")
            << QByteArray("yyyy/MM/dd hh") << QByteArray("hh:nn") << day
            << QByteArrayList{"2001/05/12 09", "2001/05/12 14", "2001/05/13 00"}
            << QByteArrayList{"09:05", "14:00", "00:00"};
        QTest::newRow("a date form with minutes after the hour")
            << QByteArray("d/M h:m") << QByteArray("AM/PM h") << day
            << QByteArrayList{"12/5 9:5", "12/5 14:0", "13/5 0:0"}
            << QByteArrayList{"AM 9", "PM 2", "AM 12"};
        // The reverse case: the time text depends on the day, so 13 must replace 12 at midnight.
        QTest::newRow("a time form that prints the day")
            << QByteArray("yy/MM/dd") << QByteArray("dd H:mm") << day
            << QByteArrayList{"01/05/12", "01/05/12", "01/05/13"}
            << QByteArrayList{"12 9:05", "12 14:00", "13 0:00"};
    }
    void formsAsPrinted() {
        QFETCH(QByteArray, dateForm);
        QFETCH(QByteArray, timeForm);
        QFETCH(QList<TDateTime>, stamps);
        QFETCH(QByteArrayList, dates);
        QFETCH(QByteArrayList, times);
        FormatSettings fs = FormatSettings::Default();
        fs.ShortDateFormat = dateForm.toStdString();
        fs.LongTimeFormat = timeForm.toStdString();
        // One object serves the stamps in order, so whatever it keeps from one is there for the
        // next.
        StampForms forms(fs);
        for (qsizetype i = 0; i < stamps.size(); ++i) {
            QCOMPARE(Q(forms.Date(stamps[i])), dates[i]);
            QCOMPARE(Q(forms.Time(stamps[i])), times[i]);
        }
    }
};

QTEST_APPLESS_MAIN(StampFormsTest)
#include "tst_stampforms.moc"
