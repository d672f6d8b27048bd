/*
 * Mirrors one web view into properties the interface can bind to. Signals of the attached
 * controller arrive through the connections made in setController(), pass through the setters, and
 * leave as the tab's own change signals. The setters drop a value equal to the current one, so
 * listeners are not woken for nothing. handlePageStarted() switches loading on and moves the
 * history trail; the pageFinished connection switches loading off.
 */
#include "browser/browsertab.h"

#include "webview/iwebviewcontroller.h"

#include <QRandomGenerator>

#include <chrono>

namespace corvane::browser {

QString BrowserTab::makeId()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const quint32 random = QRandomGenerator::global()->generate();
    return QStringLiteral("tab_") + QString::number(qint64(micros)) + QLatin1Char('_') + QString::number(random, 16);
}

BrowserTab::BrowserTab(const QString &title, const QString &url, const Options &options, QObject *parent)
    : QObject(parent)
    , m_id(options.id.isEmpty() ? makeId() : options.id)
    , m_url(url)
    , m_title(title)
    , m_pinned(options.isPinned)
    , m_incognito(options.isIncognito)
    , m_authPopup(options.isAuthPopup)
    , m_openerTabId(options.openerTabId)
    , m_groupId(options.groupId)
    , m_groupLabel(options.groupLabel)
    , m_cookieStoreId(options.cookieStoreId)
{
}

BrowserTab::~BrowserTab() = default;

void BrowserTab::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

void BrowserTab::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void BrowserTab::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    emit pinnedChanged();
}

void BrowserTab::setGroup(const QString &groupId, const QString &groupLabel)
{
    if (m_groupId == groupId && m_groupLabel == groupLabel)
        return;
    // Both values are stored before the one signal they share, so a listener never sees the new id
    // with the old label.
    m_groupId = groupId;
    m_groupLabel = groupLabel;
    emit groupChanged();
}

void BrowserTab::setCookieStoreId(const QString &id)
{
    if (m_cookieStoreId == id)
        return;
    m_cookieStoreId = id;
    emit cookieStoreIdChanged();
}

void BrowserTab::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void BrowserTab::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void BrowserTab::setController(webview::IWebViewController *controller)
{
    if (m_controller == controller)
        return;
    // The former view is cut off first: its late signals would otherwise run the lambdas below,
    // which read m_controller and so would report the new view's values.
    if (m_controller)
        m_controller->disconnect(this);
    m_controller = controller;
    if (controller) {
        using C = webview::IWebViewController;
        connect(controller, &C::urlChanged, this, [this] {
            const QString url = m_controller->url().toString();
            if (url.isEmpty())
                return;
            if (url == QLatin1StringView("about:blank") && !m_localPageUrl.isEmpty()) {
                setUrl(m_localPageUrl);
                return;
            }
            // Without this, a later about:blank would bring back the address of a page already
            // left.
            m_localPageUrl.clear();
            setUrl(url);
        });
        connect(controller, &C::titleChanged, this, [this] {
            if (!m_controller->title().isEmpty())
                setTitle(m_controller->title());
        });
        connect(controller, &C::progressChanged, this, [this] { setProgress(m_controller->progress()); });
        connect(controller, &C::securityChanged, this, &BrowserTab::securityChanged);
        connect(controller, &C::pageStarted, this, &BrowserTab::handlePageStarted);
        connect(controller, &C::pageFinished, this, [this](const QUrl &url, bool ok) {
            // Loading and progress settle before pageFinished goes out, on failure too, so its
            // listeners read a finished tab.
            setLoading(false);
            setProgress(1);
            emit pageFinished(url.toString(), m_controller->title(), ok);
        });
    }
    emit controllerChanged();
    // security() is read from the controller, so swapping or dropping the view can change it
    // without a signal from the view.
    emit securityChanged();
}

void BrowserTab::handlePageStarted(const QUrl &url)
{
    setLoading(true);
    const QString address = url.toString();
    // A start at the trail's current entry or a neighbour is a reload or a step through history.
    if (m_trailIndex >= 0 && m_trail.value(m_trailIndex) == address)
        return;
    // With the trail A, B, C at index 1, a start at A moves to 0 and one at C to 2, and the list
    // stays whole. In A, B, A the earlier neighbour wins, being tested first.
    if (m_trailIndex > 0 && m_trail.value(m_trailIndex - 1) == address) {
        --m_trailIndex;
    } else if (m_trailIndex + 1 < m_trail.size() && m_trail.value(m_trailIndex + 1) == address) {
        ++m_trailIndex;
    } else {
        // A new address drops the steps ahead: A, B, C at index 1, then D, gives A, B, D at index
        // 2. On the first page the index is -1, so mid() takes nothing and the address lands at 0.
        m_trail = m_trail.mid(0, m_trailIndex + 1);
        m_trail.append(address);
        m_trailIndex = int(m_trail.size()) - 1;
    }
    emit navTrailChanged();
}

} // namespace corvane::browser
