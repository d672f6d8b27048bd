/*
 * Decides from stored counters whether to ask for a rating, and follows the prompt from request to
 * answer. checkAndShowRatingDialog emits promptRequested and stays suspended until submit or
 * dismiss emits promptClosed, then stores the date that the next decision reads. Both answers save
 * their outcome before they emit, so the resumed task finds it in the preferences. The decision
 * uses the total of downloads, not the session's count.
 */
#include "accounts/ratingdialogmanager.h"

#include "accounts/views.h"
#include "uikit/qmltables.h"
#include "accounts/logging.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"

#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>

#include <QCoroSignal>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

const QString kHasRated = u"rating_has_rated"_s;
const QString kDismissCount = u"rating_dismiss_count"_s;
const QString kLastShown = u"rating_last_shown_date"_s;
const QString kTotalDownloads = u"rating_total_downloads"_s;
const QString kSessionDownloads = u"rating_session_downloads"_s;

} // namespace

RatingDialogManager::RatingDialogManager(platform::PrefsStore &prefs, platform::Launcher &launcher,
                                         std::function<double()> random, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_launcher(launcher)
    , m_random(random ? std::move(random) : [] { return QRandomGenerator::global()->generateDouble(); })
{
}

RatingDialogManager::~RatingDialogManager() = default;

RatingDialogManager *RatingDialogManager::create(QQmlEngine *engine, QJSEngine *)
{
    RatingDialogManager *manager = &uikit::engineTable<GateDialogs>(*engine, "RatingDialogManager").rating;
    // The manager belongs to the C++ table. Without this call the engine would take ownership of
    // the singleton and delete it.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

bool RatingDialogManager::shouldShowRatingDialog()
{
    if (m_prefs.getBool(kHasRated).value_or(false))
        return false;
    if (m_prefs.getInt(kDismissCount).value_or(0) >= kMaxDismissals)
        return false;
    // With no stored date the prompt has not been shown yet, and the waiting time does not apply.
    if (const std::optional<QString> last = m_prefs.getString(kLastShown)) {
        const QDateTime shown = QDateTime::fromString(*last, Qt::ISODateWithMs);
        // A date that cannot be read keeps the prompt away.
        if (!shown.isValid())
            return false;
        // The division below counts whole days: 71 hours give 2 and are refused, 72 hours give 3
        // and pass.
        const qint64 elapsed = shown.msecsTo(platform::Clock::instance().now());
        // A date in the future (the clock moved back) counts as too recent.
        if (elapsed < 0 || elapsed / (24LL * 3600 * 1000) < kMinDays)
            return false;
    }
    if (m_prefs.getInt(kTotalDownloads).value_or(0) <= 2)
        return false;
    // Drawn last, so a random number is used up only when every other condition allows the prompt.
    return m_random() <= kShowChance;
}

QCoro::Task<> RatingDialogManager::checkAndShowRatingDialog()
{
    if (!shouldShowRatingDialog())
        co_return;
    QPointer<RatingDialogManager> self(this);
    // The wait is set up before the request goes out, so an answer given while promptRequested is
    // still being emitted is not missed.
    auto closed = qCoro(this, &RatingDialogManager::promptClosed);
    emit promptRequested();
    co_await closed;
    if (self)
        markAsShown();
}

void RatingDialogManager::markAsShown()
{
    // The format must stay the one shouldShowRatingDialog parses; a date it cannot read would keep
    // the prompt away.
    m_prefs.setString(kLastShown, platform::Clock::instance().now().toLocalTime().toString(Qt::ISODateWithMs));
}

void RatingDialogManager::markAsRated() { m_prefs.setBool(kHasRated, true); }

void RatingDialogManager::incrementDismissCount() { m_prefs.setInt(kDismissCount, m_prefs.getInt(kDismissCount).value_or(0) + 1); }

void RatingDialogManager::recordSuccessfulDownload()
{
    m_prefs.setInt(kTotalDownloads, m_prefs.getInt(kTotalDownloads).value_or(0) + 1);
    // The session count lives in memory and the preference is just a copy: after a restart the
    // first download writes 1, whatever was stored.
    ++m_session;
    m_prefs.setInt(kSessionDownloads, m_session);
}

void RatingDialogManager::resetSessionDownloads()
{
    m_session = 0;
    m_prefs.setInt(kSessionDownloads, 0);
}

void RatingDialogManager::submit(int rating)
{
    // No star chosen: the prompt stays open and the waiting task stays suspended, as promptClosed
    // is not emitted.
    if (rating < 1)
        return;
    // Whether the page really opened is not checked: the rating counts either way.
    if (rating >= 4 && !m_launcher.openUrl(m_productPage))
        qCInfo(lcAccounts) << "the product page could not be opened";
    // Ratings of 1 to 3 get here too, without opening a page, and also end all further prompts.
    markAsRated();
    emit promptClosed();
}

void RatingDialogManager::dismiss()
{
    // With the third dismissal the count reaches kMaxDismissals, and shouldShowRatingDialog
    // refuses from then on.
    incrementDismissCount();
    emit promptClosed();
}

} // namespace corvane::accounts
