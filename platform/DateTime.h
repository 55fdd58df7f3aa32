#pragma once
// Regional date and time settings, the clock, and the formatting and parsing of
// stamps. Every function takes the settings, so the program can run (and be
// tested) under any regional form; texts are byte strings in the code page.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FormatSettings {
    // Format pictures: y/yy/yyyy, M/MM, d/dd, h/hh (H alike), n/nn or m/mm after an
    // hour, s/ss, AMPM, AM/PM, A/P; "/" and ":" print the separators below; text in
    // quotes is literal.
    std::string ShortDateFormat = "yyyy/MM/dd";
    std::string LongTimeFormat = "H:mm:ss";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string TimeAMString; // CP932 bytes of "午前" unless set otherwise
    std::string TimePMString; // CP932 bytes of "午後" unless set otherwise

    // The program's settings: the Japanese defaults.
    static FormatSettings Default();
};

// A calendar date and a time of day, to the second.
struct TDateTime {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0;
    bool operator==(const TDateTime&) const = default;
};

// The clock the program reads for stamps; tests replace it.
using Clock = std::function<TDateTime()>;
TDateTime SystemNow();

// A format picture read once, for formatting many values: an export formats a stamp on
// every row. The settings' separators and markers are taken when it is made.
class DateTimePicture {
public:
    DateTimePicture(std::string_view picture, const FormatSettings& fs);
    // Appends value formatted by the picture.
    void AppendTo(std::string& out, const TDateTime& value) const;

private:
    enum class Field : unsigned char { Year2, Year4, Month, Day, Hour, Hour12, Minute, Second };
    enum class Kind : unsigned char { Text, Number, HalfDay };
    struct Step {
        Kind kind;
        Field field; // a Number's
        int width;   // a Number's least number of digits
        size_t text; // a Text's bytes, or a HalfDay's morning text, in FTexts
        size_t length;
        size_t afternoon; // a HalfDay's afternoon text, in FTexts
        size_t afternoonLength;
    };
    void AddText(std::string_view text);
    void AddNumber(Field field, int width);

    std::string FTexts;
    std::vector<Step> FSteps;
    size_t FLongest = 0; // bytes of the longest result
};

// Formats with a picture as described above.
std::string FormatDateTime(std::string_view picture, const TDateTime& value,
                           const FormatSettings& fs);
// The short date form.
std::string DateToStr(const TDateTime& value, const FormatSettings& fs);
// The long time form.
std::string TimeToStr(const TDateTime& value, const FormatSettings& fs);
// The short date form, then one blank and the long time form unless the time is exactly midnight.
std::string DateTimeToStr(const TDateTime& value, const FormatSettings& fs);

// Reads a stamp: a date, then the end of the text or a time; anything after a valid time
// is ignored. Two-number dates take currentYear; years up to 99 its century. Blanks are
// byte 32 only. A separator once read must be followed by its number ("5/12/" and "9:" are
// not stamps), and a marker once read binds the hour ("13:00 PM" is not one either); an
// empty marker string never matches. Raises EConvertError "'%s' は日付または時刻ではありません"
// otherwise.
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs, int currentYear);
// The message of that error for text (Shift-JIS bytes, as every message is).
std::string NotADateTimeMessage(std::string_view text);
