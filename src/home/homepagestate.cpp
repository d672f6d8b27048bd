/*
 * Turns typed text, saved links and tile taps into the next screen to open, and gives the page its
 * link cards, tiles and photo credit. Submitted text goes from submitSearch to openLink, which
 * picks the quick downloader, the browser or a web search. Saved links are read from the
 * preferences store into m_recent, the list the page shows, and stay there until a later load
 * replaces or clears them. Screens are reached through the table in m_screens, which must be set
 * before a call that uses it, or through signals. The link helpers are static and work from fixed
 * tables of domain fragments, matched anywhere in the lower-cased address.
 */
#include "home/homepagestate.h"

#include "i18n/navigationstrings.h"

#include "home/logging.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "uikit/qmltables.h"
#include "uikit/themepalette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::home {

namespace {

const QString kStoredLinks = QStringLiteral("stored_links");
const QString kWebSearchService = QStringLiteral("home_web_search");

// The links the quick downloader takes, by domain fragment.
const char *const kDownloadableFragments[] = {
    "youtube.com",
    "youtu.be",
    "instagram.com",
    "tiktok.com",
    "vm.tiktok",
    "vt.tiktok",
    "facebook.com",
    "fb.watch",
    "fb.com",
    "x.com",
    "twitter.com",
    "pinterest.",
    "pin.it",
    "reddit.com",
    "redd.it",
    "vimeo.com",
    "dailymotion.com",
    "dai.ly",
    "bilibili.com",
    "b23.tv",
    "douyin.com",
    "twitch.tv",
    "vk.com",
    "vkvideo.ru",
    "rutube.ru",
    "rumble.com",
    "bitchute.com",
    "weibo.com",
    "weibo.cn",
    "streamable.com",
    "imgur.com",
    "soundcloud.com",
    "flickr.com",
    "newgrounds.com",
    "kick.com",
    "gfycat.com",
    "coub.com",
    "odysee.com",
    "tv.naver.com",
    "blog.naver.com",
    "linkedin.com",
    "snapchat.com",
};

// The saved-link cards' sites, tested in this order; glyph 0: the generic link glyph.
struct LinkSite {
    // Written in lower case, since the address is lowered before the search. The arrays behind
    // these lists live as long as kLinkSites itself; a list kept from a temporary elsewhere would
    // dangle.
    std::initializer_list<const char *> fragments;
    QRgb colour;
    char32_t glyph;
};
const LinkSite kLinkSites[] = {
    {{"youtube.com", "youtu.be"}, 0xFFFF0000, 0xF167},
    {{"instagram.com"}, 0xFFE1306C, 0xF16D},
    {{"tiktok.com"}, 0xFF010101, 0xE07B},
    {{"facebook.com", "fb.watch"}, 0xFF1877F2, 0xF09A},
    {{"twitter.com", "x.com"}, 0xFF14171A, 0xE61B},
    {{"pinterest.", "pin.it"}, 0xFFE60023, 0xF0D2},
    {{"threads.net", "threads.com"}, 0xFF101010, 0},
    {{"reddit.com"}, 0xFFFF4500, 0xF1A1},
    {{"vimeo.com"}, 0xFF1AB7EA, 0xF40A},
    {{"twitch.tv"}, 0xFF9146FF, 0xF1E8},
    {{"soundcloud.com"}, 0xFFFF5500, 0xF1BE},
    {{"spotify.com"}, 0xFF1DB954, 0xF1BC},
    {{"telegram", "t.me"}, 0xFF0088CC, 0xF2C6},
    {{"whatsapp"}, 0xFF25D366, 0xF232},
    {{"linkedin.com"}, 0xFF0077B5, 0xF08C},
    {{"github.com"}, 0xFF181717, 0xF09B},
};
constexpr char32_t kLinkGlyph = 0xF0C1;

// Gives the first matching row, or null when no site matches. The pointer leads into the static
// table, so the caller may keep it and must not free it.
const LinkSite *siteOf(const QString &url)
{
    const QString lower = url.toLower();
    for (const LinkSite &site : kLinkSites)
        for (const char *fragment : site.fragments)
            if (lower.contains(QLatin1StringView(fragment)))
                return &site;
    return nullptr;
}

// Called by webSearchUrl before it asks for the service's address, so the default is in place
// without a start-up step.
void registerHosts()
{
    platform::ServiceHosts::instance().setDefault(kWebSearchService, QUrl(QStringLiteral("https://www.google.com")));
}

} // namespace

// The host is worked out here from the address and is not stored, so it can't disagree with the
// url field.
QVariantMap QuickAccessSite::toVariant() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("url"), url}, {QStringLiteral("ogImage"), ogImage}, {QStringLiteral("host"), HomePageState::linkHost(url)}};
}

HomePageState::HomePageState() = default;

HomePageState::HomePageState(HomeScreens screens, platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_screens(std::move(screens))
{
}

HomePageState::~HomePageState() = default;

const HomeScreens &HomePageState::screens() const
{
    // Made with a table, or by an engine that handed one over in classBegin; a view's state made
    // outside an engine has none and is a wiring fault.
    if (!m_screens)
        qFatal("a home page state was used before its engine handed it its screens");
    return *m_screens;
}

// The engine calls this before it sets the element's properties, so bindings and handlers in QML
// already find the screens in place.
void HomePageView::classBegin() { takeScreens(uikit::tableOf<HomeScreens>(*this)); }

platform::PrefsStore &HomePageState::store() const
{
    // A store given to the constructor wins; without one, as in a state made by the QML engine,
    // the shared instance is used.
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

QVariantList HomePageState::recentLinks() const
{
    QVariantList out;
    for (const QuickAccessSite &site : m_recent)
        out.append(site.toVariant());
    return out;
}

const QList<PlatformShortcut> &HomePageState::platforms()
{
    // The order is a contract: the view lists the tiles in this order and tapPlatform takes a
    // position in it, so index 8 is Google and 10 the audio player. Insert or move rows only with
    // that in mind.
    static const QList<PlatformShortcut> list = {
        {QStringLiteral("YouTube"), QStringLiteral("https://youtube.com"), 0xF167, true, {}, 0xFFFF0000, 0xFFFFFFFF, true, PlatformKind::social, {}},
        {QStringLiteral("Instagram"), QStringLiteral("https://instagram.com"), 0xF16D, true, {}, 0xFFE1306C, 0xFF1A1A1A, true, PlatformKind::social, {}},
        {QStringLiteral("TikTok"), QStringLiteral("https://tiktok.com"), 0xE07B, true, {}, 0xFFFFFFFF, 0xFF010101, true, PlatformKind::social, {}},
        {QStringLiteral("Facebook"), QStringLiteral("https://facebook.com"), 0xF09A, true, {}, 0xFFFFFFFF, 0xFF1877F2, true, PlatformKind::social, {}},
        {QStringLiteral("X"), QStringLiteral("https://x.com"), 0xE61B, true, {}, 0xFFFFFFFF, 0xFF000000, true, PlatformKind::social, {}},
        {QStringLiteral("Pinterest"), QStringLiteral("https://pinterest.com"), 0xF0D2, true, {}, 0xFFFFFFFF, 0xFFE60023, true, PlatformKind::social, {}},
        {QStringLiteral("Snapchat"), QStringLiteral("https://snapchat.com"), 0xF2AB, true, {}, 0xFF000000, 0xFFFFFC00, true, PlatformKind::social, {}},
        {QStringLiteral("Threads"), QStringLiteral("https://threads.net"), 0xE618, true, {}, 0xFFFFFFFF, 0xFF000000, true, PlatformKind::social, {}},
        {QStringLiteral("Google"), QStringLiteral("https://google.com"), 0xF1A0, true, {}, 0xFF4285F4, 0xFFFFFFFF, false, PlatformKind::social, {}},
        {QStringLiteral("Reddit"), QStringLiteral("https://reddit.com"), 0xF1A1, true, {}, 0xFFFF4500, 0xFF1A1A1A, true, PlatformKind::social, {}},
        {QStringLiteral("Audio Player"), {}, 0, false, QStringLiteral("music_note"), 0xFFFFFFFF, std::nullopt, false, PlatformKind::audioLibrary, QStringLiteral("audio_player")},
        {QStringLiteral("Video Player"), {}, 0, false, QStringLiteral("play_circle_outline"), 0xFFFFFFFF, 0xFF0A84FF, false, PlatformKind::videoLibrary, QStringLiteral("video_player")},
    };
    return list;
}

QVariantList HomePageState::platformsForView() const
{
    QVariantList out;
    for (const PlatformShortcut &p : platforms()) {
        // The icon is a single code point with no terminator, hence the explicit length of 1. A
        // tile without a colour of its own gives an invalid variant, by which the view can tell it
        // from a coloured one.
        out.append(QVariantMap{
            {QStringLiteral("name"), p.name},
            {QStringLiteral("glyph"), p.brandIcon ? QString::fromUcs4(&p.icon, 1) : QString()},
            {QStringLiteral("iconName"), p.iconName},
            {QStringLiteral("iconColor"), QColor::fromRgba(p.iconColor)},
            {QStringLiteral("tileColor"), p.tileColor ? QVariant(QColor::fromRgba(*p.tileColor)) : QVariant()},
            {QStringLiteral("quickDownload"), p.quickDownload},
            {QStringLiteral("labelKey"), p.labelKey},
        });
    }
    return out;
}

QuickAccessSite HomePageState::siteFromStored(const QVariantMap &entry)
{
    QuickAccessSite site;
    site.url = entry.value(QStringLiteral("url")).toString();
    const QString title = entry.value(QStringLiteral("title")).toString();
    const QUrl parsed(site.url, QUrl::StrictMode);
    if (!title.isEmpty())
        site.name = title;
    else if (parsed.isValid())
        site.name = parsed.host();
    else
        site.name = QStringLiteral("Link");
    site.ogImage = entry.value(QStringLiteral("ogImage")).toString();
    return site;
}

void HomePageState::loadRecentLinks()
{
    const std::optional<QString> text = store().getString(kStoredLinks);
    // No stored value means no saved links, unlike a damaged value, so the shown list is cleared.
    // The signal goes out only if there was something to clear.
    if (!text) {
        if (!m_recent.isEmpty()) {
            m_recent.clear();
            emit recentLinksChanged();
        }
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    // Text that doesn't parse gives a null document, which is no array either, so both cases leave
    // the shown links alone.
    if (!doc.isArray())
        return;
    // Collected apart from m_recent, so that a return from the middle of the loop leaves the old
    // list whole.
    QList<QuickAccessSite> sites;
    for (const QJsonValue &v : doc.array()) {
        // An entry of the wrong kind spoils the whole list: the page keeps what it showed.
        if (!v.isObject())
            return;
        const QuickAccessSite site = siteFromStored(v.toObject().toVariantMap());
        // Entries without an address are dropped before the cut to four, so they don't use up a
        // place: of a, blank, b, c, d the page shows a, b, c and d.
        if (!site.url.isEmpty())
            sites.append(site);
    }
    // Keeps the front of the stored list, so whoever writes it must put the newest first. The
    // signal is sent even when the links are the same as before.
    m_recent = sites.mid(0, kRecentLinks);
    emit recentLinksChanged();
}

bool HomePageState::isDownloadableUrl(const QString &text)
{
    const QString lower = text.toLower();
    bool known = false;
    for (const char *fragment : kDownloadableFragments)
        if (lower.contains(QLatin1StringView(fragment))) {
            known = true;
            break;
        }
    if (!known)
        return false;
    // A site's own home page has nothing to download: it is visited instead.
    const QString trimmed = text.trimmed();
    // Without a scheme QUrl would read "youtu.be/abc" as a bare path with no host, so one is put
    // in front for the test.
    const QUrl url(trimmed.contains(QLatin1StringView("://")) ? trimmed : QStringLiteral("https://") + trimmed,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || trimmed.contains(QLatin1Char(' ')))
        return true;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return !(path.isEmpty() && !url.hasQuery() && !url.hasFragment());
}

QString HomePageState::webSearchUrl(const QString &text)
{
    registerHosts();
    QUrlQuery query;
    // QUrlQuery expects values that are already percent-encoded. Encoding first keeps the text's
    // own separators apart from the query's: "a&b" is sent as "a%26b" and does not start a second
    // item.
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    return platform::ServiceHosts::instance().url(kWebSearchService, QStringLiteral("search"), query).toString(QUrl::FullyEncoded);
}

bool HomePageState::submitSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    openLink(trimmed);
    return true;
}

void HomePageState::openLink(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return;
    if (isDownloadableUrl(trimmed)) {
        screens().quickDownload(trimmed);
        return;
    }
    // An "http" prefix marks an address; "weather today" has none and is searched for.
    emit browserRequested(trimmed.startsWith(QLatin1StringView("http")) ? trimmed : webSearchUrl(trimmed));
}

void HomePageState::tapPlatform(int index)
{
    // The index comes from QML, so a value outside the list, such as -1, is ignored.
    if (index < 0 || index >= platforms().size())
        return;
    const PlatformShortcut &p = platforms().at(index);
    switch (p.kind) {
    case PlatformKind::videoLibrary:
        emit galleryRequested(QStringLiteral("videos"));
        break;
    case PlatformKind::audioLibrary:
        screens().audioLibrary();
        break;
    case PlatformKind::social:
        if (p.quickDownload) {
            screens().quickDownload(p.url);
        } else {
            emit browserRequested(p.url);
        }
        break;
    }
}

void HomePageState::openQuickDownloader()
{
    screens().quickDownload(QString());
}

void HomePageState::openLinkStorage()
{
    screens().linkStorage();
}

QVariantMap HomePageState::creditFor(const BgTheme &theme) const
{
    // The other keys are missing from this answer, so the view must look at "shown" before it
    // reads them.
    if (theme.solidColor || theme.photoCredit.isEmpty())
        return {{QStringLiteral("shown"), false}};
    // The photo's own credit address wins over the one the theme derives.
    const QString link = !theme.photoCreditUrl.isEmpty() ? theme.photoCreditUrl : theme.attributionUrl();
    const QString text = i18n::ThemesStrings::get(QStringLiteral("photo_by")) + QLatin1Char(' ') + theme.photoCredit + QLatin1Char(' ') + i18n::ThemesStrings::get(QStringLiteral("on_unsplash"));
    return {{QStringLiteral("shown"), true}, {QStringLiteral("name"), theme.photoCredit}, {QStringLiteral("link"), link}, {QStringLiteral("text"), text}};
}

QColor HomePageState::linkColor(const QString &url, const QColor &accent)
{
    const LinkSite *site = siteOf(url);
    return site ? QColor::fromRgba(site->colour) : accent;
}

QColor HomePageState::linkDisplayColor(const QString &url, const QColor &accent, bool dark)
{
    const QColor colour = linkColor(url, accent);
    // Near-black site colours would vanish on a dark card, so a light grey replaces them. The
    // accent passes through the same test when no site matched.
    if (dark && uikit::relativeLuminance(colour.rgba()) < 0.04)
        return QColor::fromRgba(0xFFAEAEB2);
    return colour;
}

QVariantMap HomePageState::linkGlyph(const QString &url)
{
    const QString lower = url.toLower();
    // The Threads row has no glyph of its own: the rows after it are tried.
    for (const LinkSite &site : kLinkSites) {
        if (site.glyph == 0)
            continue;
        for (const char *fragment : site.fragments)
            if (lower.contains(QLatin1StringView(fragment)))
                return {{QStringLiteral("text"), QString::fromUcs4(&site.glyph, 1)}, {QStringLiteral("brand"), true}};
    }
    return {{QStringLiteral("text"), QString::fromUcs4(&kLinkGlyph, 1)}, {QStringLiteral("brand"), false}};
}

QString HomePageState::linkHost(const QString &url)
{
    // Text that has no host is returned as it came, so the card still has something to show.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    QString host = parsed.host();
    const qsizetype at = host.indexOf(QLatin1StringView("www."));
    if (at >= 0)
        host.remove(at, 4);
    return host;
}

} // namespace corvane::home
