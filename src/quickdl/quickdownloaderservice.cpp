/*
 * Decides which links, texts and images the floating overlay may offer, and keeps the single offer
 * it shows. Incoming content is trimmed or cleaned, refused if empty, blocked or a repeat, then
 * written into the pending fields before changed() tells the views to read them again. Text and
 * image offers remove themselves after a timeout, while a link stays until something hides it.
 * Switches, the stashed share and the last handled share and clipboard text live in the prefs
 * store, so initialize() has to run before the switches reflect what was saved. The should... and
 * record... methods are pairs: the check changes nothing, and the caller records afterwards.
 */
#include "quickdl/quickdownloaderservice.h"

#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"

#include <QCryptographicHash>
#include <QJSEngine>
#include <QMetaEnum>
#include <QRegularExpression>

namespace corvane::quickdl {

namespace {

const QString kTileUnlocked = QStringLiteral("quick_download_tile_unlocked");
const QString kFloatingButton = QStringLiteral("floating_button_enabled");
const QString kClipboardEnabled = QStringLiteral("clipboard_auto_detect_enabled");
const QString kClipboardPrompted = QStringLiteral("clipboard_auto_detect_prompted");
const QString kLaunchedBefore = QStringLiteral("corvane_has_launched_before");
// The four share keys are references to the class's public constants, so code using those
// constants and the code here address the same stored entries.
const QString &kPendingUrl = QuickDownloaderService::pendingShareKey;
const QString &kPendingUrlTs = QuickDownloaderService::pendingShareTimeKey;
const QString &kLastShare = QuickDownloaderService::lastShareKey;
const QString &kLastShareTs = QuickDownloaderService::lastShareTimeKey;
const QString kLastClipboard = QStringLiteral("qds_last_clipboard_content");

// Returns a reference to the stored pointer, so the constructor and destructor can assign through
// it.
QuickDownloaderService *&currentService()
{
    static QuickDownloaderService *service = nullptr;
    return service;
}

// Stored times use calendar time because they may be compared in a later run of the program.
qint64 wallMs() { return platform::Clock::instance().now().toMSecsSinceEpoch(); }

bool isWebLink(const QString &text)
{
    return text.startsWith(u"http://") || text.startsWith(u"https://");
}

// The log form of an offered link: no query string, at most 120 characters.
QString logForm(const QString &link)
{
    const QString redacted = platform::redactUrlForLog(link);
    return redacted.size() > 120 ? redacted.left(120) + u'…' : redacted;
}

} // namespace

// Leaves all the overlay actions empty; calling an empty std::function throws, so a user of
// overlayActions() has to test each one first.
QuickDownloaderService::QuickDownloaderService(platform::PrefsStore *prefs, QObject *parent)
    : QuickDownloaderService(OverlayActions{}, prefs, parent)
{
}

// A null prefs selects the shared store. Only a reference is kept, so a store passed in must
// outlive the service. The instance constructed last becomes current().
QuickDownloaderService::QuickDownloaderService(OverlayActions actions, platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_overlayActions(std::move(actions))
    , m_prefs(prefs ? *prefs : platform::PrefsStore::instance())
{
    currentService() = this;
}

QuickDownloaderService::~QuickDownloaderService()
{
    dispose();
    // If another instance has been constructed since, it stays registered when this one goes.
    if (currentService() == this)
        currentService() = nullptr;
}

QuickDownloaderService *QuickDownloaderService::current() { return currentService(); }

// On an empty store this ends with the tile locked, the floating button on, clipboard detection on
// and isFirstLaunch() true. The next start finds the launch mark and unlocks the tile, even if no
// link was ever offered.
void QuickDownloaderService::initialize()
{
    m_tileUnlocked = m_prefs.getBool(kTileUnlocked).value_or(false);
    m_floatingButtonEnabled = m_prefs.getBool(kFloatingButton).value_or(false);
    m_clipboardAutoDetectEnabled = m_prefs.getBool(kClipboardEnabled).value_or(true);
    m_clipboardAutoDetectPrompted = m_prefs.getBool(kClipboardPrompted).value_or(false);
    const bool launchedBefore = m_prefs.getBool(kLaunchedBefore).value_or(false);
    m_isFirstLaunch = !launchedBefore;
    if (!launchedBefore)
        m_prefs.setBool(kLaunchedBefore, true);
    if (!m_isFirstLaunch && !m_tileUnlocked) {
        m_tileUnlocked = true;
        m_prefs.setBool(kTileUnlocked, true);
    }
    if (!m_floatingButtonEnabled && !m_prefs.getBool(floatingAutoEnabledKey).value_or(false)) {
        m_floatingButtonEnabled = true;
        m_prefs.setBool(kFloatingButton, true);
        m_prefs.setBool(floatingAutoEnabledKey, true);
    }
    notify();
}

// The inner loop drops spaces uncovered by a removed character, so that punctuation before them is
// reached too. For example "clip?a=1&amp;b=2) ." loses the full stop, then the space, then the
// bracket, and gives "clip?a=1&b=2".
QString QuickDownloaderService::cleanSharedUrl(const QString &link)
{
    QString text = link.trimmed().replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    static const QString trailing = QStringLiteral(".,;)]}>");
    while (!text.isEmpty() && trailing.contains(text.back())) {
        text.chop(1);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    return text;
}

bool QuickDownloaderService::isBlockedOverlayLink(const QString &link)
{
    const QString lower = link.trimmed().toLower();
    return (lower.startsWith(u"corvane://") && !lower.startsWith(u"corvane://share")) || lower.startsWith(u"intent://");
}

bool QuickDownloaderService::isActualLink(const QString &link)
{
    const QString text = link.trimmed();
    // Anchored at the start only, so a path may follow the domain: "clip.example/watch" matches,
    // while "1.25" does not because the last label needs two letters.
    static const QRegularExpression bareDomain(QStringLiteral("^([a-zA-Z0-9-]+\\.)+[a-zA-Z]{2,}"));
    return isWebLink(text) || bareDomain.match(text).hasMatch();
}

bool QuickDownloaderService::isAllowedYouTubeUrl(const QString &link)
{
    if (!QuickLinks::isVideoSiteLink(link))
        return true;
    return QuickLinks::isOfferableVideoSiteLink(link);
}

// contentKind() cuts off the first 18 characters, the length of "SharedContentType.", so a change
// to this prefix has to be made there as well.
QString QuickDownloaderService::contentTypeName(SharedContentType type)
{
    return QStringLiteral("SharedContentType.")
           + QLatin1String(QMetaEnum::fromType<QuickDownloaderService::SharedContentType>().valueToKey(int(type)));
}

QString QuickDownloaderService::clipboardFingerprint(const QString &trimmed)
{
    return QString::fromLatin1(QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Compares with the last accepted content only, whatever its kind. The same content after 499 ms
// is a repeat, after 500 ms it is not, and A, B, A in quick succession all pass. A refused repeat
// does not extend the window.
bool QuickDownloaderService::isRepeat(const QString &content) const
{
    return m_lastShownContent && *m_lastShownContent == content && m_lastShownAt
           && platform::Clock::instance().nowMs() - *m_lastShownAt < kRepeatGuardMs;
}

void QuickDownloaderService::accept(const QString &content)
{
    m_lastShownContent = content;
    m_lastShownAt = platform::Clock::instance().nowMs();
}

// The checks run on the cleaned link, which is also the form kept. A blocked link takes down the
// card now showing; the other refusals leave it alone. isPaste and source go only into the log.
void QuickDownloaderService::showDownloader(const QString &link, bool fromShare, bool isPaste, const QString &source)
{
    qCInfo(lcQuickdl).noquote() << "[QuickDL] offer" << logForm(link) << "fromShare" << fromShare << "isPaste" << isPaste
                                << "source" << (source.isEmpty() ? QStringLiteral("none") : source);
    const QString cleaned = cleanSharedUrl(link);
    if (cleaned.isEmpty()) {
        qCInfo(lcQuickdl) << "[QuickDL] rejected: empty";
        return;
    }
    if (isBlockedOverlayLink(cleaned)) {
        qCInfo(lcQuickdl) << "[QuickDL] rejected: an app-internal link";
        hideDownloader(true);
        return;
    }
    if (!isActualLink(cleaned)) {
        qCInfo(lcQuickdl) << "[QuickDL] rejected: not a link";
        return;
    }
    if (!isAllowedYouTubeUrl(cleaned)) {
        qCInfo(lcQuickdl) << "[QuickDL] rejected: a video-site page without a video";
        return;
    }
    if (isRepeat(cleaned)) {
        qCInfo(lcQuickdl) << "[QuickDL] ignored: the same link just now";
        return;
    }
    accept(cleaned);
    m_contentType = SharedContentType::url;
    m_pendingUrl = cleaned;
    m_isVisible = true;
    m_fromShare = fromShare;
    qCInfo(lcQuickdl) << "[QuickDL] accepted";
    // Runs after the offer fields are set because unlockTile() may emit changed() itself, and
    // views would otherwise read the previous offer. A bare domain is offered without unlocking
    // the tile.
    if (isWebLink(cleaned.trimmed()))
        unlockTile();
    // A timer left from an earlier text or image offer would otherwise dismiss this link's card.
    m_autoHideTimer.cancel();
    m_autoHideTimer = {};
    notify();
}

// The link is cleaned first because the pending one is held in cleaned form; raw text ending in a
// full stop would not match. A shared link is never withdrawn here.
void QuickDownloaderService::withdrawOffer(const QString &link)
{
    const QString cleaned = cleanSharedUrl(link);
    if (cleaned.isEmpty() || !m_pendingUrl || *m_pendingUrl != cleaned || m_fromShare)
        return;
    qCInfo(lcQuickdl) << "[QuickDL] offer withdrawn";
    hideDownloader(true);
}

// Switches the floating button on only at the change from locked to unlocked. Once the tile is
// unlocked, further links leave a button the user turned off as it is.
void QuickDownloaderService::unlockTile()
{
    if (m_tileUnlocked)
        return;
    m_tileUnlocked = true;
    const bool switchOn = !m_floatingButtonEnabled;
    if (switchOn)
        m_floatingButtonEnabled = true;
    m_prefs.setBool(kTileUnlocked, true);
    if (switchOn)
        m_prefs.setBool(kFloatingButton, true);
    notify();
}

// Without dismiss only the card goes and the pending content stays readable; with it the offer is
// reset to an empty link offer.
void QuickDownloaderService::hideDownloader(bool dismiss)
{
    m_isVisible = false;
    m_autoHideTimer.cancel();
    m_autoHideTimer = {};
    if (dismiss) {
        m_pendingUrl.reset();
        m_pendingImage.reset();
        m_pendingText.reset();
        m_contentType = SharedContentType::url;
        m_fromShare = false;
    }
    notify();
}

// Each new offer starts the full 12 seconds again: offers at 0 s and 5 s leave the card up until
// 17 s.
void QuickDownloaderService::restartAutoHide()
{
    m_autoHideTimer.cancel();
    m_autoHideTimer = platform::Clock::instance().singleShot(kSearchOfferMs, this, [this] {
        if (m_isVisible)
            hideDownloader(true);
    });
}

// Clears the pending link but does not emit changed() on success; the caller fills in its own
// fields and then notifies.
bool QuickDownloaderService::takeSearchOffer(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (isBlockedOverlayLink(value)) {
        hideDownloader(true);
        return false;
    }
    if (isRepeat(value))
        return false;
    accept(value);
    m_pendingUrl.reset();
    return true;
}

void QuickDownloaderService::showTextSearch(const QString &text)
{
    const QString value = text.trimmed();
    if (!takeSearchOffer(value))
        return;
    m_pendingImage.reset();
    m_pendingText = value;
    m_contentType = SharedContentType::searchText;
    m_isVisible = true;
    m_fromShare = true;
    restartAutoHide();
    notify();
}

void QuickDownloaderService::showImageSearch(const QString &source, bool isLocalFile)
{
    const QString value = source.trimmed();
    if (!takeSearchOffer(value))
        return;
    m_pendingImage = value;
    m_pendingText.reset();
    m_contentType = isLocalFile ? SharedContentType::imageFile : SharedContentType::imageUrl;
    m_isVisible = true;
    m_fromShare = true;
    restartAutoHide();
    notify();
}

// Holds one link, so a newer one replaces it. Bare domains are not stashed.
void QuickDownloaderService::stashPendingUrl(const QString &link)
{
    const QString url = link.trimmed();
    if (!isWebLink(url))
        return;
    m_prefs.setString(kPendingUrl, url);
    m_prefs.setInt(kPendingUrlTs, wallMs());
}

std::optional<QString> QuickDownloaderService::takePendingUrl()
{
    const QString url = m_prefs.getString(kPendingUrl).value_or(QString());
    if (url.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<qint64> at = m_prefs.getInt(kPendingUrlTs);
    // Removed before the age check, so an outdated link is discarded too. A link exactly 10
    // minutes old is still returned, as is one with no stored time.
    m_prefs.remove(kPendingUrl);
    m_prefs.remove(kPendingUrlTs);
    if (at && wallMs() - *at > kStashMaxAgeMs)
        return std::nullopt;
    return url.trimmed();
}

bool QuickDownloaderService::shouldProcessShareUrl(const QString &link) const
{
    const QString url = link.trimmed();
    if (url.isEmpty())
        return false;
    if (url != m_prefs.getString(kLastShare).value_or(QString()))
        return true;
    // The same link passes again once 2 minutes have gone by; a missing time counts as 0 and
    // therefore as long ago.
    return wallMs() - m_prefs.getInt(kLastShareTs).value_or(0) >= kShareRepeatMs;
}

void QuickDownloaderService::recordShareHandled(const QString &link)
{
    const QString url = link.trimmed();
    if (url.isEmpty())
        return;
    m_prefs.setString(kLastShare, url);
    m_prefs.setInt(kLastShareTs, wallMs());
}

// Unlike shares, this has no time limit: the same text stays handled until a different one is
// recorded.
bool QuickDownloaderService::shouldProcessClipboardContent(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    return clipboardFingerprint(trimmed) != m_prefs.getString(kLastClipboard).value_or(QString());
}

void QuickDownloaderService::recordClipboardHandled(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        m_prefs.setString(kLastClipboard, clipboardFingerprint(trimmed));
}

// Returns true to one caller only, and the stored flag keeps that so after a restart.
bool QuickDownloaderService::claimClipboardAutoDetectPrompt()
{
    if (m_clipboardAutoDetectPrompted)
        return false;
    m_clipboardAutoDetectPrompted = true;
    m_prefs.setBool(kClipboardPrompted, true);
    return true;
}

void QuickDownloaderService::setClipboardAutoDetectEnabled(bool enabled)
{
    m_clipboardAutoDetectEnabled = enabled;
    // Choosing the setting directly counts as having been asked, so
    // claimClipboardAutoDetectPrompt() returns false from then on.
    m_clipboardAutoDetectPrompted = true;
    m_prefs.setBool(kClipboardEnabled, enabled);
    m_prefs.setBool(kClipboardPrompted, true);
    notify();
}

void QuickDownloaderService::enableFloatingButton()
{
    if (m_floatingButtonEnabled)
        return;
    m_floatingButtonEnabled = true;
    notify();
    m_prefs.setBool(kFloatingButton, true);
}

// Switching on also unlocks the tile, but switching off does not lock it again. Switching off
// dismisses a visible card, in which case changed() is emitted twice.
void QuickDownloaderService::setFloatingButtonEnabled(bool enabled)
{
    m_floatingButtonEnabled = enabled;
    m_prefs.setBool(kFloatingButton, enabled);
    if (enabled && !m_tileUnlocked) {
        m_tileUnlocked = true;
        m_prefs.setBool(kTileUnlocked, true);
    }
    if (!enabled && m_isVisible)
        hideDownloader(true);
    notify();
}

// Leaves the floating button untouched, unlike unlockTile().
void QuickDownloaderService::markUnlocked()
{
    if (m_tileUnlocked)
        return;
    m_tileUnlocked = true;
    notify();
    m_prefs.setBool(kTileUnlocked, true);
}

void QuickDownloaderService::requestOpenHomeForShare()
{
    // A count gives each request a new value, so a view can notice a second one without anything
    // being reset.
    ++m_openHomeRequestCount;
    notify();
}

void QuickDownloaderService::offerStashedShare()
{
    const std::optional<QString> link = takePendingUrl();
    if (!link || link->trimmed().isEmpty() || !shouldProcessShareUrl(*link))
        return;
    // The link is recorded even if showDownloader() refuses it. Taking it has already emptied the
    // stash, so it is not tried again.
    showDownloader(*link, true);
    recordShareHandled(*link);
}

// May be called ahead of the destructor, which calls it again; the flag makes the second call do
// nothing.
void QuickDownloaderService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_autoHideTimer.cancel();
    m_autoHideTimer = {};
}

QuickDownloaderOffer &QuickDownloaderOffer::instance()
{
    static QuickDownloaderOffer offer;
    return offer;
}

QuickDownloaderOffer *QuickDownloaderOffer::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not take ownership and delete
    // it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

} // namespace corvane::quickdl
