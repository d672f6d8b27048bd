#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane::platform {

// How the minutes of a clock text under one hour are written: the players and the file details
// pad them to two digits ("03:07"), the lists of tracks and search results do not ("3:07").
enum class ClockMinutes { Padded,
                          Unpadded };

// The clock text of a duration or a position in milliseconds: whole seconds (cut; negative counts
// as zero), h:mm:ss from one hour on with the hours unpadded ("1:02:03"), else minutes and
// seconds, the seconds always two digits.
QString clockText(qint64 ms, ClockMinutes minutes);

} // namespace corvane::platform
