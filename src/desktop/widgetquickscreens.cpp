/*
 * Holds the state and actions behind two screens: one takes a search or a link, the other a link
 * to play, download or browse. submit normalizes the text with WidgetLinks, has
 * WidgetBridgeService remember it and then opens the target through a WidgetScreenServices
 * function, which gets parent() as the screen to replace. The void methods start the matching task
 * with detach, and the tasks keep a QPointer to their object, since it may be destroyed while they
 * wait. Clipboard and services come from the constructor or, failing that, from the engine's
 * table.
 */
#include "desktop/widgetquickscreens.h"

#include "desktop/tasks.h"
#include "i18n/catalogregistry.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "uikit/qmltables.h"

#include <QPointer>
#include <QUrl>

namespace corvane::desktop {

namespace {

bool hasWebScheme(const QString &text)
{
    return text.startsWith(QLatin1StringView("http://")) || text.startsWith(QLatin1StringView("https://"));
}

QString withoutFirstWww(QString host)
{
    const qsizetype at = host.indexOf(QLatin1StringView("www."));
    if (at >= 0)
        host.remove(at, 4);
    return host;
}

// Opens what the services give for a replacement of screen; nothing when the composition root
// left the opener out.
void replaceWith(const std::function<void(QObject *, const QString &)> &opener, QObject *screen, const QString &url)
{
    if (opener)
        opener(screen, url);
}

QString searchUrlFor(const WidgetScreenServices &services, const QString &query)
{
    return services.searchUrl ? services.searchUrl(query) : QString();
}

// Pins the typed link as a start-page shortcut; false (nothing pinned) when the text is no link.
bool pinTyped(const WidgetScreenServices &services, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || !WidgetLinks::looksLikeUrl(text))
        return false;
    const QString link = WidgetLinks::normalizeToUrl(text);
    if (services.addShortcut)
        (void)services.addShortcut(WidgetLinks::pinLabel(link), link);
    return true;
}

// The text of the screen's clipboard: the one it was made with, or its engine's.
QString clipboardText(const QObject &screen, const platform::Clipboard *given)
{
    const platform::Clipboard &clipboard = given ? *given : uikit::tableOf<platform::DesktopLayers>(screen).clipboard;
    return clipboard.text().trimmed();
}

// The services of a screen: those it was made with, or its engine's.
WidgetScreenServices servicesOf(const QObject &screen, const std::optional<WidgetScreenServices> &given)
{
    // The choice is for the whole set: functions left empty in the given services are not filled
    // in from the engine's.
    return given ? *given : uikit::tableOf<WidgetScreenServices>(screen);
}

} // namespace

namespace WidgetLinks {

// A guess that tells links from searches: example.com and 3.14 pass, "node.js tutorial" fails for
// its space. A text with a web scheme passes whatever follows.
bool looksLikeUrl(const QString &text)
{
    const QString t = text.trimmed();
    if (hasWebScheme(t))
        return true;
    return t.contains(u'.') && !t.contains(u' ');
}

QString normalizeToUrl(const QString &text)
{
    const QString t = text.trimmed();
    return hasWebScheme(t) ? t : QStringLiteral("https://") + t;
}

QString pinLabel(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString label = parsed.isValid() ? withoutFirstWww(parsed.host()) : QString();
    // The fallback covers an invalid link and one without a host. An empty label would not do,
    // because readShortcuts leaves out stored entries that have one.
    return label.isEmpty() ? i18n::catalogText(QStringLiteral("home"), QStringLiteral("pin_shortcut_fallback")) : label;
}

QString chipLabel(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    return withoutFirstWww(parsed.host());
}

} // namespace WidgetLinks

// ---- the search-or-paste screen

WidgetSearchEntryScreenState::WidgetSearchEntryScreenState(QObject *parent)
    : QObject(parent)
{
    // Shortcuts load as the screen is made; the field takes the focus after its first frame.
    QMetaObject::invokeMethod(this, &WidgetSearchEntryScreenState::loadShortcuts, Qt::QueuedConnection);
}

WidgetSearchEntryScreenState::WidgetSearchEntryScreenState(platform::Clipboard &clipboard, WidgetScreenServices services, QObject *parent)
    : WidgetSearchEntryScreenState(parent)
{
    // The delegated constructor has already queued loadShortcuts, but that call waits for the
    // event loop, so it finds both members set. The clipboard is not owned and must outlive this
    // object.
    m_clipboard = &clipboard;
    m_services = std::move(services);
}

WidgetScreenServices WidgetSearchEntryScreenState::services() const { return servicesOf(*this, m_services); }

void WidgetSearchEntryScreenState::setMode(const QString &mode)
{
    const bool playUrl = mode == QLatin1StringView("playUrl");
    if (playUrl == m_playUrl)
        return;
    m_playUrl = playUrl;
    emit modeChanged();
}

void WidgetSearchEntryScreenState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QVariantList WidgetSearchEntryScreenState::shortcuts() const
{
    QVariantList list;
    for (const WidgetShortcutItem &item : m_shortcuts)
        list.append(QVariantMap{{QStringLiteral("label"), item.label}, {QStringLiteral("url"), item.url}});
    return list;
}

void WidgetSearchEntryScreenState::submit() { detach(submitTask(), "quick search submit"); }
void WidgetSearchEntryScreenState::saveCurrentAsShortcut() { detach(saveCurrentAsShortcutTask(), "quick search pin"); }
void WidgetSearchEntryScreenState::loadShortcuts() { detach(loadShortcutsTask(), "quick search shortcuts"); }

QCoro::Task<> WidgetSearchEntryScreenState::submitTask()
{
    const QString text = m_text.trimmed();
    if (text.isEmpty())
        co_return;
    QPointer<WidgetSearchEntryScreenState> self(this);
    if (m_playUrl) {
        const QString link = WidgetLinks::normalizeToUrl(text);
        // The link is remembered before the screen is replaced, as the replacement may destroy
        // this object; the check after it covers destruction during the wait.
        co_await WidgetBridgeService::instance().rememberPlayUrl(link);
        if (self)
            replaceWith(services().onlineMedia, parent(), link);
        co_return;
    }
    // The typed text is stored as the last search even when it turns out to be a link.
    co_await WidgetBridgeService::instance().rememberSearch(text);
    if (!self)
        co_return;
    // example.com opens as a link with https in front, while cats goes through the search
    // function, or gives an empty address if none is set.
    const QString target = WidgetLinks::looksLikeUrl(text) ? WidgetLinks::normalizeToUrl(text) : searchUrlFor(services(), text);
    replaceWith(services().browser, parent(), target);
}

void WidgetSearchEntryScreenState::paste()
{
    setText(clipboardText(*this, m_clipboard));
    // Sent even when the clipboard equals the current text and setText stays silent, so the field
    // can react to each paste.
    emit textReplaced();
}

QCoro::Task<> WidgetSearchEntryScreenState::saveCurrentAsShortcutTask()
{
    if (m_saving || !WidgetLinks::looksLikeUrl(m_text))
        co_return;
    // Set before the first wait, so a second press during it returns at the guard above.
    m_saving = true;
    emit savingChanged();
    pinTyped(services(), m_text);
    QPointer<WidgetSearchEntryScreenState> self(this);
    co_await WidgetBridgeService::instance().syncFromPrefs();
    if (!self)
        co_return;
    m_saving = false;
    emit savingChanged();
    // The list is reloaded before the message goes out. This is one more wait, so self has to be
    // checked again after it.
    co_await loadShortcutsTask();
    if (self)
        emit messageRequested(QStringLiteral("widget_shortcut_added_toast"));
}

QCoro::Task<> WidgetSearchEntryScreenState::loadShortcutsTask()
{
    QPointer<WidgetSearchEntryScreenState> self(this);
    const QList<WidgetShortcutItem> items = co_await WidgetBridgeService::instance().loadShortcuts();
    if (!self)
        co_return;
    m_shortcuts = items;
    emit shortcutsChanged();
}

void WidgetSearchEntryScreenState::openShortcut(const QString &url)
{
    replaceWith(services().browser, parent(), url);
}

// ---- the link-actions screen

WidgetUrlActionsScreenState::WidgetUrlActionsScreenState(QObject *parent)
    : QObject(parent)
{
    // Queued, so it runs from the event loop after construction has finished; Qt drops the call if
    // the object is deleted before.
    QMetaObject::invokeMethod(this, &WidgetUrlActionsScreenState::loadRecents, Qt::QueuedConnection);
}

WidgetUrlActionsScreenState::WidgetUrlActionsScreenState(platform::Clipboard &clipboard, WidgetScreenServices services, QObject *parent)
    : WidgetUrlActionsScreenState(parent)
{
    m_clipboard = &clipboard;
    m_services = std::move(services);
}

WidgetScreenServices WidgetUrlActionsScreenState::services() const { return servicesOf(*this, m_services); }

QString WidgetUrlActionsScreenState::mode() const
{
    switch (m_mode) {
    case Mode::Play:
        return QStringLiteral("play");
    case Mode::Download:
        return QStringLiteral("download");
    case Mode::Browser:
        break;
    }
    return QStringLiteral("browser");
}

void WidgetUrlActionsScreenState::setMode(const QString &mode)
{
    const Mode next = mode == QLatin1StringView("play")       ? Mode::Play
                      : mode == QLatin1StringView("download") ? Mode::Download
                                                              : Mode::Browser;
    if (next == m_mode)
        return;
    m_mode = next;
    emit modeChanged();
}

QString WidgetUrlActionsScreenState::titleKey() const
{
    // Title, helper, action and icon follow from m_mode alone, so they can change only together
    // with modeChanged.
    return isPlayMode()       ? QStringLiteral("widget_play_url_title")
           : isDownloadMode() ? QStringLiteral("widget_quick_download_title")
                              : QStringLiteral("widget_open_url_title");
}

QString WidgetUrlActionsScreenState::helperKey() const
{
    return isPlayMode()       ? QStringLiteral("widget_helper_play")
           : isDownloadMode() ? QStringLiteral("widget_helper_download")
                              : QStringLiteral("widget_helper_browser");
}

QString WidgetUrlActionsScreenState::hintKey() const
{
    // hintKey and hintText complement each other: browser mode has a key and an empty text, play
    // and download an empty key and a literal example.
    return isBrowserMode() ? QStringLiteral("widget_hint_search_paste") : QString();
}

QString WidgetUrlActionsScreenState::hintText() const
{
    if (isPlayMode())
        return QStringLiteral("https://media.example.com/video.mp4");
    if (isDownloadMode())
        return QStringLiteral("https://www.instagram.com/…");
    return QString();
}

QString WidgetUrlActionsScreenState::actionKey() const
{
    return isPlayMode()       ? QStringLiteral("widget_open_player")
           : isDownloadMode() ? QStringLiteral("widget_download_now")
                              : QStringLiteral("widget_open_browser");
}

QString WidgetUrlActionsScreenState::icon() const
{
    return isPlayMode() ? QStringLiteral("play_circle") : isDownloadMode() ? QStringLiteral("download")
                                                                           : QStringLiteral("open_in_new");
}

QColor WidgetUrlActionsScreenState::accent() const
{
    if (isPlayMode())
        return QColor::fromRgba(0xFF7C3AED);
    if (isDownloadMode())
        return QColor::fromRgba(0xFFE5192A);
    // An invalid colour, which says that browser mode has no accent of its own.
    return QColor();
}

void WidgetUrlActionsScreenState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QVariantList WidgetUrlActionsScreenState::recents() const
{
    QVariantList list;
    // The full address stays beside the short label because openRecent needs it to submit.
    for (const QString &url : m_recents.mid(0, shownRecents))
        list.append(QVariantMap{{QStringLiteral("label"), WidgetLinks::chipLabel(url)}, {QStringLiteral("url"), url}});
    return list;
}

void WidgetUrlActionsScreenState::submit() { detach(submitTask(), "link actions submit"); }
void WidgetUrlActionsScreenState::saveCurrentAsShortcut() { detach(saveCurrentAsShortcutTask(), "link actions pin"); }
void WidgetUrlActionsScreenState::loadRecents() { detach(loadRecentsTask(), "link actions recents"); }

QCoro::Task<> WidgetUrlActionsScreenState::submitTask()
{
    const QString text = m_text.trimmed();
    if (text.isEmpty())
        co_return;
    QPointer<WidgetUrlActionsScreenState> self(this);
    WidgetBridgeService &bridge = WidgetBridgeService::instance();
    if (!isBrowserMode() || WidgetLinks::looksLikeUrl(text)) {
        const QString link = WidgetLinks::normalizeToUrl(text);
        // Copied before the first wait: afterwards m_mode may have changed or the object may be
        // gone, and the link belongs to the mode it was submitted in.
        const Mode mode = m_mode;
        // rememberPlayUrl and rememberDownloadUrl write the recent link too, so for browser mode
        // this call is the one that records it.
        co_await bridge.rememberRecentUrl(link);
        if (mode == Mode::Play) {
            co_await bridge.rememberPlayUrl(link);
            if (self)
                replaceWith(services().onlineMedia, parent(), link);
        } else if (mode == Mode::Download) {
            co_await bridge.rememberDownloadUrl(link);
            if (self)
                replaceWith(services().quickDownload, parent(), link);
        } else if (self) {
            replaceWith(services().browser, parent(), link);
        }
        co_return;
    }
    co_await bridge.rememberSearch(text);
    if (self)
        replaceWith(services().browser, parent(), searchUrlFor(services(), text));
}

void WidgetUrlActionsScreenState::paste()
{
    setText(clipboardText(*this, m_clipboard));
    emit textReplaced();
}

void WidgetUrlActionsScreenState::openRecent(const QString &url)
{
    // submit reads m_text, so the text has to be set first; the current mode then decides whether
    // the link is played, downloaded or opened.
    setText(url);
    emit textReplaced();
    submit();
}

QCoro::Task<> WidgetUrlActionsScreenState::saveCurrentAsShortcutTask()
{
    // Pinning works in browser mode only, and m_saving keeps a second press out until the first is
    // done.
    if (!isBrowserMode() || m_saving || !WidgetLinks::looksLikeUrl(m_text))
        co_return;
    m_saving = true;
    emit savingChanged();
    pinTyped(services(), m_text);
    QPointer<WidgetUrlActionsScreenState> self(this);
    co_await WidgetBridgeService::instance().syncFromPrefs();
    if (!self)
        co_return;
    m_saving = false;
    emit savingChanged();
    emit messageRequested(QStringLiteral("widget_shortcut_pinned_toast"));
}

QCoro::Task<> WidgetUrlActionsScreenState::loadRecentsTask()
{
    QPointer<WidgetUrlActionsScreenState> self(this);
    const QStringList urls = co_await WidgetBridgeService::instance().loadRecentUrls();
    // Members may be written only after this check, so a late answer does not touch a destroyed
    // object.
    if (!self)
        co_return;
    m_recents = urls;
    emit recentsChanged();
}

} // namespace corvane::desktop
