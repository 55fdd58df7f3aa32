// The stamp parser on any text, under the program's Japanese settings and under a
// day-first, twelve-hour form: it either gives a real date and time that prints and
// reads back as itself, or raises the conversion error quoting the text.

#include "FuzzCheck.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QString>
#include <string>
#include <string_view>

namespace {

constexpr int kCurrentYear = 2001;

bool IsRealDate(const TDateTime& t) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1)
        return false;
    const bool leap = (t.Year % 4 == 0 && t.Year % 100 != 0) || t.Year % 400 == 0;
    return t.Day <= kDays[t.Month - 1] + (t.Month == 2 && leap ? 1 : 0);
}

void Check(std::string_view text, const FormatSettings& fs) {
    static const std::string suffix =
        cp932::Bytes(QStringLiteral("' は日付または時刻ではありません"));
    TDateTime value;
    try {
        value = StrToDateTime(text, fs, kCurrentYear);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(e.Message() == "'" + std::string(text) + suffix);
        return;
    }
    FUZZ_CHECK(IsRealDate(value));
    FUZZ_CHECK(value.Hour >= 0 && value.Hour < 24);
    FUZZ_CHECK(value.Minute >= 0 && value.Minute < 60);
    FUZZ_CHECK(value.Second >= 0 && value.Second < 60);
    // Years up to 99 are placed in the current century, so every stamp read has a
    // year of at least 100 and prints in a form that reads back to the same value.
    FUZZ_CHECK(value.Year >= 100);
    FUZZ_CHECK(StrToDateTime(DateTimeToStr(value, fs), fs, kCurrentYear) == value);
    const std::string dateAndTime = DateToStr(value, fs) + " " + TimeToStr(value, fs);
    FUZZ_CHECK(StrToDateTime(dateAndTime, fs, kCurrentYear) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FormatSettings japanese = FormatSettings::Default();
    static const FormatSettings dayFirst = fuzz::DayFirstTwelveHour();
    const std::string_view text = fuzz::AsText(data, size);
    Check(text, japanese);
    Check(text, dayFirst);
    return 0;
}
