#include "editing/DateEditCommand.h"

#include "editing/UnDateEdit.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"
#include "platform/widgets/MaskEdit.h"

#include <memory>

namespace {

// The form is released and forgotten on every way out, an error included.
struct FormScope {
    std::unique_ptr<TFmDateEdit> form;
    ~FormScope() {
        FmDateEdit = nullptr;
        form.reset();
    }
};

} // namespace

std::optional<std::string> EditStamp(QWidget* owner, std::string_view stamp,
                                     const FormatSettings& fs, int currentYear,
                                     TextEncoding encoding) {
    // The parser, its forms and its error text are Shift-JIS: a stamp of a UTF-8 log is
    // read as the same characters there, and one it can't hold is no stamp anyway.
    const std::string local = textcodec::Recode(stamp, encoding, TextEncoding::Cp932);
    std::string dateText;
    std::string timeText;
    if (!cp932::TrimView(local).empty()) {
        dateText = cp932::Trim(DateToStr(StrToDateTime(local, fs, currentYear), fs));
        timeText = cp932::Trim(TimeToStr(StrToDateTime(local, fs, currentYear), fs));
    }

    FormScope scope;
    scope.form = std::make_unique<TFmDateEdit>(fs, currentYear, owner);
    FmDateEdit = scope.form.get();
    FmDateEdit->MaskEdit1->SetText(cp932::ToUnicode(dateText));
    FmDateEdit->MaskEdit2->SetText(cp932::ToUnicode(timeText));
    const std::string shownDate = FmDateEdit->DateText();
    const std::string shownTime = FmDateEdit->TimeText();
    if (dialogs::Provider().ShowModal(FmDateEdit) != 1)
        return std::nullopt;

    const std::string date = FmDateEdit->DateText();
    const std::string time = FmDateEdit->TimeText();
    // Fields left as they were give the stamp back as it was, byte for byte, whatever
    // form it was read from (a date alone, an hour with a leading zero).
    if (!shownDate.empty() && date == shownDate && time == shownTime)
        return std::string(stamp);
    return textcodec::Recode(date + ' ' + time, TextEncoding::Cp932, encoding);
}
