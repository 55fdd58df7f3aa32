#pragma once
// The date edit command: splits a row's stamp into a date and a time, lets the user
// correct them in the date editor and gives back the stamp to write.

#include "platform/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The new Date cell text when the dialog ends with OK, std::nullopt when it is
// cancelled or closed. A stamp the parser rejects raises EConvertError before any
// dialog exists.
std::optional<std::string> EditStamp(QWidget* owner, std::string_view stamp,
                                     const FormatSettings& fs, int currentYear);
