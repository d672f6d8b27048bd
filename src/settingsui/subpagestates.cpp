/*
 * Backs the settings sub-pages with small QML state objects that hold little themselves. Reads go
 * to BrowserPrefs or to an object published by SettingsNeighbours, writes go back there, and the
 * source's change signal is relayed as the page's own changed(). Neighbour objects are looked up
 * once in a constructor or at the time of the call, and a missing one gives a default value or a
 * call without effect. Work that waits for another screen or for authentication runs as a
 * coroutine started through Zone::spawn, with a QPointer guarding against a page that closes
 * meanwhile.
 */
#include "settingsui/subpagestates.h"

#include "i18n/catalogregistry.h"
#include "platform/desktoplayers.h"
#include "platform/launcher.h"
#include "platform/zone.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"
#include "uikit/qmltables.h"

#include <QUrl>

#include <cmath>

namespace corvane::settingsui {

using settings::AssistantSwitch;
using settings::BrowserPrefs;
using settings::NeighbourScreens;
using settings::QuickDownloaderSwitches;
using settings::SettingsNeighbours;
using settings::VideoQualitySetting;

using Setting = BrowserPrefs::Setting;

QString forceDarkModeLabel(const QString &mode)
{
    if (mode == QLatin1StringView("native"))
        return SettingsKit::text("settings", "website");
    if (mode == QLatin1StringView("deep"))
        return SettingsKit::text("settings", "dark");
    return SettingsKit::text("settings", "system");
}

// The unit is fixed text for the two known values, while every other value, an empty or unknown
// one included, reads as the automatic choice.
QString ytPreferredQualityLabel(const QString &quality)
{
    if (quality == QLatin1StringView("1080"))
        return QStringLiteral("1080p");
    if (quality == QLatin1StringView("2160"))
        return QStringLiteral("4K (2160p)");
    return SettingsKit::text("browser_extra", "yt_quality_auto_title");
}

LinksAndUrlsSettingsPageState::LinksAndUrlsSettingsPageState(QObject *parent)
    : QObject(parent)
{
    // Both preferences feed the one changed() signal, since the subtitle depends on the list and
    // the switch on the flag. Neither connection touches m_chooserShown.
    connect(&BrowserPrefs::instance(), &BrowserPrefs::savedLinksBookmarkUrlsChanged, this, &LinksAndUrlsSettingsPageState::changed);
    connect(&BrowserPrefs::instance(), &BrowserPrefs::includeBookmarksInSavedLinksChanged, this,
            &LinksAndUrlsSettingsPageState::changed);
    m_chooserShown = includeBookmarks();
}

bool LinksAndUrlsSettingsPageState::includeBookmarks() const { return BrowserPrefs::instance().includeBookmarksInSavedLinks(); }

// The count is taken from the stored list on each read, so with three bookmarks the catalog text
// gets n = "3"; an empty list gives the inviting subtitle instead of a zero.
QString LinksAndUrlsSettingsPageState::chooserSubtitle() const
{
    const qsizetype n = BrowserPrefs::instance().savedLinksBookmarkUrls().size();
    if (n == 0)
        return SettingsKit::text("links_urls", "choose_bookmarks_sub");
    return i18n::catalogText(QStringLiteral("links_urls"), QStringLiteral("selected_count"), {{QStringLiteral("n"), QString::number(n)}});
}

// The only place besides the constructor that updates m_chooserShown. A preference changed
// elsewhere emits changed() but leaves the chooser row as it was until the next rebuild.
void LinksAndUrlsSettingsPageState::rebuild()
{
    m_chooserShown = includeBookmarks();
    emit changed();
}

void LinksAndUrlsSettingsPageState::setBookmarkBridge(bool on) { platform::Zone::spawn(bookmarkBridge(on)); }

QCoro::Task<> LinksAndUrlsSettingsPageState::bookmarkBridge(bool on)
{
    // Stored before rebuild(), which reads the preference back to decide whether the chooser row
    // shows.
    BrowserPrefs::instance().set(Setting::IncludeBookmarksInSavedLinks, on);
    rebuild();
    // Switching off ends here. Nothing may use this object after the wait, because only choose()
    // checks that it still exists.
    if (on)
        co_await choose();
}

void LinksAndUrlsSettingsPageState::chooseBookmarks() { platform::Zone::spawn(choose()); }

QCoro::Task<> LinksAndUrlsSettingsPageState::choose()
{
    // The page can be destroyed while the picker is open, so the pointer is taken before the wait
    // and tested after it. Without a screens object there is no wait and the page is just rebuilt.
    QPointer<LinksAndUrlsSettingsPageState> self(this);
    if (NeighbourScreens *screens = SettingsNeighbours::current().screens)
        co_await screens->open(NeighbourScreens::Screen::BookmarkPicker);
    if (self)
        self->rebuild();
}

// Assigning the property never emits flipped(), so giving the page its starting value is not
// mistaken for a user's choice.
void NavSetState::setBottomNav(bool value)
{
    if (m_bottomNav == value)
        return;
    m_bottomNav = value;
    emit bottomNavChanged();
}

// The value is updated first, so a flipped() listener that reads bottomNav() sees the new one.
// flipped() goes out even when the value was already the same.
void NavSetState::flip(bool value)
{
    setBottomNav(value);
    emit flipped(value);
}

// The switches are looked up once, here; an object published later is not picked up by this page.
// The QPointer turns null if they are destroyed, after which both getters give false and both
// setters do nothing.
QuickDownloaderSettingsState::QuickDownloaderSettingsState(QObject *parent)
    : QObject(parent)
    , m_switches(SettingsNeighbours::current().quickDownloader)
{
    if (m_switches)
        connect(m_switches, &QuickDownloaderSwitches::changed, this, &QuickDownloaderSettingsState::changed);
}

bool QuickDownloaderSettingsState::clipboardDetect() const { return m_switches && m_switches->clipboardAutoDetect(); }

bool QuickDownloaderSettingsState::floatingButton() const { return m_switches && m_switches->floatingButton(); }

// No changed() is emitted here: the page updates when the switches report the change themselves.
void QuickDownloaderSettingsState::setClipboardDetect(bool on)
{
    if (m_switches)
        m_switches->setClipboardAutoDetectEnabled(on);
}

void QuickDownloaderSettingsState::setFloatingButton(bool on)
{
    if (m_switches)
        m_switches->setFloatingButtonEnabled(on);
}

AssistantSettingsState::AssistantSettingsState(QObject *parent)
    : QObject(parent)
    , m_switch(SettingsNeighbours::current().assistant)
{
    if (m_switch)
        connect(m_switch, &AssistantSwitch::changed, this, &AssistantSettingsState::changed);
}

// Reads as off when there is no assistant, or when it has been destroyed since construction.
bool AssistantSettingsState::enabled() const { return m_switch && m_switch->enabled(); }

void AssistantSettingsState::setEnabled(bool on)
{
    if (m_switch)
        m_switch->setEnabled(on);
}

bool ForceDarkSettingsPageState::addExcludedSite(const QString &text)
{
    // The preference store judges the text; its false return is what triggers the message and
    // keeps the caller informed.
    if (BrowserPrefs::instance().addForceDarkExcludedSite(text))
        return true;
    SettingsKit::snack(SettingsKit::text("browser_extra", "adblock_invalid_url"));
    return false;
}

void ForceDarkSettingsPageState::removeExcludedSite(const QString &host) { BrowserPrefs::instance().removeForceDarkExcludedSite(host); }

VideoOptionsState::VideoOptionsState(QObject *parent)
    : QObject(parent)
    , m_quality(SettingsNeighbours::current().videoQuality)
{
    if (m_quality)
        connect(m_quality, &VideoQualitySetting::changed, this, &VideoOptionsState::changed);
}

QString VideoOptionsState::preferredQuality() const
{
    // Without a player setting the answer is "auto", which is also the value of the first entry in
    // qualityChoices(), so the page still has a match to mark.
    return m_quality ? m_quality->preferredQuality() : QStringLiteral("auto");
}

// The values must stay in step with ytPreferredQualityLabel(), which knows "1080" and "2160" and
// treats the rest as automatic. The property is CONSTANT, so bindings do not read the titles again
// on a change.
QVariantList VideoOptionsState::qualityChoices() const
{
    return {
        QVariantMap{{QStringLiteral("value"), QStringLiteral("auto")}, {QStringLiteral("icon"), QStringLiteral("auto_mode_rounded")}, {QStringLiteral("title"), SettingsKit::text("browser_extra", "yt_quality_auto_title")}, {QStringLiteral("subtitle"), SettingsKit::text("browser_extra", "yt_quality_auto_sub")}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("1080")}, {QStringLiteral("icon"), QStringLiteral("high_quality_rounded")}, {QStringLiteral("title"), QStringLiteral("1080p")}, {QStringLiteral("subtitle"), SettingsKit::text("browser_extra", "yt_quality_1080_sub")}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("2160")}, {QStringLiteral("icon"), QStringLiteral("4k_rounded")}, {QStringLiteral("title"), QStringLiteral("4K (2160p)")}, {QStringLiteral("subtitle"), SettingsKit::text("browser_extra", "yt_quality_4k_sub")}},
    };
}

void VideoOptionsState::setPreferredQuality(const QString &quality)
{
    if (m_quality)
        m_quality->setPreferredQuality(quality);
}

void VideoOptionsState::setBackgroundAudio(bool on)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // assign() and save() are separate steps here, and the record is written only if assign()
    // returns true.
    if (prefs.assign(Setting::BackgroundAudioEnabled, on))
        prefs.save();
}

DisplaySettingsState::DisplaySettingsState(QObject *parent)
    : QObject(parent)
{
    // The force dark subtitle depends on both the switch and the mode, so both are followed along
    // with the zoom.
    auto &prefs = BrowserPrefs::instance();
    connect(&prefs, &BrowserPrefs::textZoomPercentChanged, this, &DisplaySettingsState::changed);
    connect(&prefs, &BrowserPrefs::forceDarkChanged, this, &DisplaySettingsState::changed);
    connect(&prefs, &BrowserPrefs::forceDarkModeChanged, this, &DisplaySettingsState::changed);
}

int DisplaySettingsState::zoom() const { return BrowserPrefs::instance().textZoomPercent(); }

// Keeps the handle within the slider's range without altering the preference: a stored zoom of 200
// puts the slider at 150 while zoom() still gives 200.
double DisplaySettingsState::sliderValue() const { return std::clamp(zoom(), kMinZoom, kMaxZoom); }

// The first and last presets equal kMinZoom and kMaxZoom; change them together, or a preset may
// fall outside the slider.
QVariantList DisplaySettingsState::presets() const { return {75, 90, 100, 110, 125, 150}; }

QString DisplaySettingsState::forceDarkSubtitle() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    return prefs.forceDark() ? forceDarkModeLabel(prefs.forceDarkMode()) : SettingsKit::text("settings", "force_dark_sub");
}

// Halves round away from zero, so 112.5 is stored as 113.
void DisplaySettingsState::setZoomFromSlider(double value) { setZoom(int(std::lround(value))); }

// The percent is passed on without a range check here; only sliderValue() clamps.
void DisplaySettingsState::setZoom(int percent) { BrowserPrefs::instance().set(Setting::TextZoomPercent, percent); }

void PasswordsSettingsState::openSavedPasswords()
{
    // The object is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone once this
    // statement ends. The wrapper also drops the bool that savedPasswords() returns.
    platform::Zone::spawn([](PasswordsSettingsState *s) -> QCoro::Task<> { co_await s->savedPasswords(); }(this));
}

QCoro::Task<bool> PasswordsSettingsState::savedPasswords()
{
    QPointer<PasswordsSettingsState> self(this);
    const SettingsNeighbours &n = SettingsNeighbours::current();
    // Without an authentication check the screen stays closed; a missing check never counts as
    // passed.
    if (!n.sensitiveCheck || !n.screens)
        co_return false;
    const bool passed = co_await n.sensitiveCheck->authenticate(SettingsKit::text("data_transfer", "dt_auth_reason"));
    // The page may have closed during authentication, and then the screen is not opened even if
    // the check passed.
    if (!passed || !self)
        co_return false;
    co_await n.screens->open(NeighbourScreens::Screen::SavedPasswords);
    co_return true;
}

QUrl SupportRequestState::mailUrl(const QString &category, const QString &text)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QStringLiteral(CORVANE_SUPPORT_EMAIL));
    // Each part is percent-encoded by itself, so an "&" in the user's text cannot start another
    // mail field: "Zoom & text" becomes "Zoom%20%26%20text". The encoded bytes are plain ASCII, so
    // fromLatin1 loses nothing, and StrictMode takes the query as already encoded.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(category))
                     + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                 QUrl::StrictMode);
    return url;
}

bool SupportRequestState::send(const QString &category, const QString &text)
{
    // The result is the launcher's answer about opening the mail address; it does not tell whether
    // the user sent the message.
    return uikit::tableOf<platform::DesktopLayers>(*this).launcher.openUrl(mailUrl(category, text));
}

} // namespace corvane::settingsui
