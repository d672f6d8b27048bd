/*
 * Keeps the settings hub in step with the shared preference, theme, session and home background
 * objects, and turns a tap or a search result into a page, screen or external address. Most
 * displayed values are computed from those shared objects when read, so the signals connected in
 * the constructor tell bindings to read them again; the query, its results and the bottom
 * navigation flag are kept here. Search results carry an id that goes through
 * openSettingsSearchResult to openDestination, which either emits a request signal or starts an
 * operation. Work that waits for another screen or a system answer runs as a coroutine handed to
 * Zone::spawn. The neighbour table must be in place before the default-browser and clear-data
 * actions run, while the constructor itself does without it.
 */
#include "settingsui/settingspagestate.h"

#include "browser/browsinglibrary.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/navigationstrings.h"
#include "i18n/catalogregistry.h"
#include "navigation/browsersession.h"
#include "navigation/navigationprefs.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/logging.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"
#include "uikit/qmltables.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "platform/zone.h"
#include "platform/appnavigator.h"

namespace corvane::settingsui {

using settings::BrowserPrefs;
using settings::NeighbourScreens;
using settings::SettingsNeighbours;
using settings::SettingsSearchEntry;
using settings::SettingsSearchService;
using settings::ShareActions;
using settings::settingsSearchExtraText;
using settings::settingsSearchSubtitle;
using settings::settingsSearchTitle;

namespace {

QString settingsText(const char *key) { return SettingsKit::text("settings", key); }

// The product's website and channels are settings of the build.
QUrl siteUrl(const QString &path)
{
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    // setPath then replaces any path in that address and leaves its scheme and host alone.
    QUrl url(QStringLiteral(CORVANE_PRODUCT_URL));
    url.setPath(path);
    return url;
}

} // namespace

QUrl settingsPageUrl(const QString &name)
{
    // The name is pasted in unchecked, so a misspelt page shows up as a load failure when the view
    // opens the URL, not here.
    return QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/") + name + QStringLiteral(".qml"));
}

// The delegated constructor runs to its end first, so the connections and the first loadPrefs
// happen while neighbours() would still abort. Nothing called from there may use the table.
SettingsPageState::SettingsPageState(ScreenNeighbours neighbours, QObject *parent)
    : SettingsPageState()
{
    setParent(parent);
    takeNeighbours(std::move(neighbours));
}

// Shared by the table-taking constructor and by SettingsPageView, which gets its table later in
// classBegin. Each connection has this object as its context, so Qt drops it when the state is
// destroyed, although the senders are shared objects that may live on.
SettingsPageState::SettingsPageState()
{
    auto &prefs = BrowserPrefs::instance();
    // These three settings are what searchSubtitle and searchIconUrl depend on; a new setting read
    // there has to be added to this test, or the search tile keeps its old text and icon.
    connect(&prefs, &BrowserPrefs::settingChanged, this, [this](BrowserPrefs::Setting s) {
        if (s == BrowserPrefs::Setting::AiEnabled || s == BrowserPrefs::Setting::AiProviderId
            || s == BrowserPrefs::Setting::SearchEngineId)
            emit searchChoiceChanged();
    });
    connect(&uikit::ThemeColorService::instance(), &uikit::ThemeColorService::changed, this,
            &SettingsPageState::appearanceChanged);
    connect(&navigation::BrowserSession::instance(), &navigation::BrowserSession::pageViewChanged, this,
            &SettingsPageState::browserPageViewChanged);
    // The theme among the shared holders and the home background the home page offers.
    connect(&uikit::SharedHolders::instance(), &uikit::SharedHolders::holdersChanged, this,
            &SettingsPageState::followHomeBackground);
    connect(&home::HomeBackgroundOffer::instance(), &home::HomeBackgroundOffer::offeredChanged, this,
            &SettingsPageState::followHomeBackground);
    // Picks up a notifier that was offered before this object existed, since offeredChanged
    // reports later changes and would not bring it in.
    followHomeBackground();
    loadPrefs();
}

const ScreenNeighbours &SettingsPageState::neighbours() const
{
    // Made with a table, or by an engine that handed one over in classBegin; a view's state made
    // outside an engine has none and is a wiring fault.
    if (!m_neighbours)
        qFatal("a settings hub state was used before its engine handed it its neighbours");
    return *m_neighbours;
}

// QML calls classBegin before it sets properties or evaluates bindings on the object, so the table
// is there before any handler of the page can start an action that needs it.
void SettingsPageView::classBegin() { takeNeighbours(uikit::tableOf<ScreenNeighbours>(*this)); }

// Moves the change subscription to the notifier on offer now, or to none. It runs on construction,
// when the shared holders change and when the offer changes, so it has to cope with being called
// again for the same notifier.
void SettingsPageState::followHomeBackground()
{
    // Dropping the old link first keeps one subscription at a time. Without it, a second call with
    // the same notifier would raise the revision twice for each change. Disconnecting the empty
    // connection of the first call does nothing.
    disconnect(m_homeConnection);
    if (home::HomeBackgroundNotifier *background = home::HomeBackgroundOffer::instance().notifier()) {
        m_homeConnection = connect(background, &home::HomeBackgroundNotifier::changed, this, [this] {
            ++m_homeRevision;
            emit appearanceChanged();
        });
    }
    // Raised even when no notifier is on offer, because a background that went away also changes
    // the tile. homeTile is a method and has no change signal of its own; a binding that reads
    // homeRevision beside it is evaluated again when the number moves. The signal also renews the
    // theme name, which may have changed with the shared holders.
    ++m_homeRevision;
    emit appearanceChanged();
}

QVariantMap SettingsPageState::homeTile(bool dark) const
{
    // These three values are the answer when no background applies to the brightness. The branches
    // below overwrite what the theme supplies, so a theme with a picture still carries this colour
    // beside it.
    QColor colour = QColor::fromRgba(0xFF5E5CE6);
    QUrl picture;
    QString name = i18n::ThemesStrings::get(QStringLiteral("bg_default"));
    const home::HomeBackgroundNotifier *background = home::HomeBackgroundOffer::instance().notifier();
    if (background && background->hasBackgroundFor(dark)) {
        const home::BgTheme theme = background->themeFor(dark);
        name = i18n::ThemesStrings::get(theme.labelKey);
        if (theme.solidColor) {
            // The light variant is used when the tile is light and the theme defines one. A theme
            // with both colours gives solidColorLight for dark == false and solidColor for dark ==
            // true; one without a light variant gives solidColor for both.
            colour = QColor::fromRgba(!dark && theme.solidColorLight ? *theme.solidColorLight : *theme.solidColor);
        } else {
            // A video theme is shown by its still poster, because the tile takes a picture. If
            // there is no local file URL, the theme's thumbnail stands in; if that is empty too,
            // the picture stays empty and the tile has the default colour to draw.
            picture = theme.hasVideo() ? background->localPosterUrlFor(dark) : background->localFileUrlFor(dark);
            if (picture.isEmpty() && !theme.resolvedThumb().isEmpty())
                picture = QUrl(theme.resolvedThumb());
        }
    }
    return {{QStringLiteral("color"), colour}, {QStringLiteral("picture"), picture}, {QStringLiteral("name"), name}};
}

SettingsPageState::~SettingsPageState() = default;

// Runs the search at once and stores the rows. The query, hasQuery and the results share one
// signal, so it is emitted after the results are rebuilt; emitted earlier, a binding would pair
// the new query with the old rows.
void SettingsPageState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    m_results.clear();
    // Text made of spaces counts as no query: the old rows are already cleared and no search runs.
    // The text itself is kept and passed on untrimmed, so the field shows what was typed.
    if (hasQuery()) {
        for (const auto &result : SettingsSearchService::search(query, &settingsSearchExtraText)) {
            m_results.append(QVariantMap{{QStringLiteral("id"), result.entry->id},
                                         {QStringLiteral("title"), settingsSearchTitle(*result.entry)},
                                         {QStringLiteral("subtitle"), settingsSearchSubtitle(*result.entry)}});
        }
    }
    emit queryChanged();
}

QString SettingsPageState::themeModeName() const
{
    // The theme holder can be absent, in which case the tile names the system mode. System leaves
    // the switch to reach the shared return below it.
    const uikit::ThemeNotifier *theme = uikit::SharedHolders::instance().theme();
    const uikit::ThemeMode mode = theme ? theme->themeMode() : uikit::ThemeMode::System;
    switch (mode) {
    case uikit::ThemeMode::Dark:
        return settingsText("dark");
    case uikit::ThemeMode::Light:
        return settingsText("light");
    case uikit::ThemeMode::System:
        break;
    }
    return settingsText("system");
}

QString SettingsPageState::paletteName() const
{
    // The palette carries a catalogue key instead of a finished name, so the text is looked up on
    // each read.
    return i18n::catalogText(QStringLiteral("settings"), uikit::ThemeColorService::instance().palette().labelKey);
}

QColor SettingsPageState::paletteAccent() const
{
    // fromRgba keeps the alpha byte of the stored value; building a QColor directly from the
    // number would drop it and make the colour opaque.
    return QColor::fromRgba(uikit::ThemeColorService::instance().palette().accent);
}

QUrl SettingsPageState::browserPageView() const { return navigation::BrowserSession::instance().pageView(); }

// Uses the same aiEnabled test as searchIconUrl, so the name and the icon describe the same
// choice. The two branches must be changed together.
QString SettingsPageState::searchSubtitle() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    if (prefs.aiEnabled())
        return i18n::catalogText(QStringLiteral("settings"), QStringLiteral("search_ai_subtitle"),
                                 {{QStringLiteral("provider"), prefs.aiProvider().name}});
    return prefs.searchEngine().name;
}

QString SettingsPageState::searchIconUrl() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    return prefs.aiEnabled() ? prefs.aiProvider().faviconUrl : prefs.searchEngine().faviconUrl;
}

QString SettingsPageState::versionLine() const
{
    return settingsText("app_version") + QStringLiteral("  \u00B7  v") + QString::fromLatin1(SettingsKit::kVersion);
}

QString SettingsPageState::copyrightLine() const
{
    // The year comes from the local date, so around New Year it can differ from the year in UTC.
    return i18n::catalogText(QStringLiteral("settings"), QStringLiteral("copyright"),
                             {{QStringLiteral("year"), QString::number(platform::Clock::instance().now().toLocalTime().date().year())}});
}

// Reads the flag again and announces the rest. The flag is a stored copy and is compared first;
// the appearance and search values are computed on read, so there is no old value to compare and
// their signals go out each time.
void SettingsPageState::loadPrefs()
{
    const bool bottomNav = navigation::NavigationPrefs::instance().bottomNavEnabled();
    if (bottomNav != m_bottomNav) {
        m_bottomNav = bottomNav;
        emit bottomNavChanged();
    }
    // The theme mode is read, not followed: it changes on the appearance page, and the hub reads it
    // again when that page closes.
    emit appearanceChanged();
    emit searchChoiceChanged();
}

// The copy changes before the stores are written, so the switch in the view answers at once. The
// stores are written even if the copy already matches, which brings both to the same value.
// loadPrefs reads the flag back from NavigationPrefs, so that write is the one the hub sees on its
// next showing.
void SettingsPageState::toggleBottomNav(bool value)
{
    if (m_bottomNav != value) {
        m_bottomNav = value;
        emit bottomNavChanged();
    }
    navigation::NavigationPrefs::instance().setBottomNav(value);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::BottomNavEnabled, value);
}

// The task is handed over and not awaited, so this returns before the system has answered.
void SettingsPageState::setDefaultBrowser() { platform::Zone::spawn(neighbours().requestDefaultBrowser()); }

void SettingsPageState::clearBrowsingData()
{
    // The lists are cleared through the library that owns them, before the stored keys below are
    // removed. Removing keys alone would leave the lists in memory.
    neighbours().library.clearHistory();
    neighbours().library.clearBookmarks();
    // The keys older versions kept the lists under.
    auto &store = platform::PrefsStore::instance();
    store.remove(QStringLiteral("browser_history"));
    store.remove(QStringLiteral("browser_bookmarks"));
    SettingsKit::snack(settingsText("browsing_data_cleared"), 2000);
}

// Maps a destination to a page name of this module. Destinations that openDestination treats on
// its own, such as "language" or "help", are absent and give an empty string, as does an unknown
// name. Two destinations may share a page: "video_options" and "autoplay_next" both give
// VideoOptionsSettingsPage. The table is built on the first call and reused.
QString SettingsPageState::pageFor(const QString &destination)
{
    static const QHash<QString, QString> pages{
        {QStringLiteral("appearance"), QStringLiteral("AppearancePage")},
        {QStringLiteral("notifications"), QStringLiteral("NotificationsPage")},
        {QStringLiteral("search_engine"), QStringLiteral("SearchSettingsPage")},
        {QStringLiteral("background_play"), QStringLiteral("ListenInBackgroundPage")},
        {QStringLiteral("video_options"), QStringLiteral("VideoOptionsSettingsPage")},
        {QStringLiteral("autoplay_next"), QStringLiteral("VideoOptionsSettingsPage")},
        {QStringLiteral("display"), QStringLiteral("DisplaySettingsPage")},
        {QStringLiteral("downloads"), QStringLiteral("DownloadsSettingsPage")},
        {QStringLiteral("navigation"), QStringLiteral("NavigationSettingsPage")},
        {QStringLiteral("toolbar"), QStringLiteral("ToolbarSettingsPage")},
        {QStringLiteral("safety"), QStringLiteral("SafetyCenterPage")},
        {QStringLiteral("passwords"), QStringLiteral("PasswordsSettingsPage")},
        {QStringLiteral("backup"), QStringLiteral("BackupDataSettingsPage")},
        {QStringLiteral("links_urls"), QStringLiteral("LinksAndUrlsSettingsPage")},
        {QStringLiteral("site_settings"), QStringLiteral("SiteSettingsPage")},
    };
    return pages.value(destination);
}

void SettingsPageState::openSettingsSearchResult(const QString &entryId)
{
    // An id without an entry is ignored, so a stale row in the view does nothing.
    if (const SettingsSearchEntry *entry = SettingsSearchService::entryById(entryId))
        openDestination(entry->destination());
}

// Tries the special destinations first and the page table last; a name found in neither is
// ignored. For example, "autoplay_next" passes the special cases, becomes VideoOptionsSettingsPage
// and leaves as qrc:/Corvane/Settings/qml/VideoOptionsSettingsPage.qml with no properties. A new
// ordinary page needs a row in pageFor and no branch here.
void SettingsPageState::openDestination(const QString &destination)
{
    if (destination == QLatin1StringView("customise_home")) {
        // Over the program's home background (the bootstrap state holds it before any screen shows).
        emit homeCustomiseSheetRequested();
    } else if (destination == QLatin1StringView("language")) {
        emit pageRequested(platform::AppNavigator::instance().route(platform::Routes::languageSelection), {});
    } else if (destination == QLatin1StringView("extensions")) {
        openExtensionsSettings();
    } else if (destination == QLatin1StringView("ad_block")) {
        // The ad-block page without a current site.
        emit pageRequested(QUrl(QStringLiteral("qrc:/Corvane/Filtering/qml/AdBlockSettingsPage.qml")), {});
    } else if (destination == QLatin1StringView("payment_methods")) {
        openPaymentMethods();
    } else if (destination == QLatin1StringView("help")) {
        openContactSupport();
    } else if (const QString page = pageFor(destination); !page.isEmpty()) {
        // The hub goes in as a plain pointer that gives the page no ownership, so the page must
        // not use it after this state is destroyed.
        QVariantMap properties;
        // These two pages hand their actions back to the hub.
        if (page == QLatin1StringView("NavigationSettingsPage") || page == QLatin1StringView("DownloadsSettingsPage"))
            properties.insert(QStringLiteral("hub"), QVariant::fromValue(this));
        emit pageRequested(settingsPageUrl(page), properties);
    }
}

bool SettingsPageState::opensInBrowser(const QString &address)
{
    // The match is case-sensitive and includes the slashes, so "about:blank", a bare host name and
    // an empty string all give false.
    return address.startsWith(QLatin1StringView("http://")) || address.startsWith(QLatin1StringView("https://"))
           || address.startsWith(QLatin1StringView("file://"));
}

void SettingsPageState::openExtensionsSettings() { platform::Zone::spawn(extensionsFlow()); }

QCoro::Task<> SettingsPageState::extensionsFlow()
{
    // The hub can be closed while the other screen is open. The guarded pointer turns null then,
    // and it has to be tested after the wait before anything of this object is touched, the signal
    // included.
    QPointer<SettingsPageState> self(this);
    const QVariant result = co_await SettingsKit::openScreenTask(QStringLiteral("Extensions"));
    if (!self)
        co_return;
    // A screen closed without a result, or with one that does not convert to text, gives an empty
    // string, which opensInBrowser refuses.
    const QString address = result.toString();
    if (opensInBrowser(address))
        emit browserPageRequested(address);
}

void SettingsPageState::openPaymentMethods() { platform::Zone::spawn(paymentFlow()); }

// Opens the payment screen after the user has passed the authentication prompt. Both neighbours
// are needed, so if either is absent the flow ends before prompting, instead of asking for a check
// that leads nowhere.
QCoro::Task<> SettingsPageState::paymentFlow()
{
    QPointer<SettingsPageState> self(this);
    const SettingsNeighbours &n = SettingsNeighbours::current();
    if (!n.sensitiveCheck || !n.screens)
        co_return;
    const bool passed = co_await n.sensitiveCheck->authenticate(SettingsKit::text("payment_methods", "pm_title"));
    // A refused check ends the flow without a message. So does a hub that was destroyed during the
    // prompt: the screen would otherwise appear after the user had left.
    if (!passed || !self)
        co_return;
    co_await n.screens->open(NeighbourScreens::Screen::PaymentMethods);
}

void SettingsPageState::openNeighbour(const QString &screen) { SettingsKit::openScreen(screen); }

QUrl SettingsPageState::productPageUrl() { return siteUrl(QStringLiteral("/apps/corvane/index.html")); }

QUrl SettingsPageState::privacyPageUrl(const QString &localeCode)
{
    // The code must be exactly "zh" for the Chinese page; any other code, "en" for instance, gets
    // the general one.
    return siteUrl(localeCode == QLatin1StringView("zh") ? QStringLiteral("/zh-cn/privacy/corvane.html")
                                                         : QStringLiteral("/privacy/corvane.html"));
}

QUrl SettingsPageState::termsPageUrl() { return siteUrl(QStringLiteral("/terms/corvane.html")); }

QUrl SettingsPageState::channelUrl(const QString &channel)
{
    static const QHash<QString, QString> urls{
        {QStringLiteral("telegram"), QStringLiteral(CORVANE_TELEGRAM_URL)},
        {QStringLiteral("whatsapp"), QStringLiteral(CORVANE_WHATSAPP_URL)},
        {QStringLiteral("x"), QStringLiteral(CORVANE_X_URL)},
        {QStringLiteral("youtube"), QStringLiteral(CORVANE_YOUTUBE_URL)},
    };
    // An unknown channel looks up as an empty string, and an empty QUrl is not valid, which is how
    // openChannel knows to do nothing.
    return QUrl(urls.value(channel));
}

void SettingsPageState::openWebsite() { emit browserPageRequested(productPageUrl().toString()); }

void SettingsPageState::openPrivacyPolicy()
{
    // The language is read at the moment of the tap, so a change made while the hub is open is
    // respected.
    emit browserPageRequested(privacyPageUrl(uikit::SharedHolders::instance().localeCode()).toString());
}

void SettingsPageState::openTermsOfService() { emit browserPageRequested(termsPageUrl().toString()); }

// Fills the platform and version into the template here, so the support page receives finished
// text. The "help" destination takes this same route.
void SettingsPageState::openContactSupport()
{
    const QString text = i18n::catalogText(QStringLiteral("settings"), QStringLiteral("settings_support_template"),
                                           {{QStringLiteral("platform"), SettingsKit::platformName()},
                                            {QStringLiteral("version"), QString::fromLatin1(SettingsKit::kVersion)}});
    emit pageRequested(settingsPageUrl(QStringLiteral("SupportRequestPage")),
                       {{QStringLiteral("category"), settingsText("settings_support_category")},
                        {QStringLiteral("issueText"), text}});
}

void SettingsPageState::shareApp()
{
    ShareActions *share = SettingsNeighbours::current().share;
    if (!share)
        return;
    // The link goes on its own line after the body, while the title is passed separately and is
    // not part of the shared text.
    const QString text = settingsText("share_text_body") + QLatin1Char('\n') + productPageUrl().toString();
    platform::Zone::spawn(share->shareText(text, settingsText("share_text_title"), {}));
}

void SettingsPageState::rateApp()
{
    // The launcher reports whether the address could be opened; a false answer becomes a message,
    // so the tap does not seem to be ignored.
    if (!uikit::tableOf<platform::DesktopLayers>(*this).launcher.openUrl(productPageUrl()))
        SettingsKit::snack(settingsText("could_not_open_store"));
}

void SettingsPageState::openChannel(const QString &channel)
{
    const QUrl url = channelUrl(channel);
    if (url.isValid())
        uikit::tableOf<platform::DesktopLayers>(*this).launcher.openUrl(url);
}

} // namespace corvane::settingsui
