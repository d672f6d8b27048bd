/*
 * Arms a one-shot timer for a transfer and, if it is still running when the time is up, marks and
 * cancels it, so that the cause can be asked for afterwards.
 */
#include "platform/wholeanswer.h"

#include "platform/clock.h"
#include "platform/httpclient.h"

#include <QPointer>

namespace corvane::platform {

namespace {

qint64 g_limitMs = 0;
constexpr auto kTimedOutProperty = "corvaneWholeAnswerTimedOut";

} // namespace

qint64 wholeAnswerMs() { return g_limitMs > 0 ? g_limitMs : kWholeAnswerMs; }

void setWholeAnswerMsForTests(qint64 ms) { g_limitMs = ms; }

void limitWholeAnswer(HttpTransfer *transfer)
{
    const qint64 ms = wholeAnswerMs();
    QPointer<HttpTransfer> guarded(transfer);
    Clock::instance().singleShot(ms, transfer, [guarded, ms] {
        if (!guarded || guarded->isFinished())
            return;
        // Marked before cancelling, so code that runs on the cancellation already finds
        // wholeAnswerTimedOut() true.
        guarded->setProperty(kTimedOutProperty, true);
        guarded->cancel(QStringLiteral("no whole answer within %1 ms").arg(ms));
    });
}

bool wholeAnswerTimedOut(const HttpTransfer &transfer) { return transfer.property(kTimedOutProperty).toBool(); }

} // namespace corvane::platform
