#pragma once
// The date edit command: splits a row's stamp into a date and a time, lets the user
// correct them in the date editor and gives back the stamp to write.

#include "platform/DateTime.h"
#include "platform/text/TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The new Date cell text when the dialog ends with OK, std::nullopt when it is
// cancelled or closed. A stamp the parser rejects raises EConvertError before any
// dialog exists. The stamp and the text given back are in the log's encoding; the
// date and time forms are the program's Shift-JIS, so a UTF-8 stamp is read through it.
std::optional<std::string> EditStamp(QWidget* owner, std::string_view stamp,
                                     const FormatSettings& fs, int currentYear,
                                     TextEncoding encoding = TextEncoding::Cp932);
