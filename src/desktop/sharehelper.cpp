/*
 * Turns a link, a text or a list of files into one share request and passes it through a single
 * gate, runShare. A link is cleaned first and then travels on as plain text, while files are
 * checked and given their MIME types. A caller that arrives while another request is pending is
 * parked as a coroutine handle in a shared record and resumed with that request's outcome. An
 * empty outcome stands for nothing shared, whether the input was blank, a file was missing or the
 * sheet threw.
 */
#include "desktop/sharehelper.h"

#include "desktop/logging.h"
#include "platform/prefsstore.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>
#include <coroutine>

namespace corvane::desktop {

// The sheet on screen now: everyone who asks while it shows waits for its outcome.
struct ShareHelper::InFlight {
    // Set after outcome is stored and before the waiters resume, so whoever sees it true can read
    // outcome at once.
    bool done = false;
    std::optional<platform::ShareOutcome> outcome;
    QList<std::coroutine_handle<>> waiters;
};

namespace {

// Parks the awaiting coroutine in the record. It holds its own share of the record, which runShare
// drops from m_inFlight before it resumes anyone.
struct InFlightAwaiter {
    std::shared_ptr<ShareHelper::InFlight> flight;
    bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> h) { flight->waiters.append(h); }
    std::optional<platform::ShareOutcome> await_resume() const { return flight->outcome; }
};

} // namespace

bool ShareHelper::isCleanLinksEnabled() const { return m_prefs.getBool(cleanLinksKey).value_or(true); }

void ShareHelper::setCleanLinksEnabled(bool enabled) { m_prefs.setBool(cleanLinksKey, enabled); }

QCoro::Task<QString> ShareHelper::cleanLink(QString link, platform::HttpClient &http)
{
    if (link.trimmed().isEmpty() || !isCleanLinksEnabled())
        co_return link;
    try {
        const std::optional<QString> cleaned = co_await m_sanitizer.cleanAndResolve(link, http);
        co_return cleaned.value_or(link);
    } catch (const std::exception &) {
        co_return link; // a link that does not parse is shared as given
    }
}

// Sizes that are not finite and positive count as 2. In an 800x600 view an element at (790, 0) of
// 40x20 has its middle at (810, 10); the clamp moves x from 809.5 to 799 and leaves y at 9.5, so
// the square stays inside the view.
QRectF ShareHelper::originInsideView(QSizeF viewSize, std::optional<QRectF> element)
{
    const auto finitePositive = [](qreal v) { return std::isfinite(v) && v > 0; };
    const qreal w = finitePositive(viewSize.width()) ? viewSize.width() : 2;
    const qreal h = finitePositive(viewSize.height()) ? viewSize.height() : 2;
    QPointF point(w / 2, h / 2);
    if (element && std::isfinite(element->left()) && std::isfinite(element->top()) && finitePositive(element->width())
        && finitePositive(element->height()))
        point = element->center();
    const qreal x = std::clamp(point.x() - 0.5, 0.0, std::max(w - 1, 0.0));
    const qreal y = std::clamp(point.y() - 0.5, 0.0, std::max(h - 1, 0.0));
    return QRectF(x, y, 1, 1);
}

// Cleaning can wait on the network, so whether another sheet is showing is decided after it, in
// runShare.
QCoro::Task<std::optional<platform::ShareOutcome>> ShareHelper::shareLink(platform::ShareSheet &sheet, QString link, QString subject, QRectF anchor,
                                                                          platform::HttpClient &http)
{
    const QString text = co_await cleanLink(link, http);
    co_return co_await shareText(sheet, text, subject, anchor);
}

QCoro::Task<std::optional<platform::ShareOutcome>> ShareHelper::shareText(platform::ShareSheet &sheet, QString text, QString subject, QRectF anchor)
{
    if (text.trimmed().isEmpty())
        co_return std::nullopt;
    platform::ShareRequest request;
    request.text = text;
    request.subject = subject;
    request.anchor = anchor;
    co_return co_await runShare(sheet, request);
}

QCoro::Task<std::optional<platform::ShareOutcome>> ShareHelper::shareFiles(platform::ShareSheet &sheet, QStringList paths, QString subject, QRectF anchor)
{
    if (paths.isEmpty())
        co_return std::nullopt;
    platform::ShareRequest request;
    request.subject = subject;
    request.anchor = anchor;
    static const QMimeDatabase mimes;
    for (const QString &raw : std::as_const(paths)) {
        const QString path = raw.trimmed();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            qCInfo(lcDesktop).noquote() << "[Share] skipped missing file:" << path;
            co_return std::nullopt; // nothing is shared, the other files included
        }
        request.files.append({path, mimes.mimeTypeForFile(path).name()});
    }
    co_return co_await runShare(sheet, request);
}

QCoro::Task<std::optional<platform::ShareOutcome>> ShareHelper::runShare(platform::ShareSheet &sheet, platform::ShareRequest request)
{
    // The later request itself is dropped: its text or files are not shown, and its caller gets
    // the first request's outcome.
    if (m_inFlight && !m_inFlight->done) {
        InFlightAwaiter awaiter{m_inFlight};
        co_return co_await awaiter;
    }
    auto flight = std::make_shared<InFlight>();
    m_inFlight = flight;
    std::optional<platform::ShareOutcome> outcome;
    // An exception that escaped here would leave the record not done, and its waiters would stay
    // parked.
    try {
        outcome = co_await sheet.share(request);
        if (outcome == platform::ShareOutcome::Unavailable)
            qCInfo(lcDesktop) << "[Share] sharing is unavailable in this build: no share sheet";
    } catch (const std::exception &e) {
        qCWarning(lcDesktop) << "[Share] could not present the share sheet:" << e.what();
        outcome = std::nullopt;
    }
    flight->outcome = outcome;
    flight->done = true;
    // Released before anyone resumes, so a waiter that shares again opens its own sheet.
    if (m_inFlight == flight)
        m_inFlight.reset();
    // resume() runs the waiter's code right here, so the list is moved out first and cannot change
    // while it is walked.
    for (std::coroutine_handle<> h : std::exchange(flight->waiters, {}))
        h.resume();
    co_return outcome;
}

} // namespace corvane::desktop
