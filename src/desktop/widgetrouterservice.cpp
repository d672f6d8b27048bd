/*
 * Takes application links and turns each into an audio action, a widget refresh or a screen.
 * start() feeds in the initial link and later ones through handleUri(), and handle() drops foreign
 * links and quick repeats. Audio and refresh actions then run at once, while the rest wait until
 * the navigator is ready and go to act(). What they trigger in the player and the screens is
 * reached through the function tables from setServices(), whose entries are tested before use;
 * without those tables a link finds nothing to run, so setServices() belongs before start().
 */
#include "desktop/widgetrouterservice.h"

#include "desktop/applinks.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"
#include "desktop/widgetbridgeservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace corvane::desktop {

namespace {
// The one value outside http(s) that usableUrl() can let through; only the "open" action allows
// it.
const QString kExtensionStore = QStringLiteral("corvane://extension-store");

// Invoking an empty std::function throws std::bad_function_call, so an entry that was not set is
// skipped.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}
} // namespace

WidgetRouterService &WidgetRouterService::instance()
{
    static WidgetRouterService router;
    return router;
}

void WidgetRouterService::setServices(Audio audio, Screens screens)
{
    m_audio = std::move(audio);
    m_s = std::move(screens);
}

// A store given through setPrefs() is held as a plain pointer and must outlive its use here.
platform::PrefsStore &WidgetRouterService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

void WidgetRouterService::start()
{
    if (m_started)
        return;
    // Set before anything is connected: a second start() would add another connection and handle
    // the initial link again.
    m_started = true;
    QObject::connect(&AppLinks::instance(), &AppLinks::linkReceived, &AppLinks::instance(),
                     [](const QString &link) { WidgetRouterService::instance().handleUri(QUrl(link)); });
    if (const std::optional<QString> initial = AppLinks::instance().initialLink())
        handleUri(QUrl(*initial));
}

// Returns the value exactly as given, not a normalised form. A bare host name has no scheme and is
// dropped, as is a file address or an http address without a host.
std::optional<QString> WidgetRouterService::usableUrl(const QString &value, bool allowExtensionStore)
{
    if (value.isEmpty())
        return std::nullopt;
    if (allowExtensionStore && value == kExtensionStore)
        return value;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) && !url.host().isEmpty())
        return value;
    // The value itself stays out of the log.
    qCInfo(lcDesktop) << "widget_router: dropped a url that is not a web address";
    return std::nullopt;
}

void WidgetRouterService::handle(const QUrl &link, bool guard)
{
    // QUrl lowercases scheme and host when parsing, so these exact comparisons also accept a link
    // written in capitals.
    if (link.scheme() != QLatin1StringView("corvane") || link.host() != QLatin1StringView("widget"))
        return;
    // Every launcher link dismisses the quick-download overlay first, a dropped repeat too.
    call(m_s.hideQuickDownloaderWithDismissal);
    const QString text = link.toString();
    const qint64 now = platform::Clock::instance().nowMs();
    if (guard) {
        // The window runs from the last accepted link, since a dropped one does not move m_lastAt.
        // With a link accepted at 5000 ms, the same one at 6100 is dropped and at 6200 it acts
        // again. Another link in between ends the block.
        if (text == m_lastLink && m_lastAt && now - *m_lastAt < repeatWindowMs)
            return;
        m_lastLink = text;
        m_lastAt = now;
    }
    // Only the first path segment counts; an empty path gives an empty action, which matches
    // nothing.
    const QString action = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0);
    const QUrlQuery query(link);
    const QString url = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    const QString path = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded).trimmed();
    // Audio and refresh actions come before the navigator check because they need no screen.
    if (action == QLatin1StringView("audio-play-pause") || action == QLatin1StringView("audio-skip-next")
        || action == QLatin1StringView("audio-skip-previous")) {
        transport(action);
        return;
    }
    if (action == QLatin1StringView("audio-favorite")) {
        toggleFavorite();
        detach(WidgetBridgeService::instance().refreshAudioWidget(), "audio widget refresh");
        return;
    }
    if (action == QLatin1StringView("refresh")) {
        detach(WidgetBridgeService::instance().syncFromPrefs(), "widget refresh");
        return;
    }
    // An unset navigatorReady counts as not ready. The replayed link comes through here again, so
    // it is put off once more if the navigator is still missing.
    if (!m_s.navigatorReady || !m_s.navigatorReady()) {
        // Before the first frame: once, after it, whatever the repeat guard says.
        if (m_s.afterFrame)
            m_s.afterFrame([link] { WidgetRouterService::instance().handle(link, false); });
        return;
    }
    act(action, url, path);
}

// Expects a ready navigator. The url arrives trimmed but unchecked, so each branch that uses it
// calls usableUrl() first. An unknown action falls through every branch and opens nothing.
void WidgetRouterService::act(const QString &action, const QString &url, const QString &path)
{
    const auto is = [&action](const char *name) { return action == QLatin1StringView(name); };
    const auto browserAtHome = [this] {
        if (m_s.browser)
            m_s.browser(m_s.searchHomeUrl ? m_s.searchHomeUrl() : QString(), false);
    };
    if (is("search")) {
        if (m_s.searchEntry)
            m_s.searchEntry(WidgetEntryMode::Search);
    } else if (is("browser") || is("tabs") || is("protected")) {
        browserAtHome();
    } else if (is("incognito")) {
        if (m_s.browser)
            m_s.browser(QStringLiteral("about:blank"), true);
    } else if (is("bookmarks")) {
        call(m_s.mainNavigationAlone);
    } else if (is("downloads")) {
        call(m_s.downloads);
    } else if (is("audio") || is("audio-library")) {
        call(m_s.audioLibrary);
    } else if (is("play-url") || is("url-play")) {
        if (url.isEmpty()) {
            if (is("play-url") && m_s.searchEntry)
                m_s.searchEntry(WidgetEntryMode::PlayUrl);
            else if (m_s.urlActions)
                m_s.urlActions(WidgetUrlActionMode::Play);
        } else if (const auto u = usableUrl(url, false); u && m_s.onlineMedia) {
            m_s.onlineMedia(*u);
        }
    } else if (is("open")) {
        const auto u = usableUrl(url, true);
        if (!u)
            return;
        // Must be tested before the browser branch, as this value is not a web address.
        if (*u == kExtensionStore) {
            call(m_s.extensionLibrary);
            return;
        }
        call(m_s.enableFloatingButton);
        if (m_s.browser)
            m_s.browser(*u, false);
    } else if (is("url-open")) {
        if (url.isEmpty()) {
            if (m_s.urlActions)
                m_s.urlActions(WidgetUrlActionMode::Browser);
        } else if (const auto u = usableUrl(url, false)) {
            // Enabled only once the address has passed, so a rejected link leaves the button
            // alone.
            call(m_s.enableFloatingButton);
            if (m_s.browser)
                m_s.browser(*u, false);
        }
    } else if (is("url-download")) {
        if (url.isEmpty()) {
            if (m_s.urlActions)
                m_s.urlActions(WidgetUrlActionMode::Download);
        } else if (const auto u = usableUrl(url, false); u && m_s.quickDownload) {
            m_s.quickDownload(*u);
        }
    } else if (is("audio-now")) {
        // A missing path, a folder or a file deleted since falls back to the library.
        if (!path.isEmpty() && QFileInfo(path).isFile() && m_s.audioPlayer)
            m_s.audioPlayer(path);
        else
            call(m_s.audioLibrary);
    }
}

void WidgetRouterService::transport(const QString &action)
{
    if (!m_audio.exists || !m_audio.exists())
        return;
    // The lambda captures nothing and gets copies as parameters, which live in the coroutine's
    // frame. Captures would die with the closure at the end of this statement, while the coroutine
    // may still be suspended.
    detach([](Audio audio, QString action) -> QCoro::Task<> {
        try {
            if (action == QLatin1StringView("audio-play-pause")) {
                if (audio.isPlaying && audio.isPlaying()) {
                    if (audio.pause)
                        audio.pause();
                } else if (audio.play) {
                    co_await audio.play();
                }
            } else if (action == QLatin1StringView("audio-skip-next") && audio.skipToNext) {
                co_await audio.skipToNext();
            } else if (audio.skipToPrevious) {
                co_await audio.skipToPrevious();
            }
        } catch (const std::exception &e) {
            qCWarning(lcDesktop).noquote() << "widget_router: transport action" << action << "failed:" << e.what();
        }
    }(m_audio, action),
           "a transport action");
}

void WidgetRouterService::toggleFavorite()
{
    if (!m_audio.exists || !m_audio.exists())
        return;
    const QString path = m_audio.currentFilePath ? m_audio.currentFilePath().trimmed() : QString();
    if (path.isEmpty())
        return; // an online track has no local file
    // A missing or unreadable value reads as an empty list.
    const QJsonDocument doc = QJsonDocument::fromJson(prefs().getString(favoritesKey).value_or(QStringLiteral("[]")).toUtf8());
    QStringList paths;
    for (const QJsonValue &v : doc.array()) {
        // An entry that is not a string is kept as its JSON text: 7 is written as [7], and cutting
        // off both brackets leaves "7".
        const QString p = v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        if (!paths.contains(p))
            paths.append(p);
    }
    // Paths compare exactly, including case. A new favourite goes to the end and the others keep
    // their order.
    if (paths.contains(path))
        paths.removeAll(path);
    else
        paths.append(path);
    prefs().setString(favoritesKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact)));
}

} // namespace corvane::desktop
