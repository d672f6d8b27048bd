#pragma once

#include <QtGlobal>

namespace corvane::platform {

class HttpTransfer;

// The longest a whole answer read into memory may take, from the request to its last byte: every
// capped fetch (platform/cappedfetch.h) and the site clients that run their own transfers. The idle
// limit alone lets a server that trickles a byte now and then hold a read open for as long as it
// likes; a minute is room for the largest player answers, and for an extraction service that works
// half a minute before it answers, on a slow link.
inline constexpr qint64 kWholeAnswerMs = 60000;

// The limit in force: kWholeAnswerMs unless a test set a shorter one (0 or less: back to it).
qint64 wholeAnswerMs();
void setWholeAnswerMsForTests(qint64 ms);

// Stops transfer when its whole answer has not come within wholeAnswerMs(); wholeAnswerTimedOut
// says afterwards whether that is why it ended.
void limitWholeAnswer(HttpTransfer *transfer);
bool wholeAnswerTimedOut(const HttpTransfer &transfer);

} // namespace corvane::platform
