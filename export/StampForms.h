#pragma once
// The date-only form of stamps for one export, remembered from row to row: entries of a
// log come many to a day, so most rows find their date here rather than formatting it
// again. It is remembered only when the form was seen not to depend on the time.

#include "platform/DateTime.h"
#include "platform/text/TextEncoding.h"

#include <string>
#include <string_view>

// The regional settings with their texts (format pictures, morning and afternoon
// markers) in the log's encoding: the program's settings hold Shift-JIS bytes, and a
// UTF-8 log's stamps are read and written in UTF-8.
FormatSettings StampSettings(const FormatSettings& fs, TextEncoding encoding);

class StampForms {
public:
    explicit StampForms(const FormatSettings& fs);

    // DateToStr and TimeToStr of value; valid until the next call of the same kind.
    std::string_view Date(const TDateTime& value);
    std::string_view Time(const TDateTime& value);

private:
    const DateTimePicture FDatePicture;
    const DateTimePicture FTimePicture;
    bool FDateByDay;
    bool FHaveDate = false;
    int FYear = 0, FMonth = 0, FDay = 0;
    std::string FDate;
    std::string FTime;
};
