#include "editing/DateEditCommand.h"

#include "editing/UnDateEdit.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/Cp932.h"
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
                                     const FormatSettings& fs, int currentYear) {
    std::string dateText;
    std::string timeText;
    if (!cp932::TrimView(stamp).empty()) {
        dateText = cp932::Trim(DateToStr(StrToDateTime(stamp, fs, currentYear), fs));
        timeText = cp932::Trim(TimeToStr(StrToDateTime(stamp, fs, currentYear), fs));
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
    return date + ' ' + time;
}
