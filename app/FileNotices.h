#pragma once
// What the window tells and asks about a log's file beyond its rows: the contents an
// open could not place in cells, the bytes it found not valid in the encoding read, and
// what a save in the other encoding replaces. Plain functions of the facts, so their
// words can be checked case by case.

#include "storage/LeftOut.h"
#include "storage/Transcode.h"

#include <QString>

namespace notices {

// Told once the opened log shows: how much was left out or is not valid, and where.
QString LeftOutOnOpen(const LeftOut& leftOut);
// Asked before a save over that same file.
QString LeftOutOnSave(const LeftOut& leftOut);
// Asked before a save into the encoding to replaces what it can't hold.
QString ReplacedOnSave(const transcode::Replaced& replaced, TextEncoding to);

} // namespace notices
