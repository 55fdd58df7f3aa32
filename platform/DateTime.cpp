#include "platform/DateTime.h"

#include "platform/Errors.h"
#include "platform/text/Cp932.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <algorithm>
#include <cstring>

FormatSettings FormatSettings::Default() {
    static const FormatSettings defaults = [] {
        FormatSettings fs;
        fs.TimeAMString = cp932::Bytes(QStringLiteral("午前"));
        fs.TimePMString = cp932::Bytes(QStringLiteral("午後"));
        return fs;
    }();
    return defaults;
}

TDateTime SystemNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return TDateTime{date.year(), date.month(),  date.day(),
                     time.hour(), time.minute(), time.second()};
}

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether word (lower-case ASCII) stands at pos, in any case.
bool HasWordAt(std::string_view s, size_t pos, std::string_view word) {
    if (pos > s.size() || s.size() - pos < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (LowerAscii(s[pos + i]) != word[i])
            return false;
    }
    return true;
}

// Length of the morning/afternoon token at pos ("AMPM", "AM/PM" or "A/P"), 0 if none.
size_t AmPmTokenLength(std::string_view picture, size_t pos) {
    if (HasWordAt(picture, pos, "am/pm"))
        return 5;
    if (HasWordAt(picture, pos, "ampm"))
        return 4;
    if (HasWordAt(picture, pos, "a/p"))
        return 3;
    return 0;
}

// Position after the quoted text that opens at pos (the closing quote included).
size_t SkipQuoted(std::string_view picture, size_t pos) {
    const size_t close = cp932::FindChar(picture, picture[pos], pos + 1);
    return close == std::string_view::npos ? picture.size() : close + 1;
}

// A picture with a morning/afternoon token prints its hours on the twelve-hour clock,
// wherever in the picture the token stands.
bool UsesTwelveHourClock(std::string_view picture) {
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '"' || c == '\'') {
            i = SkipQuoted(picture, i);
        } else if (AmPmTokenLength(picture, i) > 0) {
            return true;
        } else {
            i += cp932::CharLength(picture, i);
        }
    }
    return false;
}

// Writes value with at least width digits (zeros in front) at p, and returns the end.
// At most kNumberRoom bytes: an int's sign and ten digits, or width digits up to 4.
constexpr size_t kNumberRoom = 11;
char* PutNumber(char* p, int value, int width) {
    char digits[kNumberRoom];
    char* const end = digits + sizeof digits;
    char* d = end;
    // Negative values (years before 1) print their sign and digits, never zeros in front.
    const bool negative = value < 0;
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        *--d = '-';
    else
        while (end - d < width)
            *--d = '0';
    const size_t length = static_cast<size_t>(end - d);
    std::memcpy(p, d, length);
    return p + length;
}

// Number of repetitions of the letter at pos, in any case.
size_t RunLength(std::string_view picture, size_t pos) {
    const char letter = LowerAscii(picture[pos]);
    size_t end = pos + 1;
    while (end < picture.size() && LowerAscii(picture[end]) == letter)
        ++end;
    return end - pos;
}

} // namespace

DateTimePicture::DateTimePicture(std::string_view picture, const FormatSettings& fs) {
    const bool twelveHour = UsesTwelveHourClock(picture);
    // The last date or time token read; literal text in between does not count, so the
    // m of "h:mm" or "hh 'h' mm" still reads as minutes.
    char lastToken = 0;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        const char letter = LowerAscii(c);
        if (cp932::CharLength(picture, i) == 2) {
            AddText(picture.substr(i, 2));
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            // An unclosed quote runs to the end of the picture.
            const size_t close = cp932::FindChar(picture, c, i + 1);
            const size_t textEnd = close == std::string_view::npos ? picture.size() : close;
            AddText(picture.substr(i + 1, textEnd - (i + 1)));
            i = textEnd == picture.size() ? textEnd : textEnd + 1;
            continue;
        }
        if (letter == 'a') {
            const size_t length = AmPmTokenLength(picture, i);
            if (length > 0) {
                std::string_view morning, afternoon;
                if (length == 4) {
                    morning = fs.TimeAMString;
                    afternoon = fs.TimePMString;
                } else if (length == 5) {
                    morning = picture.substr(i, 2);
                    afternoon = picture.substr(i + 3, 2);
                } else {
                    morning = picture.substr(i, 1);
                    afternoon = picture.substr(i + 2, 1);
                }
                FSteps.push_back({Kind::HalfDay, Field::Hour, 0, FTexts.size(), morning.size(),
                                  FTexts.size() + morning.size(), afternoon.size()});
                FTexts.append(morning);
                FTexts.append(afternoon);
                FLongest += std::max(morning.size(), afternoon.size());
                lastToken = 'a';
                i += length;
                continue;
            }
        }
        const size_t run = RunLength(picture, i);
        const int width = run >= 2 ? 2 : 1;
        switch (letter) {
        case 'y':
            if (run <= 2)
                AddNumber(Field::Year2, 2);
            else
                AddNumber(Field::Year4, 4);
            break;
        case 'm':
            AddNumber(lastToken == 'h' ? Field::Minute : Field::Month, width);
            break;
        case 'd':
            AddNumber(Field::Day, width);
            break;
        case 'h':
            AddNumber(twelveHour ? Field::Hour12 : Field::Hour, width);
            break;
        case 'n':
            AddNumber(Field::Minute, width);
            break;
        case 's':
            AddNumber(Field::Second, width);
            break;
        case '/':
            AddText(std::string_view(&fs.DateSeparator, 1));
            ++i;
            continue;
        case ':':
            AddText(std::string_view(&fs.TimeSeparator, 1));
            ++i;
            continue;
        default:
            AddText(std::string_view(&c, 1));
            ++i;
            continue;
        }
        lastToken = letter;
        i += run;
    }
}

// Literal text right after literal text joins it: one step for "/" between two numbers.
void DateTimePicture::AddText(std::string_view text) {
    if (!FSteps.empty() && FSteps.back().kind == Kind::Text &&
        FSteps.back().text + FSteps.back().length == FTexts.size()) {
        FSteps.back().length += text.size();
    } else {
        FSteps.push_back({Kind::Text, Field::Year2, 0, FTexts.size(), text.size(), 0, 0});
    }
    FTexts.append(text);
    FLongest += text.size();
}

void DateTimePicture::AddNumber(Field field, int width) {
    FSteps.push_back({Kind::Number, field, width, 0, 0, 0, 0});
    FLongest += kNumberRoom;
}

void DateTimePicture::AppendTo(std::string& out, const TDateTime& value) const {
    // Written straight into room made for the longest result, then cut to length.
    const size_t start = out.size();
    out.resize(start + FLongest);
    char* const begin = out.data() + start;
    char* p = begin;
    auto put = [&p, this](size_t at, size_t length) {
        std::memcpy(p, FTexts.data() + at, length);
        p += length;
    };
    for (const Step& step : FSteps) {
        switch (step.kind) {
        case Kind::Text:
            put(step.text, step.length);
            break;
        case Kind::HalfDay:
            if (value.Hour < 12)
                put(step.text, step.length);
            else
                put(step.afternoon, step.afternoonLength);
            break;
        case Kind::Number: {
            int number = 0;
            switch (step.field) {
            case Field::Year2:
                number = ((value.Year % 100) + 100) % 100;
                break;
            case Field::Year4:
                number = value.Year;
                break;
            case Field::Month:
                number = value.Month;
                break;
            case Field::Day:
                number = value.Day;
                break;
            case Field::Hour:
                number = value.Hour;
                break;
            case Field::Hour12:
                number = value.Hour % 12 == 0 ? 12 : value.Hour % 12;
                break;
            case Field::Minute:
                number = value.Minute;
                break;
            case Field::Second:
                number = value.Second;
                break;
            }
            p = PutNumber(p, number, step.width);
            break;
        }
        }
    }
    out.resize(start + static_cast<size_t>(p - begin));
}

std::string FormatDateTime(std::string_view picture, const TDateTime& value,
                           const FormatSettings& fs) {
    std::string out;
    out.reserve(picture.size() + 8);
    DateTimePicture(picture, fs).AppendTo(out, value);
    return out;
}

std::string DateToStr(const TDateTime& value, const FormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

std::string TimeToStr(const TDateTime& value, const FormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::string DateTimeToStr(const TDateTime& value, const FormatSettings& fs) {
    std::string text = DateToStr(value, fs);
    if (value.Hour != 0 || value.Minute != 0 || value.Second != 0) {
        text += ' ';
        text += TimeToStr(value, fs);
    }
    return text;
}

namespace {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The first of the letters D, M, Y or E in the short date form decides; a form without
// any of them reads year first, as the Japanese form does.
DateOrder OrderOf(std::string_view shortDateFormat) {
    for (size_t i = 0; i < shortDateFormat.size(); i += cp932::CharLength(shortDateFormat, i)) {
        switch (LowerAscii(shortDateFormat[i])) {
        case 'm':
            return DateOrder::MonthDayYear;
        case 'd':
            return DateOrder::DayMonthYear;
        case 'y':
        case 'e':
            return DateOrder::YearMonthDay;
        default:
            break;
        }
    }
    return DateOrder::YearMonthDay;
}

bool IsLeapYear(long long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValidDate(long long year, int month, int day) {
    static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= days;
}

// Reads a stamp from left to right. Each scan skips the blanks (byte 32 only) in front of
// what it looks for; a separator once read demands the number after it.
class StampReader {
public:
    StampReader(std::string_view text, const FormatSettings& fs) : FText(text), FSettings(fs) {}

    bool ReadDate(int currentYear, TDateTime& result) {
        int n1 = 0, n2 = 0, n3 = 0;
        if (!ScanNumber(n1) || !ScanChar(FSettings.DateSeparator) || !ScanNumber(n2))
            return false;
        const DateOrder order = OrderOf(FSettings.ShortDateFormat);
        long long year = 0;
        int month = 0, day = 0;
        if (ScanChar(FSettings.DateSeparator)) {
            if (!ScanNumber(n3))
                return false;
            switch (order) {
            case DateOrder::MonthDayYear:
                month = n1, day = n2, year = n3;
                break;
            case DateOrder::DayMonthYear:
                day = n1, month = n2, year = n3;
                break;
            case DateOrder::YearMonthDay:
                year = n1, month = n2, day = n3;
                break;
            }
            if (year <= 99)
                year += static_cast<long long>(currentYear) / 100 * 100;
        } else {
            year = currentYear;
            if (order == DateOrder::DayMonthYear)
                day = n1, month = n2;
            else
                month = n1, day = n2;
        }
        ScanChar(FSettings.DateSeparator);
        SkipBlanks();
        if (!IsValidDate(year, month, day))
            return false;
        result = TDateTime{static_cast<int>(year), month, day, 0, 0, 0};
        return true;
    }

    bool AtEnd() const { return FPos >= FText.size(); }

    bool ReadTime(TDateTime& result) {
        int marker = ScanMarker();
        int hour = 0, minute = 0, second = 0;
        if (!ScanNumber(hour))
            return false;
        if (ScanChar(FSettings.TimeSeparator)) {
            if (!ScanNumber(minute))
                return false;
            if (ScanChar(FSettings.TimeSeparator) && !ScanNumber(second))
                return false;
        }
        if (marker == kNoMarker)
            marker = ScanMarker();
        if (marker != kNoMarker) {
            if (hour < 1 || hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            if (marker == kAfternoon)
                hour += 12;
        }
        if (hour >= 24 || minute >= 60 || second >= 60)
            return false;
        result.Hour = hour;
        result.Minute = minute;
        result.Second = second;
        return true;
    }

private:
    static constexpr int kNoMarker = 0, kMorning = 1, kAfternoon = 2;

    // The scans run on local copies of the position and the text, which stay in
    // registers; through the members they were read again for every byte.
    void SkipBlanks() {
        const char* const text = FText.data();
        const size_t size = FText.size();
        size_t pos = FPos;
        while (pos < size && text[pos] == ' ')
            ++pos;
        FPos = pos;
    }

    // Digits are taken while the value is below 1000, so the value never exceeds 9999.
    bool ScanNumber(int& value) {
        SkipBlanks();
        const char* const text = FText.data();
        const size_t size = FText.size();
        const size_t start = FPos;
        size_t pos = start;
        int v = 0;
        while (pos < size && text[pos] >= '0' && text[pos] <= '9' && v < 1000) {
            v = v * 10 + (text[pos] - '0');
            ++pos;
        }
        if (pos == start)
            return false;
        FPos = pos;
        value = v;
        return true;
    }

    bool ScanChar(char c) {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    // Compares by characters: ASCII letters in any case, double-byte characters exactly,
    // so a second byte that happens to be a letter never matches its other case.
    bool ScanString(std::string_view word) {
        if (word.empty() || FText.size() - FPos < word.size())
            return false;
        for (size_t i = 0; i < word.size();) {
            const size_t length = cp932::CharLength(word, i);
            if (length == 2) {
                if (FText[FPos + i] != word[i] || FText[FPos + i + 1] != word[i + 1])
                    return false;
            } else if (LowerAscii(FText[FPos + i]) != LowerAscii(word[i])) {
                return false;
            }
            i += length;
        }
        FPos += word.size();
        return true;
    }

    int ScanMarker() {
        SkipBlanks();
        // Nearly every stamp has a digit here, and no marker starts with one.
        if (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' &&
            !StartsWithDigit(FSettings.TimeAMString) && !StartsWithDigit(FSettings.TimePMString))
            return kNoMarker;
        if (ScanString(FSettings.TimeAMString) || ScanString("AM"))
            return kMorning;
        if (ScanString(FSettings.TimePMString) || ScanString("PM"))
            return kAfternoon;
        return kNoMarker;
    }

    static bool StartsWithDigit(std::string_view word) {
        return !word.empty() && word[0] >= '0' && word[0] <= '9';
    }

    std::string_view FText;
    const FormatSettings& FSettings;
    size_t FPos = 0;
};

[[noreturn]] void RaiseNotADateTime(std::string_view text) {
    throw EConvertError(NotADateTimeMessage(text));
}

} // namespace

std::string NotADateTimeMessage(std::string_view text) {
    static const std::string suffix =
        cp932::Bytes(QStringLiteral("' は日付または時刻ではありません"));
    std::string message;
    message.reserve(text.size() + suffix.size() + 1);
    message += '\'';
    message += text;
    message += suffix;
    return message;
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs, int currentYear) {
    StampReader reader(text, fs);
    TDateTime result;
    if (!reader.ReadDate(currentYear, result))
        RaiseNotADateTime(text);
    if (!reader.AtEnd() && !reader.ReadTime(result))
        RaiseNotADateTime(text);
    return result;
}
