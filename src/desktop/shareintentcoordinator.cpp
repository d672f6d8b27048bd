/*
 * Takes in what reaches the program from outside (launch arguments, incoming links, the share
 * channel) and routes it to a browser page, the downloader, a search, the media screen or an
 * extension install. Most links pass through handleRawText, which drops quick repeats and stashes
 * the link; handOver takes it back out and emitLink opens it or shows the downloader.
 * openLaunchPage does the same work at once, for a launch that has nothing on screen yet.
 * Destinations are optional callbacks in m_s, so each is tested before it is called. Much of the
 * work is coroutines that can outlive this object, hence the QPointer checks after waits.
 */
#include "desktop/shareintentcoordinator.h"

#include "channels/methodchannel.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

namespace corvane::desktop {

namespace {

const QString kShareChannel = QStringLiteral("com.corvane/share");
// An extension package or user script from outside is read whole; past this it is refused.
constexpr qint64 kMaxSharedFileBytes = 64 * 1024 * 1024;

// Case-sensitive, and only the prefix is checked: a bare scheme without a host passes too, which
// is why opensAsPage looks further.
bool isWebLink(const QString &text)
{
    return text.startsWith(QLatin1StringView("http://")) || text.startsWith(QLatin1StringView("https://"));
}

// The endings are compared as written, so callers lower-case the path first; otherwise "A.MP3"
// would match nothing.
bool endsWithAny(const QString &lowerPath, std::initializer_list<const char *> endings)
{
    for (const char *e : endings) {
        if (lowerPath.endsWith(QLatin1StringView(e)))
            return true;
    }
    return false;
}

// The file's name: the part after the last "/" or "\".
QString lastSegment(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

// The share channel has no native side here: every call is answered not-implemented, which the
// intake takes as "nothing shared".
QCoro::Task<std::optional<QVariant>> shareCall(QString method)
{
    // A failed call, an error reply and an exception of any type all end as an empty answer, so
    // callers have one case to handle.
    try {
        const channels::MethodReply reply = co_await channels::ChannelRegistry::instance().call(kShareChannel, method);
        if (reply.isSuccess())
            co_return reply.value;
    } catch (...) {
    }
    co_return std::nullopt;
}

// Does not wait for the channel's answer. The lambda captures nothing, so the running coroutine
// does not depend on the closure, which is gone as soon as this statement ends.
void clearSharedContent()
{
    detach([]() -> QCoro::Task<> { co_await shareCall(QStringLiteral("clearSharedContent")); }(), "clearing shared content");
}

} // namespace

ShareIntentCoordinator::ShareIntentCoordinator(Services services, platform::Lifecycle &lifecycle, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_lifecycle(lifecycle)
{
}

// The clock can be supplied through the services; without one it is the system's wall clock.
qint64 ShareIntentCoordinator::now() const { return m_s.nowMs ? m_s.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

bool ShareIntentCoordinator::isBlockedInternalDeepLink(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t.startsWith(QLatin1StringView("corvane://")) && !t.startsWith(QLatin1StringView("corvane://share"));
}

// Strips the punctuation a sentence leaves behind a link, one character at a time, with any spaces
// uncovered on the way. "x&amp;y)." first becomes "x&y).", then loses the full stop and the
// bracket and ends as "x&y". A text made up of such characters alone comes out empty, so callers
// check for that.
QString ShareIntentCoordinator::cleanExtractedUrl(const QString &text)
{
    // A link that stands in a text is kept as written: no percent-decoding here.
    QString t = text.trimmed().replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    static const QString trailing = QStringLiteral(".,;)]}>");
    while (!t.isEmpty() && trailing.contains(t.back())) {
        t.chop(1);
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
    }
    return t;
}

// Tries three readings in order: the url value of a share link, the whole text as one web link,
// then the first web link found inside a longer text. An internal link that is refused, or a text
// without a link, gives nothing.
std::optional<QString> ShareIntentCoordinator::extractFirstUrl(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || isBlockedInternalDeepLink(t))
        return std::nullopt;
    if (t.startsWith(QLatin1StringView("corvane://share"))) {
        const QUrl url(t, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        // The query value is percent-decoded once, here.
        const QString value = QUrlQuery(url).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        return cleanExtractedUrl(value);
    }
    static const QRegularExpression space(QStringLiteral("\\s"));
    // The whole text counts as a link only without inner white space; "look at" followed by a link
    // falls through to the search below.
    if (isWebLink(t) && !t.contains(space) && QUrl(t).isValid() && !QUrl(t).scheme().isEmpty())
        return cleanExtractedUrl(t);
    static const QRegularExpression link(QStringLiteral("https?://[^\\s]+"));
    const QRegularExpressionMatch m = link.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString cleaned = cleanExtractedUrl(m.captured(0));
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

// Lets the senders' spellings meet in one form: " Image_File " becomes "image-file".
QString ShareIntentCoordinator::normalizeShareType(const QString &type)
{
    return type.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

bool ShareIntentCoordinator::isAudioPath(const QString &p)
{
    return endsWithAny(p, {".mp3", ".m4a", ".aac", ".ogg", ".flac", ".wav", ".opus", ".wma"});
}
bool ShareIntentCoordinator::isVideoPath(const QString &p)
{
    return endsWithAny(p, {".mp4", ".mkv", ".webm", ".mov", ".avi", ".3gp", ".m4v", ".ts", ".flv"});
}
bool ShareIntentCoordinator::isImagePath(const QString &p)
{
    return endsWithAny(p, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic", ".heif", ".bmp", ".tiff"});
}
// These are the endings sharedPackageOf tells apart, so a new package type has to be added in both
// places.
bool ShareIntentCoordinator::isExtensionFile(const QString &p) { return endsWithAny(p, {".xpi", ".crx", ".user.js"}); }

// The actions passed in capture a bare this. The guard makes them do nothing when the coordinator
// is gone by the time the frame arrives, which matters for afterFrame because it is not tied to
// this object's life as the timer is.
void ShareIntentCoordinator::runAfterFrame(std::function<void()> action)
{
    QPointer<ShareIntentCoordinator> self(this);
    auto guarded = [self, action = std::move(action)] {
        if (self)
            action();
    };
    if (m_s.afterFrame)
        m_s.afterFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

// True means the text was an internal link and is dealt with, so the caller must stop. The share
// channel is cleared as well, or a later poll could pick up the same text again.
bool ShareIntentCoordinator::refuseInternalLink(const QString &text)
{
    if (!isBlockedInternalDeepLink(text))
        return false;
    hideWithDismissal();
    clearSharedContent();
    return true;
}

// Media is tested first, then images; whatever is left, including an image when no image search is
// set, becomes a text search for the file's name. "/tmp/Report.PDF" is searched as "Report.PDF",
// with its case kept, since the lower-cased copy serves the tests alone.
void ShareIntentCoordinator::openSharedFile(const QString &path)
{
    const QString lower = path.toLower();
    if (isAudioPath(lower) || isVideoPath(lower))
        openMediaFile(path);
    else if (isImagePath(lower) && m_s.quick.showImageSearch)
        m_s.quick.showImageSearch(path, true);
    else if (m_s.quick.showTextSearch)
        m_s.quick.showTextSearch(lastSegment(path));
}

void ShareIntentCoordinator::hideWithDismissal()
{
    if (m_s.quick.hideDownloader)
        m_s.quick.hideDownloader(true);
}

// Runs once: the flag is set before the first wait, so a second call made while the initial share
// is still being read returns at once. The resume signal is connected before that wait too, so a
// return to the front in the meantime is not missed.
QCoro::Task<> ShareIntentCoordinator::start()
{
    if (m_started)
        co_return;
    m_started = true;
    // Each return to the front asks the share channel again, briefly.
    connect(&m_lifecycle, &platform::Lifecycle::resumed, this,
            [this] { pollNativeSharedTextBriefly(kPollTriesOnResume); });
    QPointer<ShareIntentCoordinator> self(this);
    co_await handleInitial();
    if (self)
        pollNativeSharedTextBriefly(kPollTriesAtStart);
}

void ShareIntentCoordinator::dispose()
{
    // A poll under way runs out its tries.
    disconnect(&m_lifecycle, nullptr, this, nullptr);
}

// Three sources in order, and the first one that has something ends the search: the stashed link,
// the link of this start, the share channel.
QCoro::Task<> ShareIntentCoordinator::handleInitial()
{
    try {
        // A link an earlier run took in and never handed over (younger than its expiry).
        const std::optional<QString> pending = m_s.quick.takePendingUrl ? m_s.quick.takePendingUrl() : std::nullopt;
        if (pending && !pending->trimmed().isEmpty()) {
            const QString link = *pending;
            // Goes straight to emitLink, since the link is already out of its slot. It is not
            // live, so the repeat check there can still suppress it.
            runAfterFrame([this, link] { detach(emitLink(link, false), "a pending shared link"); });
            co_return;
        }
        // No share-intake service here: no initial shared items. The link of this start follows.
        if (const std::optional<QString> initial = m_s.initialLink ? m_s.initialLink() : std::nullopt) {
            processIncomingUri(*initial, false);
            clearSharedContent();
            co_return;
        }
        co_await takeNativeShare();
    } catch (const std::exception &e) {
        qCWarning(lcDesktop) << "the initial share could not be read:" << e.what();
    }
}

// Asks for a structured payload first and for plain text second. True means something was taken,
// which ends a poll; a blank text counts as nothing, so polling goes on.
QCoro::Task<bool> ShareIntentCoordinator::takeNativeShare()
{
    const std::optional<QVariant> payload = co_await shareCall(QStringLiteral("getSharePayload"));
    if (payload && payload->typeId() == QMetaType::QVariantMap && !payload->toMap().isEmpty()) {
        co_await handleSharePayload(payload->toMap(), false);
        // Cleared once handled, so that the next poll tick does not take the same share again.
        clearSharedContent();
        co_return true;
    }
    const std::optional<QVariant> text = co_await shareCall(QStringLiteral("getSharedText"));
    if (!text || text->toString().trimmed().isEmpty())
        co_return false;
    if (isBlockedInternalDeepLink(text->toString()))
        hideWithDismissal();
    else
        co_await handleRawText(text->toString(), false);
    clearSharedContent();
    co_return true;
}

// Each call has its own counter, so a poll begun on resume does not shorten or stop one still
// running from the start.
void ShareIntentCoordinator::pollNativeSharedTextBriefly(int maxTries)
{
    auto poll = std::make_shared<Poll>();
    poll->tries = maxTries;
    schedulePollTick(poll);
}

void ShareIntentCoordinator::schedulePollTick(std::shared_ptr<Poll> poll)
{
    platform::Clock::instance().singleShot(kPollIntervalMs, this, [this, poll] {
        // Counts before comparing: with tries at 2, the first and second timers ask the channel,
        // and the third brings ticks to 3 and ends the poll.
        if (poll->stopped || ++poll->ticks > poll->tries)
            return;
        // Ticks are independent: the next one is due whether or not this one has its answer.
        schedulePollTick(poll);
        detach(pollTick(poll), "the share poll");
    });
}

QCoro::Task<> ShareIntentCoordinator::pollTick(std::shared_ptr<Poll> poll)
{
    try {
        // A stop prevents later ticks; one that is already waiting for its answer still finishes.
        if (co_await takeNativeShare())
            poll->stopped = true;
    } catch (const std::exception &e) {
        qCDebug(lcDesktop) << "a share poll tick failed:" << e.what();
    }
}

namespace {
// The launch's first item that opens something: a web address, or a file that exists. Quotes
// around an item and switches ("--...") are passed over.
struct LaunchItem {
    // The argument after trimming, without a quote at either end.
    QString text;
    bool webLink = false;
};

// Arguments that are neither a web address nor an existing file are skipped as well. A relative
// path is looked up from the current directory. The program's own path must not be in the list: as
// an existing file it would be taken as the item.
std::optional<LaunchItem> firstLaunchItem(const QStringList &arguments)
{
    for (const QString &raw : arguments) {
        QString a = raw.trimmed();
        if (a.startsWith(QLatin1Char('"')))
            a.remove(0, 1);
        if (a.endsWith(QLatin1Char('"')))
            a.chop(1);
        if (a.isEmpty() || a.startsWith(QLatin1StringView("--")))
            continue;
        if (isWebLink(a))
            return LaunchItem{a, true};
        if (QFileInfo(a).isFile())
            return LaunchItem{a, false};
    }
    return std::nullopt;
}

// Only a web address with a host opens.
bool opensAsPage(const LaunchItem &item)
{
    const QUrl url(item.text, QUrl::StrictMode);
    return item.webLink && url.isValid() && !url.host().isEmpty();
}
} // namespace

// Uses the same two tests as openLaunchPage, so that a yes here means that call will take the
// launch.
bool ShareIntentCoordinator::launchOpensWebPage(const QStringList &arguments)
{
    const std::optional<LaunchItem> item = firstLaunchItem(arguments);
    return item && opensAsPage(*item);
}

// Works on the first usable item alone. A web address goes to a private page or into the normal
// link path, media goes to its screen, and other files are wrapped as a "file" payload so that
// extension packages reach the installer.
QCoro::Task<> ShareIntentCoordinator::handleLaunchArguments(QStringList arguments)
{
    // A process started for a private tab of another window opens its address in a private tab.
    m_privateLaunch = arguments.contains(QStringLiteral("--incognito"));
    const std::optional<LaunchItem> item = firstLaunchItem(arguments);
    if (!item)
        co_return;
    const QString a = item->text;
    if (item->webLink) {
        // The rest of the list is not looked at.
        if (!opensAsPage(*item))
            co_return;
        if (m_privateLaunch) {
            // A private address is not handed to the normal path when this fails: there it would
            // be stashed, recorded and perhaps shown in the downloader.
            if (!(m_s.openBrowserPage && m_s.openBrowserPage(a, true)))
                qCWarning(lcDesktop) << "the private launch address found no browser page";
            co_return;
        }
        // The first frame is made by now: another one would hold the hand-over (and the UI
        // thread with it) until the render thread has drawn the first one.
        co_await handleRawText(a, true, false);
        co_return;
    }
    const QString lower = a.toLower();
    if (isAudioPath(lower) || isVideoPath(lower))
        openMediaFile(a);
    else {
        QVariantMap payload;
        payload.insert(QStringLiteral("type"), QStringLiteral("file"));
        payload.insert(QStringLiteral("path"), a);
        co_await handleSharePayload(payload, true);
    }
}

// The common entry for text of unknown content. It is tried as an internal link, a media file
// marker, a link and finally a search phrase, and the first match ends it. live marks a link that
// arrived just now and so skips the repeat check in emitLink; waitForFrame chooses between the
// next frame and the next turn of the event loop for the hand-over.
QCoro::Task<> ShareIntentCoordinator::handleRawText(QString text, bool live, bool waitForFrame)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        co_return;
    if (refuseInternalLink(t))
        co_return;
    if (text.startsWith(QLatin1StringView("mediafile:"))) {
        // The marker "mediafile:" is ten characters long; the path is what follows it.
        const QString path = text.mid(10).trimmed();
        if (!path.isEmpty())
            openMediaFile(path);
        co_return;
    }
    const std::optional<QString> link = extractFirstUrl(t);
    if (link && !link->trimmed().isEmpty()) {
        const QString l = link->trimmed();
        const qint64 at = now();
        // The same link taken in at 1000 ms and again at 1500 ms is dropped the second time (500 <
        // 900); at 1950 ms it passes. A dropped repeat does not move the time stamp, so a steady
        // stream of repeats gets through once the 900 ms are over.
        if (m_lastLink == l && at - m_lastLinkMs < 900)
            co_return; // the same take-in twice
        m_lastLink = l;
        m_lastLinkMs = at;
        // Stashed before it is handed over, so that a link whose hand-over does not happen can be
        // picked up by handleInitial.
        if (m_s.quick.stashPendingUrl)
            m_s.quick.stashPendingUrl(l);
        if (live)
            m_pendingLive = true;
        // Starting a second hand-over would be useless, as handOver returns at once while one is
        // running.
        if (m_draining)
            m_stashedWhileDraining = true; // the running hand-over reads the slot again
        else if (waitForFrame)
            runAfterFrame([this] { detach(handOver(), "a shared link's hand-over"); });
        else
            QTimer::singleShot(0, this, [this] { detach(handOver(), "a shared link's hand-over"); });
        co_return;
    }
    // What holds no link is searched for, unless it looks like a path or inline data or is long:
    // 499 characters are searched, 500 are ignored.
    if (!t.startsWith(QLatin1Char('/')) && !t.startsWith(QLatin1StringView("data:")) && t.size() < 500
        && m_s.quick.showTextSearch)
        m_s.quick.showTextSearch(t);
}

// Takes the stashed link and emits it, again and again for as long as new links were stashed
// during the wait. One hand-over runs at a time, guarded by m_draining.
QCoro::Task<> ShareIntentCoordinator::handOver()
{
    if (m_draining)
        co_return;
    m_draining = true;
    try {
        do {
            // Reset before the slot is read: a link stashed during the wait below sets it again
            // and causes another round.
            m_stashedWhileDraining = false;
            const std::optional<QString> taken = m_s.quick.takePendingUrl ? m_s.quick.takePendingUrl() : std::nullopt;
            // Read and cleared together with the slot, so that a live mark does not stick to a
            // later link.
            const bool live = std::exchange(m_pendingLive, false);
            if (taken)
                co_await emitLink(*taken, live);
        } while (m_stashedWhileDraining);
    } catch (...) {
        // Without this reset an error would leave the flag set, and later links would be stashed
        // but not handed over.
        m_draining = false;
        throw;
    }
    m_draining = false;
}

// Opens a link directly when the setting asks for it and otherwise, or when that fails, leaves it
// to the downloader through finishLink. The link is extracted again because a stashed one comes
// from storage and not from handleRawText.
QCoro::Task<> ShareIntentCoordinator::emitLink(QString link, bool live)
{
    const std::optional<QString> l = extractFirstUrl(link);
    if (!l) {
        qCWarning(lcDesktop).noquote() << "ShareIntentCoordinator: dropping unparseable url: ⚠️" << link;
        co_return;
    }
    // Links that are not live may be a share seen before, such as one read again at the next
    // start, so the services get a chance to refuse them.
    if (!live && m_s.quick.shouldProcessShareUrl && !m_s.quick.shouldProcessShareUrl(*l)) {
        qCInfo(lcDesktop).noquote() << "ShareIntentCoordinator: suppressing repeat share" << *l;
        co_return;
    }
    bool opened = false;
    if (opensSharedUrlsDirectly()) {
        prepareDirectOpen();
        QPointer<ShareIntentCoordinator> self(this);
        // Up to three tries, after 0, 50 and 50 ms, because the navigator may not be ready yet.
        // The wait lets the event loop run, so the coordinator can be destroyed during it and self
        // is checked before members are touched.
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(attempt == 0 ? 0 : 50);
            co_await wait;
            if (!self)
                co_return;
            opened = openSharedUrlDirectly(*l, false);
        }
    }
    finishLink(*l, opened);
}

bool ShareIntentCoordinator::opensSharedUrlsDirectly() const
{
    return m_s.openSharedUrlsDirectly && m_s.openSharedUrlsDirectly();
}

// Clears the way for the page: home is opened and the downloader hidden, with false here where
// hideWithDismissal passes true. It runs once, ahead of the tries to open the page.
void ShareIntentCoordinator::prepareDirectOpen()
{
    if (m_s.openHome)
        m_s.openHome();
    if (m_s.quick.requestOpenHomeForShare)
        m_s.quick.requestOpenHomeForShare();
    if (m_s.quick.hideDownloader)
        m_s.quick.hideDownloader(false);
}

// The link is recorded as handled in both cases, whether a page opened or the downloader took it.
void ShareIntentCoordinator::finishLink(const QString &link, bool opened)
{
    if (!opened) {
        bringHomeToFrontForShare();
        if (m_s.quick.showDownloader)
            m_s.quick.showDownloader(link);
    }
    if (m_s.quick.recordShareHandled)
        m_s.quick.recordShareHandled(link);
}

// True means the launch is taken, even when its link was refused or ended in the downloader; false
// means nothing was done and the arguments are still to be handled.
bool ShareIntentCoordinator::openLaunchPage(const QStringList &arguments)
{
    const std::optional<LaunchItem> item = firstLaunchItem(arguments);
    if (!item || !opensAsPage(*item))
        return false;
    m_privateLaunch = arguments.contains(QStringLiteral("--incognito"));
    const QString a = item->text;
    if (m_privateLaunch) {
        if (!(m_s.openBrowserPage && m_s.openBrowserPage(a, true)))
            qCWarning(lcDesktop) << "the private launch address found no browser page";
        return true;
    }
    // What handleRawText and the hand-over do with a live link, at once: nothing is on screen yet
    // that a frame or a turn of the event loop would have to settle first, and the page's request
    // should not wait for the start screen.
    const QString t = a.trimmed();
    if (refuseInternalLink(t))
        return true;
    const std::optional<QString> link = extractFirstUrl(t);
    if (!link || link->trimmed().isEmpty())
        return true;
    const QString l = link->trimmed();
    // Remembered here too, so that the same link arriving through handleRawText within 900 ms is
    // dropped.
    m_lastLink = l;
    m_lastLinkMs = now();
    bool opened = false;
    if (opensSharedUrlsDirectly()) {
        prepareDirectOpen();
        // A single try without waiting; if the navigator is not ready, finishLink shows the
        // downloader instead.
        opened = openSharedUrlDirectly(l, false);
    }
    finishLink(l, opened);
    return true;
}

// The checks come before any change to the screens, so a false for a navigator that is not ready
// leaves everything as it was and emitLink can try again. Older screens are popped first, so the
// page is opened from the first one.
bool ShareIntentCoordinator::openSharedUrlDirectly(const QString &link, bool isPrivate)
{
    if (!m_s.navigatorReady || !m_s.navigatorReady() || !m_s.openBrowserPage)
        return false;
    if (m_s.popToFirstScreen)
        m_s.popToFirstScreen();
    return m_s.openBrowserPage(link, isPrivate);
}

void ShareIntentCoordinator::bringHomeToFrontForShare()
{
    if (m_s.openHome)
        m_s.openHome();
    if (m_s.quick.requestOpenHomeForShare)
        m_s.quick.requestOpenHomeForShare();
    // Popping waits for a frame after home was asked for, and the navigator is tested again
    // because its state may have changed by then.
    runAfterFrame([this] {
        if (m_s.navigatorReady && m_s.navigatorReady() && m_s.popToFirstScreen)
            m_s.popToFirstScreen();
    });
}

// Without a ready navigator the file is dropped with a warning; there is no retry. The kind of
// player is settled now, and the screen opens after the next frame.
void ShareIntentCoordinator::openMediaFile(const QString &path)
{
    if (!m_s.navigatorReady || !m_s.navigatorReady()) {
        qCWarning(lcDesktop).noquote() << "[ShareCoordinator] no context for media file:" << path;
        return;
    }
    // The audio player takes these; anything else (".wma" too) opens in the media viewer.
    const bool audio = endsWithAny(path.toLower(), {".mp3", ".m4a", ".aac", ".ogg", ".flac", ".wav", ".opus"});
    runAfterFrame([this, path, audio] {
        if (m_s.openMediaScreen)
            m_s.openMediaScreen(path, audio);
    });
}

// Routes a structured share by its type. Blank content and internal links end here before the type
// is looked at.
QCoro::Task<> ShareIntentCoordinator::handleSharePayload(QVariantMap payload, bool live)
{
    const QString kind = normalizeShareType(payload.value(QStringLiteral("type")).toString());
    QString content;
    static const QStringList contentKeys = {QStringLiteral("value"), QStringLiteral("url"), QStringLiteral("text"),
                                            QStringLiteral("path")};
    // The order of the keys decides: with both "url" and "text" present, the url is used. The
    // first key that holds a value ends the search.
    for (const QString &key : contentKeys) {
        const QVariant v = payload.value(key);
        if (v.isValid() && !v.isNull()) {
            content = v.toString().trimmed();
            break;
        }
    }
    if (content.isEmpty())
        co_return;
    if (refuseInternalLink(content))
        co_return;
    const auto &q = m_s.quick;
    if (kind == QLatin1StringView("image-file")) {
        if (q.showImageSearch)
            q.showImageSearch(content, true);
    } else if (kind == QLatin1StringView("image-url")) {
        if (q.showImageSearch)
            q.showImageSearch(content, false);
    } else if (kind == QLatin1StringView("media-file")) {
        openMediaFile(content);
    } else if (kind == QLatin1StringView("file")) {
        // Tested before openSharedFile, which knows nothing of packages and would search for the
        // file's name. The install is detached because it waits for the user's answers.
        if (isExtensionFile(content.toLower()))
            detach(installExtensionFromSharedFile(content), "an extension from a shared file");
        else
            openSharedFile(content);
    } else if (kind == QLatin1StringView("text")) {
        // A link inside the text is preferred and goes through the stash like any other link; the
        // surrounding words are dropped. Without a link the whole text is searched.
        if (const auto link = extractFirstUrl(content))
            co_await handleRawText(*link, live);
        else if (q.showTextSearch)
            q.showTextSearch(content);
    } else {
        // A missing or unknown type is treated as raw text, so a bare link without a type still
        // opens.
        co_await handleRawText(content, live);
    }
}

// Handles a link given to the program by the system. Plain web links go to handleRawText, share
// links are taken apart by their type, and other schemes are ignored. It returns without waiting
// for the link to be handled.
void ShareIntentCoordinator::processIncomingUri(const QString &link, bool live)
{
    const QString t = link.trimmed();
    if (t.isEmpty())
        return;
    if (isBlockedInternalDeepLink(t)) {
        hideWithDismissal();
        return;
    }
    if (!t.startsWith(QLatin1StringView("corvane://share"))) {
        if (isWebLink(t))
            detach(handleRawText(t, live), "an incoming link");
        return;
    }
    const QUrlQuery query{QUrl(t)};
    const auto value = [&query](const char *key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).trimmed();
    };
    // A share link without a type counts as a url share.
    const QString kind = normalizeShareType(query.hasQueryItem(QStringLiteral("type")) ? value("type") : QStringLiteral("url"));
    const auto &q = m_s.quick;
    if (kind == QLatin1StringView("text")) {
        // Unlike a "text" payload, this text is searched as it is, without looking for a link in
        // it.
        if (!value("text").isEmpty() && q.showTextSearch)
            q.showTextSearch(value("text"));
    } else if (kind == QLatin1StringView("image-file")) {
        if (!value("path").isEmpty() && q.showImageSearch)
            q.showImageSearch(value("path"), true);
    } else if (kind == QLatin1StringView("image-url")) {
        if (!value("url").isEmpty() && q.showImageSearch)
            q.showImageSearch(value("url"), false);
    } else if (kind == QLatin1StringView("media-file") || kind == QLatin1StringView("file")) {
        // A file shared by link is never installed as an extension.
        if (!value("path").isEmpty())
            openSharedFile(value("path"));
    } else if (!value("url").isEmpty()) {
        // Decoded once, as it came out of the query.
        detach(handleRawText(value("url"), live), "a shared link");
    }
}

// Checks the file step by step, then hands its bytes to the installer for its kind. Problems with
// the path or type are shown at once; later ones are collected in failure. An empty failure covers
// success and a user who declined, and reports nothing more.
QCoro::Task<> ShareIntentCoordinator::installExtensionFromSharedFile(QString path)
{
    qCInfo(lcDesktop).noquote() << "[ShareIntent] extension file share —" << path;
    path = localSharedPath(path);
    // Such an address belongs to a content provider and is not a path QFile could open here, so
    // the user is told what to do instead.
    if (path.startsWith(QLatin1StringView("content://"))) {
        showInstallSnack(QStringLiteral("Couldn't open the extension file. Try sharing it from the Files app instead."), true);
        co_return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        showInstallSnack(QStringLiteral("Extension file not found at ") + path, true);
        co_return;
    }
    const std::optional<SharedPackage> kind = sharedPackageOf(path);
    if (!kind) {
        showInstallSnack(QStringLiteral("Unsupported extension file type: ") + lastSegment(path), true);
        co_return;
    }
    QPointer<ShareIntentCoordinator> self(this);
    QString failure;
    // Checked before reading, since readAll takes the whole file into memory. A file of exactly 64
    // MiB is still accepted.
    if (info.size() > kMaxSharedFileBytes) {
        failure = QStringLiteral("The extension file is too large.");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("Extension file not found at ") + path;
        } else {
            // Each task is started first and awaited by name (GCC 12 destroys temporaries of a
            // co_await expression twice).
            auto installing = *kind == SharedPackage::userScript
                                  ? installSharedUserScript(lastSegment(path), QString::fromUtf8(file.readAll()))
                                  : installSharedPackage(file.readAll(), path, *kind == SharedPackage::xpi);
            failure = co_await installing;
        }
    }
    // The user may have taken a long time over the sheet, and the window with this coordinator may
    // be gone.
    if (self)
        reportInstallFailure(failure);
}

// A file URL becomes a plain path with its escapes decoded, so %20 turns into a space; any other
// text is returned as it came.
QString ShareIntentCoordinator::localSharedPath(const QString &path)
{
    if (path.startsWith(QLatin1StringView("file://"))) {
        const QUrl url(path);
        if (url.isValid() && url.isLocalFile())
            return url.toLocalFile();
    }
    return path;
}

// A script needs the full ".user.js"; a plain ".js" file is not a package.
std::optional<ShareIntentCoordinator::SharedPackage> ShareIntentCoordinator::sharedPackageOf(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1StringView(".xpi")))
        return SharedPackage::xpi;
    if (lower.endsWith(QLatin1StringView(".crx")))
        return SharedPackage::crx;
    if (lower.endsWith(QLatin1StringView(".user.js")))
        return SharedPackage::userScript;
    return std::nullopt;
}

// Returns the reason for a failure. An empty string means installed, declined, or the coordinator
// was destroyed meanwhile, and the caller stays silent on all three.
QCoro::Task<QString> ShareIntentCoordinator::installSharedUserScript(QString name, QString text)
{
    // A user script runs on pages: it installs only when the user says so.
    QPointer<ShareIntentCoordinator> self(this);
    // Refers into this object, so after each wait self has to be checked before it is used again.
    const Installer &in = m_s.installer;
    // Starts as no, so without a confirmation callback nothing is installed.
    bool confirmed = false;
    if (in.confirmUserScript) {
        // The sheet names the script as it names itself; its metadata is read on a worker.
        QFuture<QString> naming = QtConcurrent::run([text] {
            // The worker has its own copy of the text and does not touch the coordinator. A script
            // without a name gives an empty string.
            return filtering::UserScriptService::parseMeta(text).value(QStringLiteral("name")).value(0).trimmed();
        });
        const QString scriptName = co_await naming;
        if (!self)
            co_return QString();
        QCoro::Task<bool> asking = in.confirmUserScript(name, scriptName);
        confirmed = co_await asking;
    }
    if (!self || !confirmed)
        co_return QString();
    InstallOutcome installed{false, QStringLiteral("no installer")};
    if (in.installUserScript) {
        QCoro::Task<InstallOutcome> installing = in.installUserScript(text);
        installed = co_await installing;
    }
    if (!self)
        co_return QString();
    co_return reportInstalled(installed);
}

// Inspects the package, lets the user review the permissions it asks for, and only then installs
// it. The result follows the same rule as for user scripts: text for a failure, empty otherwise.
QCoro::Task<QString> ShareIntentCoordinator::installSharedPackage(QByteArray bytes, QString path, bool xpi)
{
    QPointer<ShareIntentCoordinator> self(this);
    const Installer &in = m_s.installer;
    QString name = lastSegment(path);
    // The name shown to the user loses its ending in any case: "Dark.XPI" becomes "Dark".
    name.remove(xpi ? QStringLiteral(".xpi") : QStringLiteral(".crx"), Qt::CaseInsensitive);
    using Preview = platform::Result<filtering::ExtensionPermissionPreview, QString>;
    // Begins as an error, so that a missing inspector ends the install below with this message.
    Preview preview(QStringLiteral("no installer"));
    if (in.inspect) {
        // A package runs to 100 MiB: its signature, archive and manifest are read on a worker.
        QFuture<Preview> inspecting = QtConcurrent::run([inspect = in.inspect, bytes, name] { return inspect(bytes, name); });
        preview = co_await inspecting;
        if (!self)
            co_return QString();
    }
    if (!preview.ok())
        co_return preview.error();
    // The review needs a screen to appear on; without one the install ends quietly.
    if (!m_s.navigatorReady || !m_s.navigatorReady())
        co_return QString();
    // Starts as no: without a review callback the package is not installed.
    bool approved = false;
    if (in.review) {
        QCoro::Task<bool> reviewing = in.review(name, preview.value());
        approved = co_await reviewing;
    }
    if (!self || !approved)
        co_return QString();
    InstallOutcome installed{false, QStringLiteral("no installer")};
    if (in.installPackage) {
        // Passes on the same bytes that were inspected and reviewed. The file is not read again,
        // so a change on disk during the review has no effect on what is installed.
        QCoro::Task<InstallOutcome> installing = in.installPackage(bytes, name, QStringLiteral("file://") + path, xpi);
        installed = co_await installing;
    }
    if (!self)
        co_return QString();
    co_return reportInstalled(installed);
}

// The outcome's text has two meanings: the reason when the install failed, which is returned for
// the caller to report, and the installed item's name when it succeeded, which is shown here.
QString ShareIntentCoordinator::reportInstalled(const InstallOutcome &installed)
{
    if (!installed.ok)
        return installed.text;
    showInstallSnack(QStringLiteral("Installed \"%1\" — manage it on the Extensions page").arg(installed.text), false);
    return QString();
}

// The log keeps the full text, while the user sees it without the first "Exception: " marker,
// eleven characters long: "Exception: bad archive" is shown as "bad archive".
void ShareIntentCoordinator::reportInstallFailure(const QString &failure)
{
    if (failure.isEmpty())
        return;
    qCWarning(lcDesktop).noquote() << "[ShareIntent] extension install failed:" << failure;
    QString shown = failure;
    const qsizetype at = shown.indexOf(QLatin1StringView("Exception: "));
    if (at >= 0)
        shown.remove(at, 11);
    showInstallSnack(shown, true);
}

// Home is brought forward before the message is shown. Without a ready navigator the message is
// dropped.
void ShareIntentCoordinator::showInstallSnack(const QString &text, bool isError)
{
    if (!m_s.navigatorReady || !m_s.navigatorReady())
        return;
    bringHomeToFrontForShare();
    if (m_s.showMessage)
        m_s.showMessage(text, isError);
}

} // namespace corvane::desktop
