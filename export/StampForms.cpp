#include "export/StampForms.h"

#include "platform/text/TextCodec.h"

namespace {

// Two instants of one day that differ in every field of the time, the half-day
// included: a form that prints the same for both prints nothing of the time.
constexpr TDateTime kMorning{2001, 2, 3, 1, 2, 3};
constexpr TDateTime kAfternoon{2001, 2, 3, 14, 35, 46};

} // namespace

FormatSettings StampSettings(const FormatSettings& fs, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8)
        return fs;
    FormatSettings recoded = fs;
    for (std::string* text : {&recoded.ShortDateFormat, &recoded.LongTimeFormat,
                              &recoded.TimeAMString, &recoded.TimePMString})
        *text = textcodec::Recode(*text, TextEncoding::Cp932, TextEncoding::Utf8);
    return recoded;
}

StampForms::StampForms(const FormatSettings& fs)
    : FDatePicture(fs.ShortDateFormat, fs), FTimePicture(fs.LongTimeFormat, fs),
      FDateByDay(DateToStr(kMorning, fs) == DateToStr(kAfternoon, fs)) {}

std::string_view StampForms::Date(const TDateTime& value) {
    const bool sameDay =
        FHaveDate && value.Year == FYear && value.Month == FMonth && value.Day == FDay;
    if (!FDateByDay || !sameDay) {
        FDate.clear();
        FDatePicture.AppendTo(FDate, value);
        FHaveDate = true;
        FYear = value.Year;
        FMonth = value.Month;
        FDay = value.Day;
    }
    return FDate;
}

std::string_view StampForms::Time(const TDateTime& value) {
    FTime.clear();
    FTimePicture.AppendTo(FTime, value);
    return FTime;
}
