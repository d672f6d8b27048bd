// The quick-download screen's own controls: the preview player, the link field with the clipboard
// and the automatic analysis, the link preview and the history section.
#include "quickdl/quickdownloadpagestate.h"

#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/downloadstrings.h"
#include "navigation/platformglyphs.h"
#include "platform/clipboard.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/videoplayer.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"

#include <QColor>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::quickdl {

namespace {

// Previews are held between 16:9 (about 1.78) and 9:16 (0.5625), so an extremely wide or tall
// video still gets a usable frame.
constexpr double kWidest = 16.0 / 9.0;
constexpr double kNarrowest = 9.0 / 16.0;
constexpr qint64 kAutoSearchMs = 600;
constexpr qint64 kHomePageHandOffMs = 300;
constexpr qint64 kShakeMs = 2000;

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }

// The host of a link as the preview names it: the first "www." taken out.
QString previewHost(const QString &link)
{
    // The link is normalised before parsing; one that still gives no valid URL yields an empty
    // host, which generateSimpleTitle turns into a neutral title.
    const QUrl url(extractors::MultiPlatformDownloadService::normalizeUrl(link));
    QString host = url.isValid() ? url.host() : QString();
    const qsizetype www = host.indexOf(QStringLiteral("www."));
    if (www >= 0)
        host.remove(www, 4);
    return host;
}

} // namespace

// --- The preview frame ---------------------------------------------------------------------------

double QuickDownloadPageState::clampAR(double ratio)
{
    // Zero, negative, infinite and NaN ratios, as a player without a known size may give, count as
    // 16:9. Among real ones 2.4 becomes 1.78, 0.4 becomes 0.5625 and 1.0 stays.
    if (!std::isfinite(ratio) || ratio <= 0)
        return kWidest;
    return std::clamp(ratio, kNarrowest, kWidest);
}

double QuickDownloadPageState::previewFrameHeight(double width)
{
    // The 16:9 height for the width, held to 220 to 360: a width of 320 gives 180 and so 220, 480
    // gives 270, and 800 gives 450 and so 360.
    return std::clamp(width / kWidest, 220.0, 360.0);
}

void QuickDownloadPageState::disposePreviewController()
{
    // Later, not now: the frame may still draw it in this frame; a second disposal finds nothing.
    if (m_previewController)
        m_previewController.release()->deleteLater();
}

void QuickDownloadPageState::releasePreview()
{
    // A set-up still waiting compares its own number with this one, so raising it makes that
    // set-up end without a toast or a retry.
    ++m_previewGeneration;
    disposePreviewController();
}

// Replaces the preview player and starts its initialisation, which finishes later in the coroutine
// at the end. refreshAttempt counts the fresh addresses already tried: a failure at 0 or 1 may ask
// for another, a failure at 2 gives up, so one preview makes at most three players in a row.
void QuickDownloadPageState::setupVideoPlayer(const QString &url, int refreshAttempt)
{
    if (m_isAudioMode) {
        qCInfo(lcQuickdl) << "🔊 Skipping video preview - audio-only mode";
        return;
    }
    if (url.isEmpty() || !(url.startsWith(u"http://") || url.startsWith(u"https://"))) {
        qCInfo(lcQuickdl).noquote() << QStringLiteral("🎥 Skipping video preview — invalid URL (len=") + QString::number(url.size())
                + u')';
        // A change is reported just when a player was there to remove; otherwise the frame already
        // shows none.
        if (m_previewController) {
            disposePreviewController();
            emitChanged();
        }
        return;
    }
    // Taken before the player is made, so that the continuation of an earlier set-up sees a
    // different number and leaves the new player alone.
    const qint64 generation = ++m_previewGeneration;
    platform::HttpHeaders headers;
    const QVariantMap info = videoInfo();
    // Headers go along when the information both asks for them and holds them as a map; in other
    // cases the list stays empty and the player requests the bare address.
    if (info.value(QStringLiteral("requiresHeaders")).toBool()
        && info.value(QStringLiteral("headers")).typeId() == QMetaType::QVariantMap) {
        const QVariantMap given = info.value(QStringLiteral("headers")).toMap();
        for (auto it = given.begin(); it != given.end(); ++it)
            headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    }
    // Strict parsing keeps Qt from repairing the address, as its tolerant default would; a
    // malformed one becomes an invalid URL instead of a different one.
    const platform::MediaSource source = platform::MediaSource::network(QUrl(url, QUrl::StrictMode), headers);
    // A factory handed in through the services takes precedence over the platform's own backend.
    // Either may return null, which is handled below.
    std::unique_ptr<platform::VideoPlayer> made =
        m_services.makePlayer ? m_services.makePlayer(source) : platform::VideoBackends::create(source);
    // Comes before the null check, so when no player could be made the frame ends up empty rather
    // than still showing the previous stream.
    disposePreviewController();
    if (!made) {
        emitChanged();
        return;
    }
    m_previewController = std::move(made);
    platform::VideoPlayer *player = m_previewController.get();
    // The preview loops: at its end it starts again.
    connect(player, &platform::VideoPlayer::changed, player, [player] {
        // Both conditions are needed: a player that is paused at its end also reports changes, and
        // must not be set going again by them. The connection has the player as its context and so
        // ends with it.
        if (player->completed() && player->playing()) {
            player->seekTo(0);
            player->play();
        }
    });
    // Redacted before it is shortened: a cut made first could split the parts that the redaction
    // looks for.
    const QString shown = platform::redactUrlForLog(url);
    qCInfo(lcQuickdl).noquote() << QStringLiteral("🎥 Setting up video preview with URL: ") + shown.left(50) + QStringLiteral("...");
    emitChanged();

    // The lambda captures nothing and takes its state as parameters, because parameters are copied
    // into the coroutine's frame, while captures would vanish with the temporary lambda at the
    // first suspension. Both objects come as QPointers since either may be deleted during a wait.
    [](QPointer<QuickDownloadPageState> self, QPointer<platform::VideoPlayer> player, QString url, int attempt,
       qint64 generation) -> QCoro::Task<void> {
        const platform::Status status = co_await player->initialize();
        if (!self)
            co_return;
        // The null test matters: with the player deleted and no new one set, both pointers would
        // be null and compare equal, and this set-up would believe it still owned the preview.
        const bool ownsIt = player && self->m_previewController.get() == player.data();
        const bool sameSetUp = self->m_mounted && self->m_previewGeneration == generation && ownsIt;
        if (status.ok()) {
            // The generation alone is not enough, as the chosen stream can change without a new
            // set-up; the address is therefore compared too. A player that passes is left paused,
            // waiting for togglePlayPause.
            if (sameSetUp && self->resolvedUrl() == url) {
                player->pause();
                self->emitChanged();
            } else if (sameSetUp) {
                // Another stream was chosen meanwhile: the frame never keeps a player of the old one.
                self->disposePreviewController();
                self->emitChanged();
            }
            co_return;
        }
        qCInfo(lcQuickdl).noquote() << QStringLiteral("❌ Video player init error: ") + platform::redactUrlsInText(status.error().message);
        // A superseded set-up fails silently. The newer one reports its own outcome, and a toast
        // here would blame the wrong video.
        if (!sameSetUp)
            co_return;
        self->disposePreviewController();
        const QString videoId = self->videoInfo().value(QStringLiteral("videoId")).toString();
        // A fresh address can be asked for when the item has a video id and a video-site source
        // was handed in; otherwise the failure goes straight to the toast.
        if (attempt < 2 && !videoId.isEmpty() && self->m_services.videoSite) {
            const std::optional<QString> fresh = co_await self->m_services.videoSite->refreshPreviewUrl(videoId);
            // Checked again because the wait may have been long. Ownership can't be tested any
            // more, the failed player having been disposed of, so the generation stands for it.
            if (!self || !self->m_mounted || self->m_previewGeneration != generation)
                co_return;
            // The same address again would fail the same way, so it counts as no refresh and ends
            // in the toast.
            if (fresh && !fresh->isEmpty() && *fresh != url) {
                // The resolved address and the one in the information are changed together and
                // before the new set-up, whose success check compares resolvedUrl() with the
                // address it was given.
                self->m_resolvedUrl = *fresh;
                if (self->m_videoInfo)
                    self->m_videoInfo->insert(QStringLiteral("url"), *fresh);
                // This raises the generation, so the present set-up is stale from here on and must
                // return without touching the preview.
                self->setupVideoPlayer(*fresh, attempt + 1);
                co_return;
            }
        }
        self->emitChanged();
        self->showToast(QLatin1String(kPreviewUnavailable), false);
    }(this, player, url, refreshAttempt, generation);
}

void QuickDownloadPageState::togglePlayPause()
{
    // Without a player, for instance after a failed set-up, the button does nothing.
    if (!m_previewController)
        return;
    if (m_previewController->playing())
        m_previewController->pause();
    else
        m_previewController->play();
    emitChanged();
}

// --- The link field ------------------------------------------------------------------------------

void QuickDownloadPageState::editLink(const QString &text)
{
    // Kept exactly as typed, since trimming here would fight the user's cursor; submitLink and
    // analyse trim when they read it.
    m_linkText = text;
    m_isValidUrl = QuickLinks::isUrl(text);
    emitChanged();
    // The link preview is built at once from the text, while the analysis waits for a pause in
    // typing.
    if (m_isValidUrl) {
        loadLinkPreview(text);
        autoSearchIfValid(text);
    } else if (QuickLinks::isHomePageUrl(text)) {
        autoSearchIfValid(text);
    }
}

void QuickDownloadPageState::submitLink()
{
    // Submitting covers three cases: a site's home page opens in the browser, a media link is
    // analysed, and other text, such as search words, is passed to the browser. The home page is
    // tested first because it can also count as a URL.
    const QString text = m_linkText.trimmed();
    if (text.isEmpty())
        return;
    if (!QuickLinks::isHomePageUrl(text) && QuickLinks::isUrl(text))
        processVideoUrl();
    else
        openInBrowser(text);
}

void QuickDownloadPageState::analyse()
{
    // Unlike submitLink, text that is no link still goes to processVideoUrl here and not to the
    // browser.
    if (QuickLinks::isHomePageUrl(m_linkText.trimmed()))
        openInBrowser();
    else
        processVideoUrl();
}

void QuickDownloadPageState::autoSearchIfValid(const QString &link)
{
    if (link.isEmpty() || !QuickLinks::isUrl(link))
        return;
    // Each valid link replaces the pending timer, so one analysis follows a burst of edits: links
    // at 0 ms and 400 ms lead to a single run at 1000 ms.
    m_autoSearchTimer.cancel();
    if (QuickLinks::isHomePageUrl(link)) {
        m_autoSearchTimer = platform::Clock::instance().singleShot(kHomePageHandOffMs, this, [this] {
            // The screen may have been left while the timer ran, and a browser must not open over
            // another page.
            if (m_mounted)
                openInBrowser();
        });
        return;
    }
    m_autoSearchTimer = platform::Clock::instance().singleShot(kAutoSearchMs, this, [this, link] {
        if (!m_mounted)
            return;
        // A link whose information is already shown is not fetched again, as when the user pressed
        // the button before the timer fired.
        if (m_videoInfo && m_videoInfo->value(QStringLiteral("sourceUrl")).toString() == link)
            return;
        processVideoUrl();
    });
}

bool QuickDownloadPageState::autoSearchPending() const { return m_autoSearchTimer.isActive(); }

void QuickDownloadPageState::checkClipboard()
{
    const QString text = platform::Clipboard::instance().text().trimmed();
    if (text.isEmpty())
        return;
    // A home page on the clipboard is taken into the field and opened straight away; another link
    // is merely hinted at by the shake and left for the user to paste.
    if (QuickLinks::isHomePageUrl(text)) {
        setLinkText(text);
        openInBrowser();
        return;
    }
    m_isValidUrl = QuickLinks::isUrl(text);
    emitChanged();
    // With text already in the field there is no hint, so that it does not invite the user to
    // overwrite it.
    if (m_isValidUrl && m_linkText.isEmpty()) {
        m_shaking = true;
        emitChanged();
        platform::Clock::instance().singleShot(kShakeMs, this, [this] {
            if (!m_mounted)
                return;
            m_shaking = false;
            emitChanged();
        });
    }
}

void QuickDownloadPageState::pasteFromClipboard()
{
    const QString text = platform::Clipboard::instance().text().trimmed();
    // Tested before isUrl, which may accept a home page too and would send it to analysis. Text
    // that is neither leaves the field as it was.
    if (QuickLinks::isHomePageUrl(text)) {
        setLinkText(text);
        openInBrowser();
        return;
    }
    if (QuickLinks::isUrl(text)) {
        setLinkText(text);
        m_isValidUrl = true;
        emitChanged();
        loadLinkPreview(text);
        autoSearchIfValid(text);
        showToast(qs("toast_url_pasted"), true);
        return;
    }
    showToast(qs("toast_invalid_clipboard"), false);
}

void QuickDownloadPageState::clearTextField()
{
    // Raised before anything is cleared: a preview set-up still waiting then finds its number
    // outdated and can't bring a player or address back into the emptied screen.
    ++m_fetchGeneration;
    ++m_previewGeneration;
    // The pending automatic analysis goes too: it would only find the empty field and toast.
    m_autoSearchTimer.cancel();
    m_linkText.clear();
    m_resolvedUrl.reset();
    m_videoInfo.reset();
    m_previewUrl.reset();
    m_linkPreview.reset();
    m_autoStartedSourceUrl.reset();
    m_qualityChosen = false;
    disposePreviewController();
    m_mediaItems = QVariantList{};
    m_isMultiItem = false;
    // Index 0 is the resting selection, although the item list is empty at this point.
    m_selectedItems = {0};
    emitChanged();
}

// --- The link preview ----------------------------------------------------------------------------

void QuickDownloadPageState::loadLinkPreview(const QString &link)
{
    if (!QuickLinks::isUrl(link) || !m_mounted)
        return;
    // Cleared and reported first, so the previous link's picture and title don't stay beside the
    // new link.
    m_previewUrl.reset();
    m_linkPreview.reset();
    emitChanged();
    m_previewUrl = extractPreviewImage(link);
    m_linkPreview = extractLinkMetadata(link);
    emitChanged();
}

// Builds the picture's address from the link's text alone, with no request, so nothing here tells
// whether the picture exists. Links of other kinds, or without an id, give none.
std::optional<QString> QuickDownloadPageState::extractPreviewImage(const QString &link)
{
    const QString lower = link.toLower();
    if (lower.contains(u"instagram.com/p/") || lower.contains(u"instagram.com/reel/")) {
        static const QRegularExpression code(QStringLiteral("/(?:p|reel)/([A-Za-z0-9_-]+)"));
        // Posts and reels share one picture path: a link ending in /reel/Ab_1/ gives the code Ab_1
        // and a path of /p/Ab_1/media/. Without a code the tests below run and normally find
        // nothing.
        if (const auto m = code.match(link); m.hasMatch())
            return QStringLiteral("https://www.instagram.com/p/") + m.captured(1) + QStringLiteral("/media/?size=l");
    }
    const qsizetype shortAt = lower.indexOf(u"youtu.be/");
    if (!lower.contains(u"youtube.com/watch") && shortAt < 0)
        return std::nullopt;
    QString id;
    if (shortAt >= 0) {
        // The position comes from the lower-cased copy but the id is cut from the original, as ids
        // are case-sensitive. 9 is the length of "youtu.be/", so "youtu.be/aBc?t=5" gives "aBc".
        id = link.mid(shortAt + 9).section(u'?', 0, 0);
    } else {
        // The leading ? or & lets the parameter stand anywhere in the query and keeps out longer
        // names that end in v: "?list=x&v=aBc&t=5" gives "aBc".
        static const QRegularExpression v(QStringLiteral("[?&]v=([^&]*)"));
        if (const auto m = v.match(link); m.hasMatch())
            id = m.captured(1);
    }
    if (id.isEmpty())
        return std::nullopt;
    return QStringLiteral("https://img.youtube.com/vi/") + id + QStringLiteral("/maxresdefault.jpg");
}

QVariantMap QuickDownloadPageState::extractLinkMetadata(const QString &link)
{
    const QString domain = previewHost(link);
    return {{QStringLiteral("domain"), domain},
            {QStringLiteral("title"), generateSimpleTitle(link)},
            {QStringLiteral("platform"), QuickLinks::identifyPlatform(domain)}};
}

QString QuickDownloadPageState::generateSimpleTitle(const QString &link)
{
    const QString host = previewHost(link).toLower();
    if (host.isEmpty())
        return QStringLiteral("Media Content");
    // A substring match, so subdomains such as "m.youtube.com" are covered as well. The tests run
    // from top to bottom and the first match decides.
    const auto has = [&host](std::initializer_list<const char *> domains) {
        for (const char *d : domains)
            if (host.contains(QLatin1String(d)))
                return true;
        return false;
    };
    if (has({"instagram.com"}))
        return link.contains(u"/reel/") ? QStringLiteral("Instagram Reel") : QStringLiteral("Instagram Post");
    if (has({"tiktok.com"}))
        return QStringLiteral("TikTok Video");
    if (has({"youtube.com", "youtu.be"}))
        return downloads::YoutubeDownloadService::isYouTubePlaylistUrl(link) ? QStringLiteral("YouTube Playlist")
                                                                              : QStringLiteral("YouTube Video");
    if (has({"facebook.com", "fb.watch"}))
        return QStringLiteral("Facebook Post");
    if (has({"twitter.com", "x.com"}))
        return QStringLiteral("X Post");
    if (has({"threads.net", "threads.com"}))
        return QStringLiteral("Threads Post");
    if (has({"reddit.com", "redd.it"}))
        return QStringLiteral("Reddit Post");
    if (has({"douyin.com", "iesdouyin.com", "ixigua.com"}))
        return QStringLiteral("Douyin Video");
    if (has({"bilibili.com", "b23.tv"}))
        return QStringLiteral("Bilibili Video");
    if (has({"pinterest.com", "pin.it"}))
        return QStringLiteral("Pinterest Pin");
    return previewHost(link).section(u'.', 0, 0) + QStringLiteral(" Content");
}

QVariant QuickDownloadPageState::platformIcon(const QString &name)
{
    const QuickLinks::Icon icon = QuickLinks::getIconForPlatform(name);
    navigation::Glyph glyph;
    if (icon.brand) {
        // Built from a 32-bit code point, since a value above 0xFFFF doesn't fit in one QChar and
        // needs a surrogate pair.
        glyph.text = QString::fromUcs4(&icon.codePoint, 1);
        glyph.family = navigation::PlatformGlyphs::brandsFamily();
    } else {
        glyph = navigation::PlatformGlyphs::stock(icon.materialName);
        // A name the stock font has no glyph for falls back to the link sign, so the icon is not
        // left blank.
        if (glyph.text.isEmpty())
            glyph = navigation::PlatformGlyphs::link();
    }
    return QVariant::fromValue(glyph);
}

QString QuickDownloadPageState::platformColor(const QString &name)
{
    // fromRgba keeps the alpha byte, which the plain QColor constructor would drop; 0x80FF0000
    // becomes "#80ff0000".
    return QColor::fromRgba(QuickLinks::getColorForPlatform(name)).name(QColor::HexArgb);
}

QString QuickDownloadPageState::platformKey(const QString &url) { return QuickLinks::getPlatformFromUrl(url); }

// --- History -------------------------------------------------------------------------------------

void QuickDownloadPageState::setHistoryExpanded(bool expanded)
{
    // Setting the same value again reports nothing, which keeps a two-way binding from looping.
    if (m_historyExpanded == expanded)
        return;
    m_historyExpanded = expanded;
    emitChanged();
}

void QuickDownloadPageState::useHistoryUrl(const QString &link)
{
    m_linkText = link;
    m_isValidUrl = true;
    m_historyExpanded = false;
    emitChanged();
    // A stored link is acted on at once, without the delay that typed text gets.
    if (QuickLinks::isHomePageUrl(link)) {
        openInBrowser();
        return;
    }
    loadLinkPreview(link);
    processVideoUrl();
}

void QuickDownloadPageState::copyUrlToClipboard(const QString &link)
{
    platform::Clipboard::instance().setText(link);
    showToast(QStringLiteral("URL copied to clipboard"), true);
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void QuickDownloadPageState::storeHistoryLink(const QString &link) { storeHistoryLinkTask(link); }

// The link is taken by value because the caller's reference may be gone by the time the coroutine
// resumes.
QCoro::Task<void> QuickDownloadPageState::storeHistoryLinkTask(QString link)
{
    QPointer<QuickDownloadPageState> self(this);
    bool stored = false;
    if (m_services.storeLink) {
        try {
            stored = co_await m_services.storeLink(link, generateSimpleTitle(link));
        } catch (const std::exception &error) {
            qCWarning(lcQuickdl) << "the link was not saved:" << error.what();
        }
    }
    // The page can be closed while the link is being stored; the link may still be saved, but
    // there is no screen left for the toast.
    if (!self)
        co_return;
    // A missing storeLink, a false result and a caught exception all end in the same failure
    // toast.
    if (stored)
        showToast(QStringLiteral("Link saved to storage"), true);
    else
        showToast(QStringLiteral("Could not save the link. Please try again."), false);
}

void QuickDownloadPageState::clearHistory()
{
    // The stored list and the one in memory go together; with just one cleared, the screen and the
    // next start would disagree.
    platform::PrefsStore::instance().remove(historyKey);
    m_historyUrls.clear();
    emitChanged();
    showToast(QStringLiteral("History cleared"), true);
}

void QuickDownloadPageState::toggleItem(int index)
{
    if (index < 0 || index >= m_mediaItems.size())
        return;
    const bool image = m_mediaItems.at(index).toMap().value(QStringLiteral("type")).toString().toLower() == u"image";
    // An image has no sound to extract, so in audio mode a tap on it changes nothing.
    if (image && m_isAudioMode)
        return;
    if (m_selectedItems.contains(index))
        m_selectedItems.remove(index);
    else
        m_selectedItems.insert(index);
    emitChanged();
}

void QuickDownloadPageState::selectAllItems(bool select)
{
    // Cleared in both cases, so false leaves an empty selection and true gives exactly the present
    // indexes: three items become 0, 1 and 2.
    m_selectedItems.clear();
    if (select)
        for (int i = 0; i < m_mediaItems.size(); ++i)
            m_selectedItems.insert(i);
    emitChanged();
}

void QuickDownloadPageState::openMaintenanceLink(const QString &link)
{
    if (link.isEmpty())
        openInBrowser();
    else
        openInBrowser(link);
}

} // namespace corvane::quickdl
