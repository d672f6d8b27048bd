/*
 * Runs the whole link-reading path of Service against fake sites: a table row gives a link, the
 * answers the hosts serve, the result expected and the requests that must or must not have been
 * made. For most tests runCase does this work: it starts the sites, loads the answers, dispatches
 * the link, then compares result and requests. Two further tests have tables of their own, one for
 * failing answers and one for relative or unusable addresses. They share one member, the captured
 * log lines, which each test stores before it checks anything and cleanup then searches for client
 * ids and signatures.
 */
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"
#include "i18n/applocale.h"

#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/prefsstore.h"
#include "platform/wholeanswer.h"

#include "support/awaittask.h"
#include "support/logcapture.h"
#include "support/sitefake.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::extractors;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using Service = MultiPlatformDownloadService;

// The ffmpeg and ffprobe on PATH, which the services of these tests run.
const platform::FfmpegRunner kFfmpeg;
using Extraction = Service::Extraction;

namespace {

// Made-up client ids: they must reach the sites and never a log line.
const QString kSoundcloudId = u"madeUpSoundcloudClientId0000000"_s;
// Both ids are written to the preferences before each row. Rows compare them with what the sites
// received, and cleanup looks for them in the log.
const QString kTwitchId = u"madeuptwitchclientid0000000000"_s;


// Picks the content type from the ending of a row's answer, for example kick/escaped.html or
// hls/master-one.m3u8. Anything without a listed ending is served as HTML, so a fixture of a new
// kind needs a branch here or the service is told it is a page.
QByteArray contentTypeFor(const QString &name)
{
    if (name.endsWith(u".json"_s))
        return "application/json";
    if (name.endsWith(u".js"_s))
        return "application/javascript";
    if (name.endsWith(u".m3u8"_s))
        return "application/vnd.apple.mpegurl";
    if (name.endsWith(u".mpd"_s))
        return "application/dash+xml";
    return "text/html; charset=utf-8";
}

// Turns "host/path?query" into a route by letting QUrl split it behind an added https scheme. Path
// and query stay fully encoded so that they compare equal to what goes over the wire: the %2F in a
// SoundCloud link must not become a slash. A target without a question mark has an empty query,
// which runCase takes to mean that the query does not matter.
SiteFake::Route routeOf(const QString &target, const QByteArray &method = "GET")
{
    const QUrl url(u"https://"_s + target);
    return SiteFake::Route(url.host(), url.path(QUrl::FullyEncoded).toUtf8(), url.query(QUrl::FullyEncoded).toUtf8(), method);
}

// Each entry: "[*]host/path[?query] ANSWER [METHOD]", where ANSWER is "<site>/<fixture>", a status
// code or "-><location>"; a leading "*" queues the answer (one request) instead of serving it.
void serveAll(SiteFake &sites, const QStringList &entries)
{
    // Entries are loaded in list order, which matters for queued ones: two starred entries for one
    // route answer its first and second request.
    for (const QString &entry : entries) {
        // The blank is the separator, so neither a target nor an answer may contain one; a blank
        // inside a URL has to be written as %20.
        const QStringList parts = entry.split(u' ');
        QString target = parts.at(0);
        const bool queued = target.startsWith(u'*');
        // The star is a mark and not part of the host, so it has to go before the target is made
        // into a route.
        if (queued)
            target.remove(0, 1);
        // Answers are kept per method. A HEAD probe finds an answer only where the row gives one
        // with HEAD at the end, and an entry without a method is for GET.
        const QByteArray method = parts.size() > 2 ? parts.at(2).toLatin1() : QByteArray("GET");
        const QString answer = parts.at(1);
        ScriptedResponse response;
        bool number = false;
        const int code = answer.toInt(&number);
        if (number)
            response = SiteFake::status(code, "");
        else if (answer.contains(u':') && answer.section(u':', 0, 0).toInt(&number) && number)
            response = SiteFake::status(answer.section(u':', 0, 0).toInt(),
                                        sites.fixture(answer.section(u':', 1).section(u'/', 0, 0), answer.section(u'/', 1)));
        else if (answer.startsWith(u"->"_s))
            response = ScriptedResponse::redirect(answer.mid(2).toUtf8());
        else
            response = ScriptedResponse::ok(sites.fixture(answer.section(u'/', 0, 0), answer.section(u'/', 1)),
                                            contentTypeFor(answer));
        // A queued answer is used up by one request and a served one stays, so a row can make the
        // first request fail and let a later one to the same address succeed.
        if (queued)
            sites.enqueue(routeOf(target, method), response);
        else
            sites.serve(routeOf(target, method), response);
    }
}

// Writes formats as "quality qualityNum url" lines. A missing list gives no lines, just like an
// empty one, so a row that expects an empty list accepts both.
QStringList formatLines(const std::optional<QList<ValueMap>> &formats)
{
    QStringList lines;
    for (const MediaFormat &format : formats.value_or(MediaFormats()))
        lines.append(u"%1 %2 %3"_s.arg(format.text(u"quality"_s), format.text(u"qualityNum"_s), format.text(u"url"_s)));
    return lines;
}

} // namespace

// Each test slot has a partner ending in _data that fills its table, and Qt Test calls init and
// cleanup around every row. Most slots only call runCase, so a new site needs a table and a
// one-line slot. The member holding the log lines is the only state that passes from a test to
// cleanup.
class SiteExtractorsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groups_data();
    void groups() { runCase(); }
    void peertubeAndOdysee_data();
    void peertubeAndOdysee() { runCase(); }
    void clipHosts_data();
    void clipHosts() { runCase(); }
    void flickrAndNewgrounds_data();
    void flickrAndNewgrounds() { runCase(); }
    void soundcloud_data();
    void soundcloud() { runCase(); }
    void kickAndNaver_data();
    void kickAndNaver() { runCase(); }
    void weiboAndRedirects_data();
    void weiboAndRedirects() { runCase(); }

    void bitchuteAndRumble_data();
    void bitchuteAndRumble() { runCase(); }
    void rutubeAndVk_data();
    void rutubeAndVk() { runCase(); }
    void twitch_data();
    void twitch() { runCase(); }
    void douyin_data();
    void douyin() { runCase(); }
    void bilibili_data();
    void bilibili() { runCase(); }
    void dailymotion_data();
    void dailymotion() { runCase(); }
    void vimeo_data();
    void vimeo() { runCase(); }
    void reddit_data();
    void reddit() { runCase(); }

    void failuresFallBackToGeneric_data();
    void failuresFallBackToGeneric();

    void pageAddressesResolveAgainstThePage_data();
    void pageAddressesResolveAgainstThePage();

private:
    static void columns();
    void runCase();
    std::unique_ptr<SiteFake> startSites();
    QStringList m_lines;
};

void SiteExtractorsTest::initTestCase()
{
    // Test mode moves Qt's standard paths to places of their own, so files kept there do not mix
    // with the user's real ones. It has to be set before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    // Debug lines of this category are switched on, because Qt drops those of a category that is
    // off. The checks on failure lines and on leaked ids would then have nothing to look at.
    QLoggingCategory::setFilterRules(u"corvane.extractors.debug=true"_s);
}

void SiteExtractorsTest::init()
{
    // Qt forgets this setting at the end of each test function, so it is made anew for each row.
    // From here on any warning, whatever its text, fails the row.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // The store is one object for the whole process. It is emptied first, so nothing from an
    // earlier row is left, and the ids are written after that; the other way round they would be
    // lost.
    platform::PrefsStore::instance().clear();
    platform::PrefsStore::instance().setString(u"extractors.soundcloudClientId"_s, kSoundcloudId);
    platform::PrefsStore::instance().setString(u"extractors.twitchClientId"_s, kTwitchId);
    m_lines.clear();
}

void SiteExtractorsTest::cleanup()
{
    // Takes back the one-second limit that a drip row sets. It is done here and not at the end of
    // that test, because a failed check leaves the test early and the limit would carry over to
    // the rows after it.
    platform::setWholeAnswerMsForTests(0);
    // Looks through the lines of the row that has just run. A test that does not store its lines
    // is not covered by these checks, as init has left the list empty.
    for (const QString &line : std::as_const(m_lines)) {
        QVERIFY2(!line.contains(kSoundcloudId), qPrintable(line));
        QVERIFY2(!line.contains(kTwitchId), qPrintable(line));
        // Signed media addresses carry sig and token in their query, as the Twitch rows show. One
        // of them logged whole would fail here, even if the client ids were left out.
        QVERIFY2(!line.contains(u"sig="_s) && !line.contains(u"token="_s), qPrintable(line));
        QVERIFY2(!line.contains(u"client_id"_s), qPrintable(line));
    }
}

// Starts the fake with its fixture folder and gives ownership to the caller, so each row has
// hosts, queues and a request record of its own. A fake that does not start gives a null pointer,
// which callers must check before they load answers.
std::unique_ptr<SiteFake> SiteExtractorsTest::startSites()
{
    auto sites = std::make_unique<SiteFake>(QStringLiteral(CORVANE_EXTRACTOR_FIXTURES));
    if (!sites->start())
        return nullptr;
    // Adds the hosts on which the fixtures and rows place media files, script bundles and a
    // PeerTube instance. They are added after the start, so the fake has to be running by then.
    for (const char *host : {"ru.example.test", "vkvd.example.test", "douyin-cdn.example.test", "upos.example.test",
                             "dm.example.test", "vod.example.test", "seed123.bitchute.com", "cdn.example.test", "media.example.test", "coub-cdn.example.test", "f.video.example.test",
                             "tube.example.test", "peertube.example.org", "a-v2.sndcdn.com", "naver-vod.example.test"})
        sites->addHost(QString::fromLatin1(host));
    return sites;
}

// Declares the four columns shared by the tables that runCase reads. Rows must give their values
// in this order and with exactly these types: link, answers, expected values, requests.
void SiteExtractorsTest::columns()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("serve");
    QTest::addColumn<QVariantMap>("expect");
    QTest::addColumn<QStringList>("requests");
}

// Runs dispatch on the row's URL against the row's answers. expect: result keys compared as text
// (a null value: the key is missing or null; "formats": "quality qualityNum url" lines, which
// allFormats must repeat; "keys": the result's keys in order; "none": no result at all).
// requests: "host/path[?query] [Header=value]" that must have been asked for, "!host/path" never.
void SiteExtractorsTest::runCase()
{
    QFETCH(QString, url);
    QFETCH(QStringList, serve);
    QFETCH(QVariantMap, expect);
    QFETCH(QStringList, requests);
    const auto sites = startSites();
    QVERIFY(sites);
    // The answers have to be in place before the link is dispatched, since the first request can
    // follow at once.
    serveAll(*sites, serve);
    Service service(kFfmpeg);
    // Capturing starts just before the link is read, and the object lives to the end of the
    // function, so lines written while the service works are caught.
    LogCapture log;
    // "via": the site's operation itself, for links that recognition leaves to the page reader.
    const QString via = expect.take(u"via"_s).toString();
    // "language": the app's language while the link is read.
    const QString language = expect.take(u"language"_s).toString();
    // Only rows that name a language change it. The value was taken out of the map above, like
    // "via", so that the loop below does not look for a result key of that name.
    if (!language.isEmpty())
        i18n::AppLocaleSource::instance().setLocaleTag(language);
    // The language belongs to the whole process. The guard puts English back on every way out,
    // also when a check fails and returns early; otherwise the rows after a French one would get
    // French titles.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    // Waits for the outcome. Links that dispatch would give to the page reader, such as t.cn short
    // links, go straight to the weibo operation when the row says so.
    const Extraction result = awaitTask(via == u"weibo"_s ? service.weibo(url) : service.dispatch(url));
    // Stored before the first check, because a failed check returns from here and cleanup must
    // still have the lines to search.
    m_lines = log.lines();

    // "none" stands for an empty optional and not for a result without keys. The other
    // expectations of such a row would not be looked at, but its requests still are.
    if (expect.contains(u"none"_s)) {
        QCOMPARE(result, Extraction());
    } else {
        QVERIFY(result);
        for (auto it = expect.cbegin(); it != expect.cend(); ++it) {
            const QString key = it.key();
            if (key == u"formats"_s) {
                // The lines are compared in order, so this also checks the sorting.
                QCOMPARE(formatLines(result->maps(key)), it.value().toStringList());
                // The two optionals are compared as they are: the lists must be equal, and if one
                // is missing the other must be missing too.
                QCOMPARE(result->maps(u"allFormats"_s), result->maps(key));
            } else if (key == u"mediaItems"_s) {
                QStringList items;
                // Gallery entries are reduced to type and address, which is enough to check their
                // number, order and kind.
                for (const ValueMap &item : result->maps(key).value_or(QList<ValueMap>()))
                    items.append(item.text(u"type"_s) + u' ' + item.text(u"url"_s));
                QCOMPARE(items, it.value().toStringList());
            } else if (key.contains(u'.')) {
                // A key with a dot reads a nested map: "headers.User-Agent" is the entry
                // User-Agent of headers. Only the first dot splits the key.
                QCOMPARE(result->map(key.section(u'.', 0, 0)).text(key.section(u'.', 1)), it.value().toString());
            } else if (key == u"keys"_s) {
                QCOMPARE(result->keys(), it.value().toStringList());
            } else if (it.value().isNull()) {
                // An empty QVariant in a row means that the key must be absent or null. An
                // expected empty list is not null and is handled above as a list.
                QVERIFY2(!result->has(key), qPrintable(key));
            } else {
                // Everything else is compared as text, which is why rows write true and false as
                // strings.
                QCOMPARE(result->text(key), it.value().toString());
            }
        }
    }
    for (const QString &entry : requests) {
        const bool never = entry.startsWith(u'!');
        // The target ends at the first blank and loses the exclamation mark; a header after it may
        // hold blanks of its own, as user agents do.
        const QString target = entry.section(u' ', 0, 0).mid(never ? 1 : 0);
        const SiteFake::Route route = routeOf(target);
        QList<SiteFake::Received> seen;
        for (const SiteFake::Received &request : sites->requests(route.host, route.path)) {
            // With a query in the row the whole query must match, including the order of its
            // parameters. Without one any request to the path counts. The method is not looked at,
            // so an entry with an exclamation mark also rules out HEAD probes.
            if (route.query.isEmpty() || request.query == route.query)
                seen.append(request);
        }
        // Nothing more can be checked for a request that must not exist, and going on would fail
        // the check that it was made.
        if (never) {
            QVERIFY2(seen.isEmpty(), qPrintable(entry));
            continue;
        }
        QVERIFY2(!seen.isEmpty(), qPrintable(entry + u" was not asked for"_s));
        const QString header = entry.section(u' ', 1);
        // BODY names a fixture that the first request's body must equal byte for byte. The fixture
        // is trimmed, as a text file usually ends in a line break that the service does not send.
        if (header.startsWith(u"BODY="_s))
            QCOMPARE(seen.first().raw.body, sites->fixture(header.mid(5).section(u'/', 0, 0), header.mid(5).section(u'/', 1)).trimmed());
        else if (!header.isEmpty()) {
            // Any of the requests (a link resolved first is asked for without the page's headers).
            const QByteArray name = header.section(u'=', 0, 0).toUtf8();
            // The name ends at the first equals sign and the rest is the value, so
            // "Cookie=ttwid=1; odin_tt=;" asks for a Cookie header with "ttwid=1; odin_tt=;". An
            // entry that ends in the equals sign, such as "Referer=", wants the header to be empty
            // or not sent.
            const QString wanted = header.section(u'=', 1);
            const bool carried = std::any_of(seen.begin(), seen.end(), [&](const SiteFake::Received &request) {
                return QString::fromUtf8(request.header(name)) == wanted;
            });
            // At this point no request had the value, so the comparison is bound to fail. It is
            // made for its message, which shows what the last request sent beside what was wanted.
            if (!carried)
                QCOMPARE(QString::fromUtf8(seen.last().header(name)), wanted);
        }
    }
}

// Sites read by a shared reader for their group. The platform in the result is the group, tube or
// news, and not the name of the site.
void SiteExtractorsTest::groups_data()
{
    columns();
    const QString desktop = Service::desktopUserAgent();
    // The status does not end the reading: a 404 page that holds a player still gives its video.
    // The one format is listed here, while a single variant from an HLS master leaves the list
    // empty.
    QTest::addRow("tube page answering 404 with a player")
        << u"https://www.pornhub.com/view_video.php?viewkey=1"_s
        << QStringList{u"www.pornhub.com/view_video.php 404:tube/player-404.html"_s}
        << QVariantMap{{u"platform"_s, u"tube"_s},
                       {u"url"_s, u"https://cdn.example.test/v/clip_720.mp4"_s},
                       {u"title"_s, u"Not found - but here is the clip"_s},
                       {u"thumbnail"_s, u"https://cdn.example.test/img/clip.jpg"_s},
                       {u"formats"_s, QStringList{u"720p 720 https://cdn.example.test/v/clip_720.mp4"_s}}}
        << QStringList{u"www.pornhub.com/view_video.php User-Agent="_s + desktop,
                       u"www.pornhub.com/view_video.php Referer=https://www.pornhub.com"_s};
    // A DASH manifest is handed on as the address itself and not split into formats, so the list
    // is empty while the file name still ends in .mp4. News pages are asked for without a Referer.
    QTest::addRow("news page with a DASH manifest only")
        << u"https://www.cnn.com/video/1"_s << QStringList{u"www.cnn.com/video/1 news/dash-only.html"_s}
        << QVariantMap{{u"platform"_s, u"news"_s},
                       {u"url"_s, u"https://cdn.example.test/dash/bulletin/manifest.mpd"_s},
                       {u"filename"_s, u"Evening bulletin.mp4"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"www.cnn.com/video/1 Referer="_s};
    // The playlist on the page is a master with one variant. The result points at the variant
    // instead of the master, and as there is nothing to choose from, the list is empty. The
    // playlist is asked for with the page's address as Referer.
    QTest::addRow("broadcaster page without titles, one HLS variant")
        << u"https://www.bbc.co.uk/news/av/1"_s
        << QStringList{u"www.bbc.co.uk/news/av/1 news/untitled.html"_s, u"cdn.example.test/hls/one.m3u8 hls/master-one.m3u8"_s}
        << QVariantMap{{u"platform"_s, u"news"_s},
                       {u"url"_s, u"https://cdn.example.test/hls/only720.m3u8"_s},
                       {u"title"_s, u"Video"_s},
                       {u"filename"_s, u"Video.mp4"_s},
                       {u"thumbnail"_s, QVariant()},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"cdn.example.test/hls/one.m3u8 Referer=https://www.bbc.co.uk/news/av/1"_s};
    // The same page as above, read in French. The fallback title follows the app's language and
    // the file name follows the title.
    QTest::addRow("broadcaster page without titles, in French")
        << u"https://www.bbc.co.uk/news/av/1"_s
        << QStringList{u"www.bbc.co.uk/news/av/1 news/untitled.html"_s, u"cdn.example.test/hls/one.m3u8 hls/master-one.m3u8"_s}
        << QVariantMap{{u"language"_s, u"fr"_s}, {u"title"_s, u"Vidéo"_s}, {u"filename"_s, u"Vidéo.mp4"_s}} << QStringList{};
    // The site's reader finds nothing and the dispatcher then reads the page itself. It finds no
    // media either, so the caller gets no result at all.
    QTest::addRow("news page without media is left to the page reader")
        << u"https://www.cnn.com/opinion/1"_s << QStringList{u"www.cnn.com/opinion/1 news/nothing.html"_s}
        << QVariantMap{{u"none"_s, true}} << QStringList{};
}

void SiteExtractorsTest::peertubeAndOdysee_data()
{
    columns();
    // Short and long link name the same video, so both rows expect this one result. The heights
    // come sorted, and the first of them is also the address of the result.
    const QVariantMap talk{{u"platform"_s, u"peertube"_s},
                           {u"url"_s, u"https://media.example.test/pt/talk-1080.mp4"_s},
                           {u"title"_s, u"Federated talk 2024"_s},
                           {u"thumbnail"_s, QVariant()},
                           {u"formats"_s, QStringList{u"1080p 1080 https://media.example.test/pt/talk-1080.mp4"_s,
                                                      u"720p 720 https://media.example.test/pt/talk-720.mp4"_s,
                                                      u"480p 480 https://media.example.test/pt/talk-480.mp4"_s}}};
    const QStringList api{u"peertube.example.org/api/v1/videos/9c9de5e8-0a1e peertube/video.json"_s};
    QTest::addRow("PeerTube short form") << u"https://peertube.example.org/w/9c9de5e8-0a1e"_s << api << talk
                                         << QStringList{u"peertube.example.org/api/v1/videos/9c9de5e8-0a1e"_s};
    // The query of the link, here a start time, does not belong to the video's id and must not
    // reach the API.
    QTest::addRow("PeerTube long form") << u"https://peertube.example.org/videos/watch/9c9de5e8-0a1e?start=3"_s << api << talk
                                        << QStringList{u"peertube.example.org/api/v1/videos/9c9de5e8-0a1e"_s};
    // A file that does not give its resolution is still usable as the address, but cannot be
    // offered as a choice of quality. The title falls back as well.
    QTest::addRow("PeerTube file without resolution")
        << u"https://peertube.example.org/w/raw1"_s << QStringList{u"peertube.example.org/api/v1/videos/raw1 peertube/unsized.json"_s}
        << QVariantMap{{u"url"_s, u"https://media.example.test/pt/raw.mp4"_s}, {u"title"_s, u"PeerTube Video"_s}, {u"formats"_s, QStringList{}}}
        << QStringList{};
    // An empty card counts as found, so the places after it are not tried and the Odysee reader
    // ends without a result. The answer comes from the page reader, which is why the platform is
    // generic.
    QTest::addRow("Odysee empty og:video ends the search")
        << u"https://odysee.com/@a:1/b:2"_s << QStringList{u"odysee.com/@a:1/b:2 odysee/empty-og-video.html"_s}
        << QVariantMap{{u"platform"_s, u"generic"_s}} << QStringList{u"odysee.com/@a:1/b:2 Referer=https://odysee.com/"_s};
    // Linked data may be an array and not a single object. The dollar sign in the address has to
    // come through unchanged.
    QTest::addRow("Odysee linked data array read through its first object")
        << u"https://odysee.com/@bees:1/work:2"_s << QStringList{u"odysee.com/@bees:1/work:2 odysee/ld-array.html"_s}
        << QVariantMap{{u"platform"_s, u"odysee"_s},
                       {u"url"_s, u"https://player.odycdn.com/api/v4/streams/free/bees/abc$1/bees.mp4"_s},
                       {u"title"_s, u"Bees at work"_s},
                       {u"thumbnail"_s, u"https://thumbs.odycdn.com/bees.jpg"_s}}
        << QStringList{};
}

void SiteExtractorsTest::clipHosts_data()
{
    columns();
    // The template in the thumbnail address holds more than one place to fill; both the folder and
    // the file name must carry the size, here med.
    QTest::addRow("Coub from the html5 file, template filled twice")
        << u"https://coub.com/view/2pc24rpb"_s << QStringList{u"coub.com/api/v2/coubs/2pc24rpb coub/item.json"_s}
        << QVariantMap{{u"platform"_s, u"coub"_s},
                       {u"url"_s, u"https://coub-cdn.example.test/high.mp4"_s},
                       {u"title"_s, u"Loop cats"_s},
                       {u"thumbnail"_s, u"https://coub-cdn.example.test/med/pic_med.jpg"_s}}
        << QStringList{};
    // The token has to be fetched before the clip, since the clip's request carries it. The id is
    // lower-cased for the API and in the file name: ShyBlueFox becomes shybluefox. A single
    // rendition is the address itself and leaves the list empty.
    QTest::addRow("RedGIFs sd only at 720, token sent, id lower-cased")
        << u"https://www.redgifs.com/watch/ShyBlueFox"_s
        << QStringList{u"api.redgifs.com/v2/auth/temporary redgifs/token.json"_s, u"api.redgifs.com/v2/gifs/shybluefox redgifs/sd-720.json"_s}
        << QVariantMap{{u"platform"_s, u"redgifs"_s},
                       {u"url"_s, u"https://media.example.test/rg/sd.mp4"_s},
                       {u"title"_s, u"RedGifs Video"_s},
                       {u"filename"_s, u"shybluefox.mp4"_s},
                       {u"thumbnail"_s, u"https://media.example.test/rg/t.jpg"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"api.redgifs.com/v2/gifs/shybluefox Authorization=Bearer tmp.tok:en,1"_s};
    // A refused token does not end the reading: the clip is asked for without an Authorization
    // header. The smaller file is listed at 540 beside a hd file of 1080.
    QTest::addRow("RedGIFs hd and sd at 1080, token refused")
        << u"https://www.redgifs.com/ifr/waves"_s
        << QStringList{u"api.redgifs.com/v2/auth/temporary 503"_s, u"api.redgifs.com/v2/gifs/waves redgifs/hd-sd.json"_s}
        << QVariantMap{{u"url"_s, u"https://media.example.test/rg/hd.mp4"_s},
                       {u"thumbnail"_s, u"https://media.example.test/rg/p.jpg"_s},
                       {u"formats"_s, QStringList{u"1080p 1080 https://media.example.test/rg/hd.mp4"_s,
                                                  u"SD 540 https://media.example.test/rg/sd.mp4"_s}}}
        << QStringList{u"api.redgifs.com/v2/gifs/waves Authorization="_s};
    // Without a height the two files get fixed numbers, 1080 and 480, so that they still sort with
    // the better one first. With no picture in the answer the thumbnail is left out.
    QTest::addRow("RedGIFs hd and sd without a height")
        << u"https://www.redgifs.com/i/calm"_s << QStringList{u"api.redgifs.com/v2/gifs/calm redgifs/hd-sd-nosize.json"_s}
        << QVariantMap{{u"formats"_s, QStringList{u"HD 1080 https://media.example.test/rg/hd.mp4"_s, u"SD 480 https://media.example.test/rg/sd.mp4"_s}},
                       {u"thumbnail"_s, QVariant()}}
        << QStringList{};
    // The address of the file gets https in front, as a request needs a scheme. The thumbnail is
    // passed on as the API wrote it.
    QTest::addRow("Streamable one file, protocol-relative")
        << u"https://streamable.com/x1y2z3"_s << QStringList{u"api.streamable.com/videos/x1y2z3 streamable/item.json"_s}
        << QVariantMap{{u"platform"_s, u"streamable"_s},
                       {u"url"_s, u"https://cdn-cf-east.streamable.com/video/mp4/x.mp4"_s},
                       {u"title"_s, u"Goal!"_s},
                       {u"thumbnail"_s, u"//cdn-cf-east.streamable.com/image/x.jpg"_s},
                       {u"formats"_s, QStringList{u"480p 480 https://cdn-cf-east.streamable.com/video/mp4/x.mp4"_s}}}
        << QStringList{};
    // The animated image is swapped for the mp4 of the same name, and the original stays as the
    // thumbnail. The mp4 is not asked for to see whether it exists.
    QTest::addRow("Imgur gif image becomes an mp4 video")
        << u"https://imgur.com/Abc12"_s << QStringList{u"imgur.com/Abc12 imgur/gif-image.html"_s}
        << QVariantMap{{u"platform"_s, u"imgur"_s},
                       {u"url"_s, u"https://i.imgur.com/Abc12.mp4"_s},
                       {u"filename"_s, u"Dancing.mp4"_s},
                       {u"thumbnail"_s, u"https://i.imgur.com/Abc12.gif"_s},
                       {u"type"_s, u"video"_s}}
        << QStringList{u"imgur.com/Abc12 Referer=https://imgur.com/"_s, u"!i.imgur.com/Abc12.mp4"_s};
    // The query stays on the address, but the extension is read without it: "Pic9.jpeg?fb" gives
    // jpeg.
    QTest::addRow("Imgur jpeg keeps its extension")
        << u"https://imgur.com/Pic9"_s << QStringList{u"imgur.com/Pic9 imgur/jpeg-image.html"_s}
        << QVariantMap{{u"url"_s, u"https://i.imgur.com/Pic9.jpeg?fb"_s}, {u"filename"_s, u"Imgur Image.jpeg"_s}, {u"type"_s, u"image"_s}}
        << QStringList{};
    // The page names no media, so a HEAD request checks whether an mp4 under the item's id exists.
    // The id is Vid7 without the link's query. The file name is made from the id, and a thumbnail
    // key is not set at all.
    QTest::addRow("Imgur single item found by the HEAD probe")
        << u"https://imgur.com/Vid7?x=1"_s
        << QStringList{u"imgur.com/Vid7 imgur/no-media.html"_s, u"i.imgur.com/Vid7.mp4 200 HEAD"_s}
        << QVariantMap{{u"keys"_s, QStringList{u"url"_s, u"title"_s, u"filename"_s, u"platform"_s, u"type"_s}},
                       {u"url"_s, u"https://i.imgur.com/Vid7.mp4"_s},
                       {u"filename"_s, u"imgur_Vid7.mp4"_s}}
        << QStringList{};
    // A gallery link is read through its album address. Several items cannot be found under one
    // id, so the probe used for single items is not made, and the dispatcher reads the gallery
    // page itself.
    QTest::addRow("Imgur gallery reads the album page and never probes")
        << u"https://imgur.com/gallery/Gal5"_s
        << QStringList{u"imgur.com/a/Gal5 imgur/no-media.html"_s, u"imgur.com/gallery/Gal5 failures/generic-page.html"_s}
        << QVariantMap{{u"platform"_s, u"generic"_s}} << QStringList{u"imgur.com/a/Gal5"_s, u"!i.imgur.com/Gal5.mp4"_s};
}

void SiteExtractorsTest::flickrAndNewgrounds_data()
{
    columns();
    // Without heights there is nothing to sort by; the last source named becomes the first
    // offered, and so the address of the result. The relative one is completed with the host of
    // the page.
    QTest::addRow("Flickr sources without heights, in reverse, a relative one resolved")
        << u"https://www.flickr.com/photos/someone/5"_s << QStringList{u"www.flickr.com/photos/someone/5 flickr/unsized-video.html"_s}
        << QVariantMap{{u"platform"_s, u"flickr"_s},
                       {u"url"_s, u"https://live.staticflickr.com/video/last.mp4"_s},
                       {u"title"_s, u"River timelapse"_s},
                       {u"formats"_s, QStringList{u"Original 0 https://live.staticflickr.com/video/last.mp4"_s,
                                                  u"Original 0 https://www.flickr.com/relative/middle.mp4"_s,
                                                  u"Original 0 https://live.staticflickr.com/video/first.mp4"_s}}}
        << QStringList{u"www.flickr.com/photos/someone/5 Referer=https://www.flickr.com/"_s};
    // With no video sources the picture from the card is taken, and type and extension change to
    // those of an image.
    QTest::addRow("Flickr photo from og:image")
        << u"https://www.flickr.com/photos/someone/6"_s << QStringList{u"www.flickr.com/photos/someone/6 flickr/photo.html"_s}
        << QVariantMap{{u"url"_s, u"https://live.staticflickr.com/photo_b.jpg"_s}, {u"filename"_s, u"Flickr Image.jpg"_s}, {u"type"_s, u"image"_s}}
        << QStringList{};
    // Keys of the map count as heights only within a plausible range. 2160 and 720 pass, 100 and
    // 9999 are left out, and the rest is sorted from the highest down.
    QTest::addRow("Newgrounds quality map keeps 2160, drops 100 and 9999")
        << u"https://www.newgrounds.com/portal/view/1"_s << QStringList{u"www.newgrounds.com/portal/view/1 newgrounds/quality-map.html"_s}
        << QVariantMap{{u"platform"_s, u"newgrounds"_s},
                       {u"title"_s, u"Space Cat"_s},
                       {u"thumbnail"_s, u"https://picon.ngfiles.com/cat.png"_s},
                       {u"formats"_s, QStringList{u"2160p 2160 https://uploads.ungrounded.net/cat.2160p.mp4"_s,
                                                  u"720p 720 https://uploads.ungrounded.net/cat.720p.mp4"_s}}}
        << QStringList{u"www.newgrounds.com/portal/view/1 Referer=https://www.newgrounds.com/"_s};
    // A plain list of sources has no heights, so only its last entry is used and no choice is
    // offered.
    QTest::addRow("Newgrounds sources list gives its last source")
        << u"https://www.newgrounds.com/portal/view/3"_s << QStringList{u"www.newgrounds.com/portal/view/3 newgrounds/sources.html"_s}
        << QVariantMap{{u"url"_s, u"https://uploads.example.test/b.mp4"_s}, {u"title"_s, u"Movie"_s}, {u"formats"_s, QStringList{}}}
        << QStringList{};
    // A sound file keeps its query, takes the extension from the path and is marked as audio, so
    // callers do not treat it as a video.
    QTest::addRow("Newgrounds audio")
        << u"https://www.newgrounds.com/audio/listen/2"_s << QStringList{u"www.newgrounds.com/audio/listen/2 newgrounds/audio.html"_s}
        << QVariantMap{{u"url"_s, u"https://audio.ngfiles.com/loop.mp3?f1"_s},
                       {u"filename"_s, u"Chiptune Loop.mp3"_s},
                       {u"type"_s, u"audio"_s},
                       {u"thumbnail"_s, QVariant()}}
        << QStringList{};
}

void SiteExtractorsTest::soundcloud_data()
{
    columns();
    // The link as it appears inside the url parameter of the API: percent-encoded, slashes and
    // colon included. Requests are compared in their encoded form, so it is written that way here.
    const QString page = u"https%3A%2F%2Fsoundcloud.com%2Fartist%2Fnight-drive"_s;
    // A page naming forty bundles (each twice): the last sixteen are asked for, last first, and
    // none before them.
    QStringList bundles{u"soundcloud.com/artist/night-drive soundcloud/many-bundles.html"_s,
                        u"api-v2.soundcloud.com/resolve soundcloud/track.json"_s,
                        u"api-v2.soundcloud.com/media/soundcloud:tracks:1/prog-mp3/stream/progressive soundcloud/stream.json"_s};
    // Every bundle answers 404, so none gives an id and the search goes on to its limit. Bundles
    // 39 down to 24 are sixteen, which is why 24 must have been asked for and 23 must not.
    for (int i = 0; i < 40; ++i)
        bundles << u"a-v2.sndcdn.com/assets/%1-b.js 404"_s.arg(i);
    QTest::addRow("a page of forty bundles: the last sixteen tried")
        << u"https://soundcloud.com/artist/night-drive"_s << bundles
        << QVariantMap{{u"url"_s, u"https://cf-media.sndcdn.com/night.mp3?Policy=secret"_s}}
        << QStringList{u"a-v2.sndcdn.com/assets/39-b.js"_s, u"a-v2.sndcdn.com/assets/24-b.js"_s, u"!a-v2.sndcdn.com/assets/23-b.js"_s,
                       u"!a-v2.sndcdn.com/assets/0-b.js"_s,
                       u"api-v2.soundcloud.com/resolve?url="_s + page + u"&client_id="_s + kSoundcloudId};
    // The query and fragment of the link are cut off before it is sent to oEmbed and to resolve.
    // Neither bundle gives a client id, one being missing and the other empty, so the id from the
    // settings is used, both to resolve the track and to get its stream address. The picture and
    // the artist come from the oEmbed answer.
    QTest::addRow("no id anywhere: the setting's id, the metadata title, progressive")
        << u"https://soundcloud.com/artist/night-drive?in=x#t=1"_s
        << QStringList{u"soundcloud.com/oembed soundcloud/oembed.json"_s,
                       u"soundcloud.com/artist/night-drive soundcloud/page.html"_s,
                       u"a-v2.sndcdn.com/assets/0-abc.js 404"_s,
                       u"a-v2.sndcdn.com/assets/49-def.js soundcloud/bundle-empty.js"_s,
                       u"api-v2.soundcloud.com/resolve soundcloud/track.json"_s,
                       u"api-v2.soundcloud.com/media/soundcloud:tracks:1/prog-mp3/stream/progressive soundcloud/stream.json"_s}
        << QVariantMap{{u"keys"_s, QStringList{u"url"_s, u"title"_s, u"filename"_s, u"platform"_s, u"thumbnail"_s, u"artist"_s,
                                               u"type"_s, u"extension"_s}},
                       {u"url"_s, u"https://cf-media.sndcdn.com/night.mp3?Policy=secret"_s},
                       {u"title"_s, u"Night Drive"_s},
                       {u"filename"_s, u"Night Drive.mp3"_s},
                       {u"thumbnail"_s, u"https://i1.sndcdn.com/oembed.jpg"_s},
                       {u"artist"_s, u"Oembed Artist"_s},
                       {u"extension"_s, u"mp3"_s}}
        << QStringList{u"soundcloud.com/oembed?format=json&url="_s + page,
                       u"api-v2.soundcloud.com/resolve?url="_s + page + u"&client_id="_s + kSoundcloudId,
                       u"api-v2.soundcloud.com/media/soundcloud:tracks:1/prog-mp3/stream/progressive?client_id="_s + kSoundcloudId,
                       u"a-v2.sndcdn.com/assets/0-abc.js"_s};
    // The track offers neither progressive nor HLS, so the first stream listed is taken and named
    // .mp3. An artist that is not known is left out and not filled with a placeholder.
    QTest::addRow("no title anywhere, other protocols only: the first, as mp3")
        << u"https://soundcloud.com/artist/untitled"_s
        << QStringList{u"soundcloud.com/artist/untitled soundcloud/plain-page.html"_s,
                       u"api-v2.soundcloud.com/resolve soundcloud/other-protocols.json"_s,
                       u"api-v2.soundcloud.com/media/t/first/stream/opus soundcloud/stream.json"_s}
        << QVariantMap{{u"title"_s, u"SoundCloud Track"_s}, {u"filename"_s, u"SoundCloud Track.mp3"_s}, {u"artist"_s, QVariant()}}
        << QStringList{u"api-v2.soundcloud.com/media/t/first/stream/opus"_s};
    // Repeats the row above in German, where the fallback title changes and the file name with it.
    QTest::addRow("no title anywhere, in German")
        << u"https://soundcloud.com/artist/untitled"_s
        << QStringList{u"soundcloud.com/artist/untitled soundcloud/plain-page.html"_s,
                       u"api-v2.soundcloud.com/resolve soundcloud/other-protocols.json"_s,
                       u"api-v2.soundcloud.com/media/t/first/stream/opus soundcloud/stream.json"_s}
        << QVariantMap{{u"language"_s, u"de"_s}, {u"title"_s, u"SoundCloud-Titel"_s}, {u"filename"_s, u"SoundCloud-Titel.mp3"_s}}
        << QStringList{};
    // When resolve refuses the id, the track data embedded in the page is used instead. It has HLS
    // only, and the extension becomes m4a instead of the mp3 used for a progressive stream.
    QTest::addRow("resolve refused: the page's hydration data, HLS only")
        << u"https://soundcloud.com/artist/night-drive"_s
        << QStringList{u"soundcloud.com/artist/night-drive soundcloud/page.html"_s,
                       u"a-v2.sndcdn.com/assets/49-def.js soundcloud/bundle-empty.js"_s,
                       u"api-v2.soundcloud.com/resolve 401"_s,
                       u"api-v2.soundcloud.com/media/soundcloud:tracks:1/hls-one/stream/hls soundcloud/stream.json"_s}
        << QVariantMap{{u"title"_s, u"From the page"_s}, {u"filename"_s, u"From the page.m4a"_s}, {u"artist"_s, u"Page Artist"_s}, {u"thumbnail"_s, QVariant()}}
        << QStringList{u"soundcloud.com/artist/night-drive Referer=https://soundcloud.com/"_s};
}

void SiteExtractorsTest::kickAndNaver_data()
{
    columns();
    // The address stands in a script with its slashes escaped and is unescaped before use. A
    // playlist that is handed on as such gets the extension m3u8 and the type video/m3u8, which
    // tells callers that it is not a plain file.
    QTest::addRow("Kick playback URL with escaped slashes")
        << u"https://kick.com/streamer/clips/clip_1"_s << QStringList{u"kick.com/streamer/clips/clip_1 kick/escaped.html"_s}
        << QVariantMap{{u"platform"_s, u"kick"_s},
                       {u"url"_s, u"https://cdn.example.test/clips/c1/playlist.m3u8"_s},
                       {u"filename"_s, u"Big play.m3u8"_s},
                       {u"type"_s, u"video/m3u8"_s}}
        << QStringList{u"kick.com/streamer/clips/clip_1 Referer=https://kick.com/"_s};
    // For a plain mp4 no type is set; callers see one only where the result is something else,
    // such as a playlist.
    QTest::addRow("Naver MP4 without a stream")
        << u"https://tv.naver.com/v/1"_s << QStringList{u"tv.naver.com/v/1 naver/mp4.html"_s}
        << QVariantMap{{u"platform"_s, u"naver"_s},
                       {u"url"_s, u"https://naver-vod.example.test/v/clip.mp4?key=1"_s},
                       {u"filename"_s, u"Naver Video.mp4"_s},
                       {u"type"_s, QVariant()},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"tv.naver.com/v/1 Referer=https://tv.naver.com/"_s};
    // A page that names nothing is called after the site, the word for what it holds in the app's
    // language; the site's name stays as it is.
    QTest::addRow("Naver MP4 without a title, in German")
        << u"https://tv.naver.com/v/1"_s << QStringList{u"tv.naver.com/v/1 naver/mp4.html"_s}
        << QVariantMap{{u"language"_s, u"de"_s}, {u"title"_s, u"Naver-Video"_s}, {u"filename"_s, u"Naver-Video.mp4"_s}}
        << QStringList{};
    // The word stands before the site's name here, while German joins the two with a hyphen. The
    // place of the name belongs to the translation, so the title cannot be put together from
    // parts.
    QTest::addRow("Naver MP4 without a title, in Arabic")
        << u"https://tv.naver.com/v/1"_s << QStringList{u"tv.naver.com/v/1 naver/mp4.html"_s}
        << QVariantMap{{u"language"_s, u"ar"_s}, {u"title"_s, u"فيديو Naver"_s}, {u"filename"_s, u"فيديو Naver.mp4"_s}}
        << QStringList{};
    // With several variants the address of the result moves from the master to the best one, and
    // all three are listed. The master is asked for with the site's own Referer.
    QTest::addRow("Naver HLS master with three variants")
        << u"https://tv.naver.com/v/2"_s
        << QStringList{u"tv.naver.com/v/2 naver/hls.html"_s, u"cdn.example.test/hls/master.m3u8 hls/master-three.m3u8"_s}
        << QVariantMap{{u"url"_s, u"https://cdn.example.test/hls/v1080.m3u8"_s},
                       {u"formats"_s, QStringList{u"1080p 1080 https://cdn.example.test/hls/v1080.m3u8"_s,
                                                  u"720p 720 https://cdn.example.test/hls/v720.m3u8"_s,
                                                  u"360p 360 https://cdn.example.test/hls/v360.m3u8"_s}}}
        << QStringList{u"cdn.example.test/hls/master.m3u8 Referer=https://tv.naver.com/"_s};
}

void SiteExtractorsTest::weiboAndRedirects_data()
{
    columns();
    // The mobile answer gives all that is needed, so the post's own page must not be asked for.
    // The entry without a known height is labelled Original with 0 and comes last, although its
    // file is called hd.
    QTest::addRow("mobile JSON: 1080P label, duplicates once, sorted")
        << u"https://weibo.com/1234567890/5012345678901234"_s
        << QStringList{u"m.weibo.cn/statuses/show?id=1234567890 weibo/mobile.json"_s}
        << QVariantMap{{u"platform"_s, u"weibo"_s},
                       {u"url"_s, u"https://f.video.example.test/1080.mp4"_s},
                       {u"title"_s, u"Street food"_s},
                       {u"thumbnail"_s, u"https://wx.example.test/pic.jpg"_s},
                       {u"formats"_s, QStringList{u"1080p 1080 https://f.video.example.test/1080.mp4"_s,
                                                  u"720p 720 https://f.video.example.test/720.mp4"_s,
                                                  u"360p 360 https://f.video.example.test/ld.mp4"_s,
                                                  u"Original 0 https://f.video.example.test/hd.mp4"_s}}}
        << QStringList{u"m.weibo.cn/statuses/show?id=1234567890 Referer=https://m.weibo.cn/"_s,
                       u"!weibo.com/1234567890/5012345678901234"_s};
    // Without the detailed list the two stream keys are used with fixed heights, 720 for hd and
    // 360 for sd.
    QTest::addRow("mobile answer with the two stream keys only")
        << u"https://m.weibo.cn/detail/4987654321"_s << QStringList{u"m.weibo.cn/statuses/show?id=4987654321 weibo/streams-only.json"_s}
        << QVariantMap{{u"title"_s, u"Weibo Video"_s},
                       {u"formats"_s, QStringList{u"720p 720 https://f.video.example.test/hd.mp4"_s, u"360p 360 https://f.video.example.test/sd.mp4"_s}}}
        << QStringList{};
    // The two queued errors use up the attempts to resolve the link, and the answer served after
    // them is the page itself. With no post id to be had from the link, the mobile API must not be
    // asked.
    QTest::addRow("short link that cannot be resolved is used as given")
        << u"https://t.cn/A6xYz"_s
        << QStringList{u"*t.cn/A6xYz 500"_s, u"*t.cn/A6xYz 500"_s, u"t.cn/A6xYz weibo/post-page.html"_s}
        << QVariantMap{{u"via"_s, u"weibo"_s},
                       {u"platform"_s, u"weibo"_s},
                       {u"url"_s, u"https://f.video.example.test/h.mp4"_s},
                       {u"title"_s, u"Weibo clip"_s},
                       {u"thumbnail"_s, QVariant()},
                       {u"formats"_s, QStringList{u"720p 720 https://f.video.example.test/h.mp4"_s,
                                                  u"360p 360 https://f.video.example.test/s.mp4"_s}}}
        << QStringList{u"t.cn/A6xYz Cookie=XSRF-TOKEN=; WBStorage="_s, u"!m.weibo.cn/statuses/show"_s};
    // The redirect leads to a post, whose id is then tried on the mobile API. As that answers 404,
    // the post's page is read at the resolved address and not at the short one.
    QTest::addRow("short link resolved, then the mobile answer refused")
        << u"https://t.cn/B7"_s
        << QStringList{u"t.cn/B7 ->https://weibo.com/1234567890/99"_s, u"m.weibo.cn/statuses/show 404"_s,
                       u"weibo.com/1234567890/99 weibo/post-page.html"_s}
        << QVariantMap{{u"via"_s, u"weibo"_s}, {u"url"_s, u"https://f.video.example.test/h.mp4"_s}}
        << QStringList{u"m.weibo.cn/statuses/show?id=1234567890"_s, u"weibo.com/1234567890/99 Referer=https://weibo.com/"_s};
}

void SiteExtractorsTest::bitchuteAndRumble_data()
{
    columns();
    // The embed link is rewritten to the video page of the same id, and the embed page must not be
    // fetched. The trailing slash is part of the path that the fake matches.
    QTest::addRow("BitChute embed fetched as its video page")
        << u"https://www.bitchute.com/embed/AbC123/"_s << QStringList{u"www.bitchute.com/video/AbC123/ bitchute/page.html"_s}
        << QVariantMap{{u"platform"_s, u"bitchute"_s},
                       {u"url"_s, u"https://seed123.bitchute.com/hostA/clip.mp4"_s},
                       {u"title"_s, u"Garden spring"_s},
                       {u"thumbnail"_s, u"https://static.example.test/bc.jpg"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"www.bitchute.com/video/AbC123/ Referer=https://www.bitchute.com/"_s, u"!www.bitchute.com/embed/AbC123/"_s};
    // A link that is not an embed keeps its path, which makes sure that the rewriting does not
    // touch other pages.
    QTest::addRow("BitChute channel page fetched unchanged")
        << u"https://www.bitchute.com/channel/abc/"_s << QStringList{u"www.bitchute.com/channel/abc/ bitchute/page.html"_s}
        << QVariantMap{{u"platform"_s, u"bitchute"_s}} << QStringList{u"www.bitchute.com/channel/abc/"_s};
    // 4320 is kept while 4500 and 096 are dropped. The order in the result is by height and not
    // the order in which the page names them.
    QTest::addRow("Rumble heights 720, 1080, 4320, 4500 and 096")
        << u"https://rumble.com/v1abc-night.html"_s << QStringList{u"rumble.com/v1abc-night.html rumble/renditions.json"_s}
        << QVariantMap{{u"platform"_s, u"rumble"_s},
                       {u"url"_s, u"https://ru.example.test/v-4320.mp4"_s},
                       {u"title"_s, u"Night sky"_s},
                       {u"thumbnail"_s, u"https://ru.example.test/t.jpg"_s},
                       {u"formats"_s, QStringList{u"4320p 4320 https://ru.example.test/v-4320.mp4"_s,
                                                  u"1080p 1080 https://ru.example.test/v-1080.mp4"_s,
                                                  u"720p 720 https://ru.example.test/v-720.mp4"_s}}}
        << QStringList{u"rumble.com/v1abc-night.html Referer="_s};
    // A master with one variant gives that variant as the address and an empty list, like the news
    // page above. The file name ends in .m3u8 because the result is still a playlist.
    QTest::addRow("Rumble HLS master with one variant")
        << u"https://rumble.com/v2live.html"_s
        << QStringList{u"rumble.com/v2live.html rumble/hls.json"_s, u"cdn.example.test/hls/one.m3u8 hls/master-one.m3u8"_s}
        << QVariantMap{{u"url"_s, u"https://cdn.example.test/hls/only720.m3u8"_s},
                       {u"filename"_s, u"Live.m3u8"_s},
                       {u"type"_s, u"video/m3u8"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"cdn.example.test/hls/one.m3u8 Referer=https://rumble.com/"_s};
}

void SiteExtractorsTest::rutubeAndVk_data()
{
    columns();
    // The default stream is a plain file, so it is the address and there is no list. The entry in
    // the last column spells out the whole query, so a changed or reordered parameter fails the
    // row.
    QTest::addRow("Rutube default stream only")
        << u"https://rutube.ru/video/abc123def/"_s
        << QStringList{u"rutube.ru/api/play/options/abc123def/ rutube/default-only.json"_s}
        << QVariantMap{{u"platform"_s, u"rutube"_s},
                       {u"url"_s, u"https://bl.rutube.ru/v/1.mp4"_s},
                       {u"filename"_s, u"Lecture one.mp4"_s},
                       {u"type"_s, u"video/mp4"_s},
                       {u"thumbnail"_s, u"https://pic.rutube.ru/1.jpg"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"rutube.ru/api/play/options/abc123def/?no_404=true&referer=https%3A%2F%2Frutube.ru&pver=v2"_s};
    // Unlike the Rumble and news rows, a master with one variant keeps its one entry in the list
    // here.
    QTest::addRow("Rutube HLS master of one variant keeps a one-entry list")
        << u"https://rutube.ru/video/abc123def/"_s
        << QStringList{u"rutube.ru/api/play/options/abc123def/ rutube/hls-one.json"_s, u"cdn.example.test/hls/one.m3u8 hls/master-one.m3u8"_s}
        << QVariantMap{{u"url"_s, u"https://cdn.example.test/hls/only720.m3u8"_s},
                       {u"filename"_s, u"Rutube Video.m3u8"_s},
                       {u"type"_s, u"video/m3u8"_s},
                       {u"formats"_s, QStringList{u"720p 720 https://cdn.example.test/hls/only720.m3u8"_s}}}
        << QStringList{u"cdn.example.test/hls/one.m3u8 Referer=https://rutube.ru/"_s};
    // The host is changed to the mobile one and the page is asked for as a phone, with VK as
    // Referer. Once that page has given the video, the desktop page must not be asked for.
    QTest::addRow("VK desktop link read on the mobile host first")
        << u"https://vk.com/video-1_2"_s << QStringList{u"m.vk.com/video-1_2 vk/mobile.html"_s}
        << QVariantMap{{u"platform"_s, u"vk"_s},
                       {u"url"_s, u"https://vkvd.example.test/480.mp4"_s},
                       {u"title"_s, u"Cat video"_s},
                       {u"thumbnail"_s, u"https://sun.userapi.com/c.jpg"_s},
                       {u"formats"_s, QStringList{u"480p 480 https://vkvd.example.test/480.mp4"_s,
                                                  u"240p 240 https://vkvd.example.test/240.mp4"_s}}}
        << QStringList{u"m.vk.com/video-1_2 User-Agent=Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like "
                       "Gecko) Chrome/120.0.0.0 Mobile Safari/537.36"_s,
                       u"m.vk.com/video-1_2 Referer=https://vk.com/"_s, u"!vk.com/video-1_2"_s};
    // The title is the first tag that names the property and then a content, each tag read to its
    // own ">".
    QTest::addRow("VK page whose first title tags have no content after the name")
        << u"https://vk.com/video-1_2"_s << QStringList{u"m.vk.com/video-1_2 vk/meta-order.html"_s}
        << QVariantMap{{u"title"_s, u"Cat video"_s}, {u"thumbnail"_s, u"https://sun.userapi.com/c.jpg"_s}}
        << QStringList{};
    // For a mobile link both attempts go to the same address. The queued page without media
    // answers the first, and the second gets the video.
    QTest::addRow("VK link already on the mobile host: asked twice as a phone")
        << u"https://m.vk.com/video-3_4"_s << QStringList{u"*m.vk.com/video-3_4 news/nothing.html"_s, u"m.vk.com/video-3_4 vk/mobile.html"_s}
        << QVariantMap{{u"url"_s, u"https://vkvd.example.test/480.mp4"_s}}
        << QStringList{u"m.vk.com/video-3_4 User-Agent=Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/120.0.0.0 Mobile Safari/537.36"_s};
    // After the mobile page is refused, the link's own host is asked with the desktop user agent.
    // One height still makes a list of one entry.
    QTest::addRow("VK mobile page refused, desktop page with one key")
        << u"https://www.vk.com/video-1_2"_s << QStringList{u"m.vk.com/video-1_2 503"_s, u"www.vk.com/video-1_2 vk/desktop.html"_s}
        << QVariantMap{{u"url"_s, u"https://vkvd.example.test/720.mp4"_s},
                       {u"title"_s, u"Desktop VK"_s},
                       {u"formats"_s, QStringList{u"720p 720 https://vkvd.example.test/720.mp4"_s}}}
        << QStringList{u"www.vk.com/video-1_2 User-Agent="_s + Service::desktopUserAgent()};
}

void SiteExtractorsTest::twitch_data()
{
    columns();
    // The access token is JSON and is added to the address percent-encoded: it stands for
    // {"clip_uri":"x","exp":1}. The signature before it keeps its colon and comma unencoded.
    const QString token = u"&token=%7B%22clip_uri%22%3A%22x%22%2C%22exp%22%3A1%7D"_s;
    // The signature is joined with an ampersand where the address already has a query, as with x=1
    // on the 1080 file, and with a question mark where it has none. The label is the quality
    // followed by p even when it is a word, hence sourcep; sorting goes by the number 720 beside
    // it.
    const QVariantMap clip{
        {u"platform"_s, u"twitch"_s},
        {u"title"_s, u"Clutch round 3"_s},
        {u"thumbnail"_s, u"https://clips-media.example.test/t.jpg"_s},
        {u"url"_s, u"https://clips-media.example.test/1080.mp4?x=1&sig=s1g:a,b"_s + token},
        {u"formats"_s, QStringList{u"1080p 1080 https://clips-media.example.test/1080.mp4?x=1&sig=s1g:a,b"_s + token,
                                   u"sourcep 720 https://clips-media.example.test/src.mp4?sig=s1g:a,b"_s + token,
                                   u"480p 480 https://clips-media.example.test/480.mp4?sig=s1g:a,b"_s + token}}};
    const QStringList served{u"gql.twitch.tv/gql twitch/reply.json POST"_s};
    // All of these entries concern the one POST. The client id comes from the settings, and the
    // body is compared with a fixture, so a change to the query text fails here.
    const QStringList asked{u"gql.twitch.tv/gql BODY=twitch/request-body.json"_s, u"gql.twitch.tv/gql Client-ID="_s + kTwitchId,
                            u"gql.twitch.tv/gql Origin=https://clips.twitch.tv"_s,
                            u"gql.twitch.tv/gql Referer=https://clips.twitch.tv/"_s,
                            u"gql.twitch.tv/gql Content-Type=application/json"_s};
    // The clip's name is taken from the path after /clip/ and the query is ignored, so this link
    // and the one on the clip host lead to the same request and result.
    QTest::addRow("clip under a channel page, with a query")
        << u"https://www.twitch.tv/somechannel/clip/BraveClip-abc_1?filter=clips"_s << served << clip << asked;
    QTest::addRow("the same clip on the clip host") << u"https://clips.twitch.tv/BraveClip-abc_1"_s << served << clip << asked;
    // Without a token there is nothing to sign with, and the addresses are passed on as they are.
    QTest::addRow("no access token: the source URLs unsigned")
        << u"https://clips.twitch.tv/Plain1"_s << QStringList{u"gql.twitch.tv/gql twitch/unsigned.json POST"_s}
        << QVariantMap{{u"url"_s, u"https://clips-media.example.test/720.mp4"_s}, {u"thumbnail"_s, QVariant()}, {u"formats"_s, QStringList{u"720p 720 https://clips-media.example.test/720.mp4"_s}}}
        << QStringList{};
    // A reply without a clip is not an error of the request: it is made once, the reader ends
    // empty-handed, and the page is then read and has nothing either.
    QTest::addRow("an empty reply is no clip")
        << u"https://clips.twitch.tv/Gone1"_s
        << QStringList{u"gql.twitch.tv/gql twitch/empty.json POST"_s, u"clips.twitch.tv/Gone1 news/nothing.html"_s}
        << QVariantMap{{u"none"_s, true}} << QStringList{u"gql.twitch.tv/gql"_s};
    // The API answer is served on purpose although it must not be used. If the channel name were
    // taken for a clip, the row would get a result and show the mistake.
    QTest::addRow("a channel page is no clip")
        << u"https://www.twitch.tv/somechannel"_s << (served + QStringList{u"www.twitch.tv/somechannel news/nothing.html"_s}) << QVariantMap{{u"none"_s, true}} << QStringList{u"!gql.twitch.tv/gql"_s};
}

void SiteExtractorsTest::douyin_data()
{
    columns();
    // Two renditions share the height 720 and one of them is kept. The result carries the headers
    // that a later request for the file is to send.
    QTest::addRow("render data: 1080, 720, 720 and 540")
        << u"https://www.douyin.com/video/7300000000000000001"_s
        << QStringList{u"www.douyin.com/video/7300000000000000001 douyin/render.html"_s}
        << QVariantMap{{u"platform"_s, u"douyin"_s},
                       {u"url"_s, u"https://douyin-cdn.example.test/1080.mp4"_s},
                       {u"title"_s, u"Dumplings how to"_s},
                       {u"thumbnail"_s, u"https://douyin-cdn.example.test/cover.jpg"_s},
                       {u"headers.Referer"_s, u"https://www.douyin.com/"_s},
                       {u"headers.User-Agent"_s, Service::desktopUserAgent()},
                       {u"formats"_s, QStringList{u"1080p 1080 https://douyin-cdn.example.test/1080.mp4"_s,
                                                  u"720p 720 https://douyin-cdn.example.test/720.mp4"_s,
                                                  u"540p 540 https://douyin-cdn.example.test/540.mp4"_s}}}
        << QStringList{u"www.douyin.com/video/7300000000000000001 Cookie=ttwid=1; odin_tt=; passport_csrf_token=;"_s};
    // An empty description counts as no title. The file name for this case is douyin_video.mp4 and
    // is not made from the fallback title, which would give the name in the next row.
    QTest::addRow("empty description, one rendition: the play address")
        << u"https://www.douyin.com/video/7300000000000000003"_s
        << QStringList{u"www.douyin.com/video/7300000000000000003 douyin/empty-desc.html"_s}
        << QVariantMap{{u"url"_s, u"https://douyin-cdn.example.test/only.mp4"_s},
                       {u"title"_s, u"Douyin Video"_s},
                       {u"filename"_s, u"douyin_video.mp4"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{};
    // Without the embedded data the address is searched for in the page's text, where no
    // rendition, cover or description comes with it.
    QTest::addRow("no render data: the page's playAddr")
        << u"https://www.douyin.com/video/7300000000000000002"_s
        << QStringList{u"www.douyin.com/video/7300000000000000002 douyin/play-addr.html"_s}
        << QVariantMap{{u"url"_s, u"https://douyin-cdn.example.test/raw.mp4"_s},
                       {u"filename"_s, u"Douyin Video.mp4"_s},
                       {u"thumbnail"_s, QVariant()},
                       {u"formats"_s, QStringList{}}}
        << QStringList{};
}

void SiteExtractorsTest::bilibili_data()
{
    columns();
    // One answer for the video's details and one for its streams, shared by the rows about parts.
    // Which part was chosen shows in the cid of the second request.
    const QStringList served{u"api.bilibili.com/x/web-interface/view bilibili/view.json"_s,
                             u"api.bilibili.com/x/player/playurl bilibili/dash.json"_s};
    // A quality number without a known label is shown as qn and the number, here qn32, with 32
    // also in the place of the height.
    const QStringList formats{u"1080P HD 1080 https://upos.example.test/v80-avc.m4s"_s, u"720P 720 https://upos.example.test/v64.m4s"_s,
                              u"qn32 32 https://upos.example.test/v32.m4s"_s};
    // The third part has the content id 303, and its number is added to the title. Picture and
    // sound are separate files, so the result names both, asks for them to be joined and carries
    // the headers to fetch them with.
    QTest::addRow("part 3 of five")
        << u"https://www.bilibili.com/video/BV1ab411c7de?p=3"_s << served
        << QVariantMap{{u"platform"_s, u"bilibili"_s},
                       {u"title"_s, u"Cooking show - part3"_s},
                       {u"url"_s, u"https://upos.example.test/v80-avc.m4s"_s},
                       {u"audioUrl"_s, u"https://upos.example.test/a2.m4s"_s},
                       {u"needsMux"_s, u"true"_s},
                       {u"requiresHeaders"_s, u"true"_s},
                       {u"headers.Referer"_s, u"https://www.bilibili.com/"_s},
                       {u"formats"_s, formats}}
        << QStringList{u"api.bilibili.com/x/web-interface/view?bvid=BV1ab411c7de Referer=https://www.bilibili.com/"_s,
                       u"api.bilibili.com/x/player/playurl?bvid=BV1ab411c7de&cid=303&qn=127&fnver=0&fnval=4048&fourk=1&try_look=1"_s};
    // A part number past the end is brought back to the last part: 9 becomes 5, in the title as
    // well as in the content id 505.
    QTest::addRow("part 9 of five takes the fifth")
        << u"https://www.bilibili.com/video/BV1ab411c7de/?p=9"_s << served
        << QVariantMap{{u"title"_s, u"Cooking show - part5"_s}, {u"formats"_s, formats}}
        << QStringList{u"api.bilibili.com/x/player/playurl?bvid=BV1ab411c7de&cid=505&qn=127&fnver=0&fnval=4048&fourk=1&try_look=1"_s};
    // The first part is the video itself, so the title gets no suffix and the content id is 101.
    QTest::addRow("part 1 keeps the video's own content id and title")
        << u"https://www.bilibili.com/video/BV1ab411c7de?p=1"_s << served
        << QVariantMap{{u"title"_s, u"Cooking show"_s}}
        << QStringList{u"api.bilibili.com/x/player/playurl?bvid=BV1ab411c7de&cid=101&qn=127&fnver=0&fnval=4048&fourk=1&try_look=1"_s};
    // An av number is sent as aid, and the later requests use the bvid from the answer. When no
    // separate streams are offered, the request is repeated with fnval 16 and then 0. The last
    // answer gives whole files, so nothing has to be joined; the four qualities listed all point
    // at the same file.
    QTest::addRow("an av number without DASH gives the FLV files")
        << u"https://www.bilibili.com/video/av170001"_s
        << QStringList{u"api.bilibili.com/x/web-interface/view bilibili/view.json"_s,
                       u"api.bilibili.com/x/player/playurl bilibili/nodash.json"_s,
                       u"api.bilibili.com/x/player/playurl?fnval=0 bilibili/flv.json"_s}
        << QVariantMap{{u"title"_s, u"Cooking show"_s},
                       {u"filename"_s, u"Cooking show.mp4"_s},
                       {u"needsMux"_s, u"false"_s},
                       {u"formats"_s, QStringList{u"1080p 80 https://upos.example.test/whole.flv"_s, u"720p 64 https://upos.example.test/whole.flv"_s,
                                                  u"480p 32 https://upos.example.test/whole.flv"_s, u"360p 16 https://upos.example.test/whole.flv"_s}}}
        << QStringList{u"api.bilibili.com/x/web-interface/view?aid=170001"_s,
                       u"api.bilibili.com/x/player/playurl?bvid=BV1ab411c7de&cid=101&qn=127&fnver=0&fnval=16&fourk=1&try_look=1"_s,
                       u"api.bilibili.com/x/player/playurl?bvid=BV1ab411c7de&cid=101&qn=16&fnval=0&platform=pc"_s};
}

void SiteExtractorsTest::dailymotion_data()
{
    columns();
    // Every numeric key of the metadata becomes a height, even an unusual one like 380. As this
    // gives formats, the embed page must not be asked for.
    QTest::addRow("metadata with its 380 key")
        << u"https://www.dailymotion.com/video/x8abcd1"_s
        << QStringList{u"www.dailymotion.com/player/metadata/video/x8abcd1 dailymotion/metadata.json"_s}
        << QVariantMap{{u"platform"_s, u"dailymotion"_s},
                       {u"url"_s, u"https://dm.example.test/1080.m3u8"_s},
                       {u"filename"_s, u"Alps a flight.m3u8"_s},
                       {u"type"_s, u"video/m3u8"_s},
                       {u"thumbnail"_s, u"https://s1.dmcdn.example.test/480.jpg"_s},
                       {u"formats"_s, QStringList{u"1080p 1080 https://dm.example.test/1080.m3u8"_s, u"720p 720 https://dm.example.test/720.mp4"_s,
                                                  u"380p 380 https://dm.example.test/380.mp4"_s}}}
        << QStringList{u"www.dailymotion.com/player/metadata/video/x8abcd1 Cookie=ff=off; client_type=website"_s,
                       u"!www.dailymotion.com/embed/video/x8abcd1"_s};
    // The short link holds the same id, so the requests are the same as for a long one. Metadata
    // with nothing but the automatic quality sends the reader on to the embed page. The playlist
    // found there is not served, so its variants cannot be read and the playlist itself is offered
    // as auto.
    QTest::addRow("short link, automatic quality only: the embed page")
        << u"https://dai.ly/x8abcd1"_s
        << QStringList{u"www.dailymotion.com/player/metadata/video/x8abcd1 dailymotion/auto-only.json"_s,
                       u"www.dailymotion.com/embed/video/x8abcd1 dailymotion/embed.html"_s}
        << QVariantMap{{u"url"_s, u"https://cdn.example.test/hls/gone.m3u8"_s},
                       {u"title"_s, u"Only auto"_s},
                       {u"thumbnail"_s, u"https://s1.dmcdn.example.test/t.jpg"_s},
                       {u"formats"_s, QStringList{u"auto 720 https://cdn.example.test/hls/gone.m3u8"_s}}}
        << QStringList{u"www.dailymotion.com/embed/video/x8abcd1 Referer=https://www.dailymotion.com/"_s};
}

void SiteExtractorsTest::vimeo_data()
{
    columns();
    // The oEmbed address is not served, so the title falls back and there is no picture, but the
    // player page still gives the files. A file without a height is kept at the end of the list as
    // Original.
    QTest::addRow("oEmbed refused; heights 360, 1080, none and 720")
        << u"https://vimeo.com/76979871"_s << QStringList{u"player.vimeo.com/video/76979871 vimeo/player.html"_s}
        << QVariantMap{{u"platform"_s, u"vimeo"_s},
                       {u"url"_s, u"https://vod.example.test/1080.mp4"_s},
                       {u"title"_s, u"Vimeo Video"_s},
                       {u"thumbnail"_s, QVariant()},
                       {u"formats"_s, QStringList{u"1080p 1080 https://vod.example.test/1080.mp4"_s, u"720p 720 https://vod.example.test/720.mp4"_s,
                                                  u"360p 360 https://vod.example.test/360.mp4"_s,
                                                  u"Original 0 https://vod.example.test/unknown.mp4"_s}}}
        << QStringList{u"player.vimeo.com/video/76979871 Referer=https://vimeo.com/"_s};
    // The link is sent to oEmbed encoded whole. The player page names a master with one variant,
    // which becomes the address and leaves the list empty.
    QTest::addRow("title kept as given, HLS master")
        << u"https://vimeo.com/video/76979871"_s
        << QStringList{u"vimeo.com/api/oembed.json vimeo/oembed.json"_s, u"player.vimeo.com/video/76979871 vimeo/player-hls.html"_s,
                       u"cdn.example.test/hls/one.m3u8 hls/master-one.m3u8"_s}
        << QVariantMap{{u"url"_s, u"https://cdn.example.test/hls/only720.m3u8"_s},
                       {u"title"_s, u"Ocean / waves: 4K"_s},
                       {u"filename"_s, u"Ocean / waves: 4K.m3u8"_s},
                       {u"type"_s, u"video/m3u8"_s},
                       {u"formats"_s, QStringList{}}}
        << QStringList{u"vimeo.com/api/oembed.json?url=https%3A%2F%2Fvimeo.com%2Fvideo%2F76979871"_s};
}

void SiteExtractorsTest::reddit_data()
{
    columns();
    const QString folder = u"https://v.redd.it/abc123/"_s;
    // A height no 64-bit integer holds is as good as none: the fallback's 720, not a wrapped number.
    for (const auto &[name, fixture] : {std::pair{"height 1e300", "height-huge"}, std::pair{"height just past 2^63", "height-past63"}}) {
        // The name goes in as an argument and not as the format, since addRow reads its first
        // argument as a printf pattern.
        QTest::addRow("%s", name) << u"https://www.reddit.com/r/a/comments/tall1/tall"_s
                                  << QStringList{u"www.reddit.com/r/a/comments/tall1/tall.json reddit/%1.json"_s.arg(QLatin1StringView(fixture))}
                                  << QVariantMap{{u"formats"_s, QStringList{u"720p 720 https://v.redd.it/tall1/DASH_720.mp4?source=fallback"_s}}}
                                  << QStringList();
    }
    // The query and the trailing slash are cut off before .json is added. The sound file is
    // searched for with HEAD under several names: 256 is refused, 128 answers, and so 64 must not
    // be asked for. The fallback address leads the list, followed by the same folder's files from
    // 1080 down to 240, so 1080 appears twice with different addresses.
    QTest::addRow("hosted video: six formats, the second audio name answers")
        << u"https://www.reddit.com/r/videos/comments/abc123/sunset/?utm_source=share"_s
        << QStringList{u"www.reddit.com/r/videos/comments/abc123/sunset.json reddit/video.json"_s,
                       u"v.redd.it/abc123/DASH_AUDIO_256.mp4 403 HEAD"_s, u"v.redd.it/abc123/DASH_AUDIO_128.mp4 200 HEAD"_s}
        << QVariantMap{{u"keys"_s, QStringList{u"url"_s, u"title"_s, u"filename"_s, u"platform"_s, u"thumbnail"_s, u"hasAudio"_s,
                                               u"formats"_s, u"allFormats"_s, u"hlsUrl"_s, u"dashUrl"_s, u"needsMux"_s,
                                               u"requiresHeaders"_s, u"headers"_s, u"audioUrl"_s}},
                       {u"url"_s, folder + u"DASH_1080.mp4?source=fallback"_s},
                       {u"title"_s, u"Sunset timelapse"_s},
                       {u"audioUrl"_s, folder + u"DASH_AUDIO_128.mp4"_s},
                       {u"needsMux"_s, u"true"_s},
                       {u"headers.User-Agent"_s, Service::desktopUserAgent()},
                       {u"formats"_s, QStringList{u"1080p 1080 "_s + folder + u"DASH_1080.mp4?source=fallback"_s,
                                                  u"1080p 1080 "_s + folder + u"DASH_1080.mp4"_s, u"720p 720 "_s + folder + u"DASH_720.mp4"_s,
                                                  u"480p 480 "_s + folder + u"DASH_480.mp4"_s, u"360p 360 "_s + folder + u"DASH_360.mp4"_s,
                                                  u"240p 240 "_s + folder + u"DASH_240.mp4"_s}}}
        << QStringList{u"www.reddit.com/r/videos/comments/abc123/sunset.json User-Agent=Corvane/1.0"_s,
                       u"!v.redd.it/abc123/DASH_AUDIO_64.mp4"_s};
    // The link already ends in .json and must not get a second one. The media come from the shared
    // post and the title from the sharing one. A sound file is looked for but does not answer, so
    // the keys about joining are missing. The label 720 is the height given in the data, although
    // the file is called DASH_480.
    QTest::addRow("cross-post without sound keeps the post's title")
        << u"https://www.reddit.com/r/a/comments/x/cross.json"_s << QStringList{u"www.reddit.com/r/a/comments/x/cross.json reddit/crosspost.json"_s}
        << QVariantMap{{u"title"_s, u"Crossposted here"_s},
                       {u"thumbnail"_s, u"self"_s},
                       {u"hasAudio"_s, u"false"_s},
                       {u"needsMux"_s, QVariant()},
                       {u"audioUrl"_s, QVariant()},
                       {u"formats"_s, QStringList{u"720p 720 https://v.redd.it/xyz/DASH_480.mp4?source=fallback"_s}}}
        << QStringList{u"v.redd.it/xyz/DASH_AUDIO_256.mp4"_s};
    // The first image is also the address of the result. Animated entries are marked gif, so
    // callers can tell them from still images.
    QTest::addRow("gallery of two images and an animated one")
        << u"https://www.reddit.com/r/pics/comments/g/three/"_s << QStringList{u"www.reddit.com/r/pics/comments/g/three.json reddit/gallery.json"_s}
        << QVariantMap{{u"url"_s, u"https://preview.redd.it/a1.jpg?width=640&s=1"_s},
                       {u"isGallery"_s, u"true"_s},
                       {u"mediaItems"_s, QStringList{u"image https://preview.redd.it/a1.jpg?width=640&s=1"_s,
                                                     u"gif https://preview.redd.it/b2.gif?f=1&s=2"_s,
                                                     u"image https://preview.redd.it/c3.jpg?a=1&b=2"_s}}}
        << QStringList{};
    // No guessed name answers, so the manifest is read for the sound file. Its address there is
    // relative and is resolved against the manifest's folder, which gives
    // /mute/audio_track_v2.mp4.
    QTest::addRow("no audio name answers: the manifest's relative BaseURL")
        << u"https://www.reddit.com/r/a/comments/m/manifest"_s
        << QStringList{u"www.reddit.com/r/a/comments/m/manifest.json reddit/manifest-audio.json"_s,
                       u"v.redd.it/mute/DASHPlaylist.mpd reddit/DASHPlaylist.mpd"_s}
        << QVariantMap{{u"audioUrl"_s, u"https://v.redd.it/mute/audio_track_v2.mp4"_s}, {u"needsMux"_s, u"true"_s}}
        << QStringList{u"v.redd.it/mute/audio"_s, u"v.redd.it/mute/DASHPlaylist.mpd User-Agent="_s + Service::desktopUserAgent()};
    // The share link carries no post id and has to be followed first. The target page is served as
    // well, because following the redirect asks for it, and its share_id is gone from the address
    // of the JSON.
    QTest::addRow("share link resolved first")
        << u"https://www.reddit.com/r/a/s/AbCdEf"_s
        << QStringList{u"www.reddit.com/r/a/s/AbCdEf ->https://www.reddit.com/r/a/comments/x/cross/?share_id=1"_s,
                       u"www.reddit.com/r/a/comments/x/cross/ news/nothing.html"_s,
                       u"www.reddit.com/r/a/comments/x/cross.json reddit/crosspost.json"_s}
        << QVariantMap{{u"title"_s, u"Crossposted here"_s}} << QStringList{u"www.reddit.com/r/a/comments/x/cross.json"_s};
    // The JSON is read without finding media, then the dispatcher tries the page at the link's own
    // address, which has none either.
    QTest::addRow("a text post has no media")
        << u"https://www.reddit.com/r/a/comments/t/words"_s << QStringList{u"www.reddit.com/r/a/comments/t/words.json reddit/text.json"_s, u"www.reddit.com/r/a/comments/t/words news/nothing.html"_s}
        << QVariantMap{{u"none"_s, true}} << QStringList{u"www.reddit.com/r/a/comments/t/words"_s};
}

void SiteExtractorsTest::failuresFallBackToGeneric_data()
{
    // This table has columns of its own, as its test does not use runCase.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("serve");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("kind");
    // One site's entry: the link, the request that is to fail as "host/path [METHOD]", further
    // answers the site needs, whether that request expects JSON, and how the log line for the
    // failure must start. The JSON flag decides what a malformed body looks like.
    struct Site {
        const char *name;
        QString url;
        QString failing;
        QStringList serve;
        bool json;
        const char *prefix;
    };
    // Some entries need help to reach the request in question. VK asks the mobile page twice, so a
    // queued 500 answers the second attempt; RedGIFs gets its token first; Dailymotion's metadata
    // is refused so that the embed page is asked; Douyin's HEAD request gets a 200 of its own.
    const QList<Site> sitesList{
        {"tube", u"https://www.xvideos.com/video1/x"_s, u"www.xvideos.com/video1/x"_s, {}, false, SiteHosts::Text::kTubePrefix},
        {"news", u"https://www.bbc.com/news/1"_s, u"www.bbc.com/news/1"_s, {}, false, SiteHosts::Text::kNewsPrefix},
        {"peertube", u"https://peertube.example.org/w/abc"_s, u"peertube.example.org/api/v1/videos/abc"_s, {}, true, SiteHosts::Text::kPeertubePrefix},
        {"odysee", u"https://odysee.com/@a:1/b:2"_s, u"odysee.com/@a:1/b:2"_s, {}, false, SiteHosts::Text::kOdyseePrefix},
        {"coub", u"https://coub.com/view/abc"_s, u"coub.com/api/v2/coubs/abc"_s, {}, true, SiteHosts::Text::kCoubPrefix},
        {"redgifs", u"https://www.redgifs.com/watch/abc"_s, u"api.redgifs.com/v2/gifs/abc"_s, {u"api.redgifs.com/v2/auth/temporary redgifs/token.json"_s}, true, SiteHosts::Text::kRedgifsPrefix},
        {"streamable", u"https://streamable.com/abc"_s, u"api.streamable.com/videos/abc"_s, {}, true, SiteHosts::Text::kStreamablePrefix},
        {"imgur", u"https://imgur.com/abc"_s, u"imgur.com/abc"_s, {}, false, SiteHosts::Text::kImgurPagePrefix},
        {"flickr", u"https://www.flickr.com/photos/a/1"_s, u"www.flickr.com/photos/a/1"_s, {}, false, SiteHosts::Text::kFlickrPrefix},
        {"newgrounds", u"https://www.newgrounds.com/portal/view/1"_s, u"www.newgrounds.com/portal/view/1"_s, {}, false, SiteHosts::Text::kNewgroundsPrefix},
        {"soundcloud", u"https://soundcloud.com/a/b"_s, u"soundcloud.com/a/b"_s, {}, false, SiteHosts::Text::kSoundcloudPrefix},
        {"kick", u"https://kick.com/a/clips/b"_s, u"kick.com/a/clips/b"_s, {}, false, SiteHosts::Text::kKickPrefix},
        {"naver", u"https://tv.naver.com/v/1"_s, u"tv.naver.com/v/1"_s, {}, false, SiteHosts::Text::kNaverPrefix},
        {"weibo", u"https://weibo.com/1234567890/5"_s, u"m.weibo.cn/statuses/show"_s, {}, true, SiteHosts::Text::kWeiboMobilePrefix},
        {"bitchute", u"https://www.bitchute.com/video/abc/"_s, u"www.bitchute.com/video/abc/"_s, {}, false, SiteHosts::Text::kBitchutePrefix},
        {"rumble", u"https://rumble.com/v1.html"_s, u"rumble.com/v1.html"_s, {}, false, SiteHosts::Text::kRumblePrefix},
        {"rutube", u"https://rutube.ru/video/abc/"_s, u"rutube.ru/api/play/options/abc/"_s, {}, true, SiteHosts::Text::kRutubePrefix},
        {"vk", u"https://m.vk.com/video1_2"_s, u"m.vk.com/video1_2"_s, {u"*m.vk.com/video1_2 500"_s}, false, "[MPDS/vk] candidate mobile: "},
        {"twitch", u"https://clips.twitch.tv/Abc"_s, u"gql.twitch.tv/gql POST"_s, {}, true, SiteHosts::Text::kTwitchPrefix},
        {"douyin", u"https://www.douyin.com/video/1"_s, u"www.douyin.com/video/1"_s, {u"www.douyin.com/video/1 200 HEAD"_s}, false, SiteHosts::Text::kDouyinPrefix},
        {"bilibili", u"https://www.bilibili.com/video/BV1x"_s, u"api.bilibili.com/x/web-interface/view"_s, {}, true, SiteHosts::Text::kBilibiliPrefix},
        {"dailymotion", u"https://www.dailymotion.com/video/x8abcd1"_s, u"www.dailymotion.com/embed/video/x8abcd1"_s, {u"www.dailymotion.com/player/metadata/video/x8abcd1 500"_s}, false, "[MPDS/dailymotion/embed] "},
        {"vimeo", u"https://vimeo.com/123"_s, u"player.vimeo.com/video/123"_s, {}, false, SiteHosts::Text::kVimeoPrefix},
        {"reddit", u"https://www.reddit.com/r/a/comments/b/c"_s, u"www.reddit.com/r/a/comments/b/c.json"_s, {}, true, SiteHosts::Text::kRedditPrefix},
    };
    // The 24 sites times four kinds of failure make 96 rows, named after both, such as "vk drip".
    for (const Site &site : sitesList) {
        for (const char *kind : {"status", "timeout", "malformed", "drip"})
            QTest::addRow("%s %s", site.name, kind) << site.url << site.failing << site.serve << site.json
                                                    << QString::fromLatin1(site.prefix) << QString::fromLatin1(kind);
    }
}

// An error status, a time-out on the service's clock, a malformed body and an answer dripped a byte
// at a time past the whole-answer limit each end the site's extractor with its line; the dispatcher
// then reads the page itself.
void SiteExtractorsTest::failuresFallBackToGeneric()
{
    QFETCH(QString, url);
    QFETCH(QString, failing);
    QFETCH(QStringList, serve);
    QFETCH(bool, json);
    QFETCH(QString, prefix);
    QFETCH(QString, kind);
    // Time on this clock moves only when the test advances it. It is created before the service,
    // and the waits for time-outs therefore cost no real time.
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    const QUrl page(url);
    // The page at the link itself, which the dispatcher reads after the site's reader has failed.
    // For sites whose reader asks for that same page, the failure queued below comes first and
    // this one answers the next request.
    sites->serveFixture({page.host(), page.path().toUtf8()}, u"failures"_s, u"generic-page.html"_s, "text/html");
    // A failing entry without a method means GET; Twitch names POST. The method has to be part of
    // the route, or the failure would wait for a request that is never made.
    const SiteFake::Route route = routeOf(failing.section(u' ', 0, 0), failing.section(u' ', 1).toLatin1().isEmpty() ? QByteArray("GET") : failing.section(u' ', 1).toLatin1());
    ScriptedResponse failure;
    if (kind == u"status"_s) {
        failure = SiteFake::status(503);
    } else if (kind == u"timeout"_s) {
        // The body is valid, so only the delay can fail the row: ten minutes before the headers,
        // longer than the receive time-out.
        failure = ScriptedResponse::ok("{}", "application/json");
        failure.headerDelayMs = 600000;
    } else if (kind == u"drip"_s) {
        // Each byte well within the idle limit; the whole would take half an hour.
        failure = ScriptedResponse::ok(QByteArray(100000, ' '), json ? "application/json" : "text/html");
        failure.chunkBytes = 1;
        failure.chunkDelayMs = 20;
        // The limit is lowered only for this kind of row, before the service is made; cleanup
        // takes it back.
        platform::setWholeAnswerMsForTests(1000);
    } else if (json) {
        // A string that is never closed: the transfer succeeds and the parser fails.
        failure = ScriptedResponse::ok("{\"title\": \"cut", "application/json");
    } else {
        // An HTML reader accepts almost any text, so a page cannot be malformed in the way JSON
        // can. The transfer is broken off instead.
        failure = SiteFake::cut(QByteArray(4096, 'x'), "text/html", 100);
    }
    // The failure first: it answers the first request of the route, the row's own answers after.
    sites->enqueue(route, failure);
    serveAll(*sites, serve);

    Service service(kFfmpeg);
    LogCapture log;
    // The outcome is collected by a continuation and not awaited at once, because the test has to
    // move the clock while the dispatch is still running.
    bool finished = false;
    Extraction result;
    auto continuation = service.dispatch(url).then([&](Extraction value) {
        result = std::move(value);
        finished = true;
    });
    // Tells whether the request that is to fail has arrived. The method is compared because the
    // same address may have had a HEAD request before, as with Douyin.
    const auto asked = [&] {
        const QList<SiteFake::Received> seen = sites->requests(route.host, route.path);
        return std::any_of(seen.begin(), seen.end(), [&](const SiteFake::Received &r) { return r.method == route.method; });
    };
    if (kind == u"timeout"_s) {
        // The order matters: the request must have arrived and a timer must be set before the
        // clock jumps. A timer set after the jump would count from the later time and not run out.
        // One millisecond past the time-out is enough.
        QTRY_VERIFY(asked());
        QTRY_VERIFY(clock.msToNextTimer() >= 0);
        clock.advance(SiteClient::kReceiveTimeoutMs + 1);
    } else if (kind == u"drip"_s) {
        // The answer is already dripping in when the clock passes the limit for the whole of it.
        // Single bytes keep arriving, so a time-out on silence alone would not end it.
        QTRY_VERIFY(asked());
        clock.advance(platform::wholeAnswerMs() + 1);
    }
    // This wait is in real time, and ends the row if the dispatch hangs.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    m_lines = log.lines();
    QVERIFY(result);
    // The result has to come from the page reader, with the address from the page served at the
    // link. This shows that a failing site reader does not take the whole dispatch down.
    QCOMPARE(result->text(u"platform"_s), u"generic"_s);
    QCOMPARE(result->text(u"url"_s), u"https://cdn.example.test/v/generic.mp4"_s);
    // On failure the whole log is printed, so the line that came instead can be seen.
    QVERIFY2(!log.lines().filter(prefix).isEmpty(), qPrintable(log.lines().join(u'\n')));
    // The filter finds the prefix anywhere in a line; this makes sure that the line begins with
    // it.
    QVERIFY(log.lines().filter(prefix).first().startsWith(prefix));
}

void SiteExtractorsTest::pageAddressesResolveAgainstThePage_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("media");

    const QString odysee = u"https://odysee.com/@a:1/b:2"_s;
    const QString odyseePage = u"odysee.com/@a:1/b:2"_s;
    // The head is left open on purpose. Each row adds its tag and closes the page, or goes on to a
    // body.
    const QByteArray html = "<html><head><meta property=\"og:title\" content=\"Clip\">";
    // An empty platform and media: no result at all (nor from the page reader after it).
    QTest::addRow("Odysee card, a path of the page's host")
        << odysee << odyseePage << html + "<meta property=\"og:video\" content=\"/streams/a.mp4\"></head></html>" << QString()
        << u"odysee"_s << u"https://odysee.com/streams/a.mp4"_s;
    QTest::addRow("Odysee linked data, protocol-relative")
        << odysee << odyseePage
        << html + "<script type=\"application/ld+json\">{\"contentUrl\": \"//media.example.test/o/b.mp4\"}</script></head></html>"
        << QString() << u"odysee"_s << u"https://media.example.test/o/b.mp4"_s;
    // The page's base element is on another host, and the relative address is resolved against
    // that: /base/ plus clip.mp4, not a path on the page's host.
    QTest::addRow("Odysee video element under the page's base")
        << odysee << odyseePage
        << html + "<base href=\"https://media.example.test/base/\"></head><body><video src=\"clip.mp4\"></video></body></html>"
        << QString() << u"odysee"_s << u"https://media.example.test/base/clip.mp4"_s;
    // The address ends in .mp4, so a check of the ending alone would accept it; the scheme is what
    // rules it out.
    QTest::addRow("Odysee card holding a script")
        << odysee << odyseePage << html + "<meta property=\"og:video\" content=\"javascript:alert(1)//.mp4\"></head></html>"
        << QString() << QString() << QString();
    // A data address holds the content itself and cannot be requested, so it is refused like a
    // script even though it names a video type.
    QTest::addRow("Odysee card holding the bytes themselves")
        << odysee << odyseePage << html + "<meta property=\"og:video\" content=\"data:video/mp4;base64,AAAAIGZ0eXA=\"></head></html>"
        << QString() << QString() << QString();
    QTest::addRow("BitChute video element, a root path")
        << u"https://www.bitchute.com/video/Rel1/"_s << u"www.bitchute.com/video/Rel1/"_s
        << QByteArray("<html><body><video src=\"/media/rel.mp4\"></video></body></html>") << QString() << u"bitchute"_s
        << u"https://www.bitchute.com/media/rel.mp4"_s;
    QTest::addRow("BitChute card holding a script")
        << u"https://www.bitchute.com/video/Rel2/"_s << u"www.bitchute.com/video/Rel2/"_s
        << html + "<meta property=\"og:video\" content=\"javascript:void(0)\"></head></html>" << QString() << QString() << QString();
    QTest::addRow("Imgur video card, a root path")
        << u"https://imgur.com/Rel3"_s << u"imgur.com/Rel3"_s
        << html + "<meta property=\"og:video\" content=\"/v/Rel3.mp4\"></head></html>" << QString() << u"imgur"_s
        << u"https://imgur.com/v/Rel3.mp4"_s;
    // The address inside the script's JSON is resolved like one from a tag; the height beside it
    // plays no part in that.
    QTest::addRow("Flickr video sources, a root path")
        << u"https://www.flickr.com/photos/someone/71"_s << u"www.flickr.com/photos/someone/71"_s
        << QByteArray("<html><body><script>var m = {\"videoSources\": [{\"url\": \"/video/rel.mp4\", \"height\": 720}]};"
                      "</script></body></html>")
        << QString() << u"flickr"_s << u"https://www.flickr.com/video/rel.mp4"_s;
    QTest::addRow("Flickr zoomed photo holding the bytes themselves")
        << u"https://www.flickr.com/photos/someone/72"_s << u"www.flickr.com/photos/someone/72"_s
        << QByteArray("<html><body><img data-zoom-src=\"data:image/png;base64,iVBORw0KGgo=\"></body></html>") << QString()
        << QString() << QString();
    QTest::addRow("Newgrounds sources, a root path")
        << u"https://www.newgrounds.com/portal/view/91"_s << u"www.newgrounds.com/portal/view/91"_s
        << QByteArray("<html><body><script>var p = {\"sources\": [{\"src\": \"/media/b.mp4\"}]};</script></body></html>")
        << QString() << u"newgrounds"_s << u"https://www.newgrounds.com/media/b.mp4"_s;
    QTest::addRow("Newgrounds sources holding a script")
        << u"https://www.newgrounds.com/portal/view/92"_s << u"www.newgrounds.com/portal/view/92"_s
        << QByteArray("<html><body><script>var p = {\"sources\": [{\"src\": \"javascript:alert(1)\"}]};</script></body></html>")
        << QString() << QString() << QString();
    // The slashes are unescaped first. Only then is it a path from the root that can be joined to
    // the host.
    QTest::addRow("Kick playback address, an escaped root path")
        << u"https://kick.com/streamer/clips/clip_9"_s << u"kick.com/streamer/clips/clip_9"_s
        << QByteArray("<html><body><script>{\"playback_url\":\"\\/hls\\/live.m3u8\"}</script></body></html>") << QString()
        << u"kick"_s << u"https://kick.com/hls/live.m3u8"_s;
    QTest::addRow("Rumble single file, an escaped root path")
        << u"https://rumble.com/v3rel.html"_s << u"rumble.com/v3rel.html"_s
        << QByteArray("{\"title\":\"Rel\",\"mp4\":{\"url\":\"\\/v\\/one.mp4\"}}") << QString() << u"rumble"_s
        << u"https://rumble.com/v/one.mp4"_s;
    QTest::addRow("Rumble single file holding a script")
        << u"https://rumble.com/v4rel.html"_s << u"rumble.com/v4rel.html"_s
        << QByteArray("{\"title\":\"Rel\",\"mp4\":{\"url\":\"javascript:alert(1)\"}}") << QString() << QString() << QString();
    // Two slashes at the start mean another host under the page's own scheme, so only https is
    // added.
    QTest::addRow("VK rendition, protocol-relative")
        << u"https://m.vk.com/video-5_6"_s << u"m.vk.com/video-5_6"_s
        << QByteArray("<script>var p = {\"url720\":\"\\/\\/vkvd.example.test\\/720.mp4\"};</script>") << QString() << u"vk"_s
        << u"https://vkvd.example.test/720.mp4"_s;
    QTest::addRow("VK rendition holding a script")
        << u"https://m.vk.com/video-7_8"_s << u"m.vk.com/video-7_8"_s
        << QByteArray("<script>var p = {\"url720\":\"javascript:void(0)\"};</script>") << QString() << QString() << QString();
    // Read through the weibo operation. The mobile API is not served, so the reader comes to the
    // post's page, where the stream address is relative to the root.
    QTest::addRow("Weibo post page stream, a root path")
        << u"https://weibo.com/1234567890/77"_s << u"weibo.com/1234567890/77"_s
        << QByteArray("<script>var $render_data = {\"stream_url\":\"\\/w\\/s.mp4\"};</script>") << u"weibo"_s << u"weibo"_s
        << u"https://weibo.com/w/s.mp4"_s;
    // The address is resolved against the player's page, where it was found, and not against the
    // link on vimeo.com.
    QTest::addRow("Vimeo player rendition, a root path of the player host")
        << u"https://vimeo.com/4242"_s << u"player.vimeo.com/video/4242"_s
        << QByteArray("<script>var c = {\"progressive\": [{\"url\": \"/p/720.mp4\", \"height\": 720}]};</script>") << QString()
        << u"vimeo"_s << u"https://player.vimeo.com/p/720.mp4"_s;
    QTest::addRow("Dailymotion embed playlist, a root path")
        << u"https://www.dailymotion.com/video/x8rel01"_s << u"www.dailymotion.com/embed/video/x8rel01"_s
        << QByteArray("<script>var c = {\"hls\": \"/m/master.m3u8\"};</script>") << QString() << u"dailymotion"_s
        << u"https://www.dailymotion.com/m/master.m3u8"_s;
    // An address from a JSON answer has to pass the same check as one from a page.
    QTest::addRow("Coub answer holding a script")
        << u"https://coub.com/view/rel5"_s << u"coub.com/api/v2/coubs/rel5"_s
        << QByteArray("{\"title\": \"Loop\", \"file_versions\": {\"share\": {\"default\": \"javascript:alert(1)\"}}}") << QString()
        << QString() << QString();
    // A path without a leading slash replaces the last part of the page's path: view_video.php
    // gives way to media/clip_720.mp4.
    QTest::addRow("tube page rendition relative to the page")
        << u"https://www.pornhub.com/view_video.php?viewkey=rel"_s << u"www.pornhub.com/view_video.php"_s
        << QByteArray("<script>var s = [{\"file\": \"media/clip_720.mp4\", \"label\": \"720p\"}];</script>") << QString()
        << u"tube"_s << u"https://www.pornhub.com/media/clip_720.mp4"_s;
}

// What a named site's reader takes from a page (a card, linked data, a video element, a script's
// value) resolves against that page or its <base>; a value no request could fetch (a script, the
// bytes themselves) counts as not found, so nothing is handed on.
void SiteExtractorsTest::pageAddressesResolveAgainstThePage()
{
    QFETCH(QString, url);
    QFETCH(QString, page);
    QFETCH(QByteArray, body);
    QFETCH(QString, via);
    QFETCH(QString, platform);
    QFETCH(QString, media);
    const auto sites = startSites();
    QVERIFY(sites);
    // The type follows the first character: bodies that open with a brace are served as JSON, the
    // others as a page.
    const QByteArray type = body.startsWith('{') ? QByteArray("application/json") : QByteArray("text/html; charset=utf-8");
    sites->serve(routeOf(page), ScriptedResponse::ok(body, type));
    if (routeOf(page).path != QUrl(url).path(QUrl::FullyEncoded).toUtf8())
        sites->serve(routeOf(url.mid(8).section(u'?', 0, 0)), ScriptedResponse::ok("<html><body>nothing here</body></html>", "text/html"));
    Service service(kFfmpeg);
    LogCapture log;
    const Extraction result = awaitTask(via == u"weibo"_s ? service.weibo(url) : service.dispatch(url));
    m_lines = log.lines();
    if (media.isEmpty()) {
        // If a result does turn up, the message shows the address that was let through.
        QVERIFY2(!result, qPrintable(result ? result->text(u"url"_s) : QString()));
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->text(u"platform"_s), platform);
    QCOMPARE(result->text(u"url"_s), media);
    // The listed formats are checked as well as the main address, since callers may pick any of
    // them and each has to be complete on its own.
    for (const MediaFormat &format : result->maps(u"formats"_s).value_or(MediaFormats()))
        QVERIFY2(format.text(u"url"_s).startsWith(u"https://"_s), qPrintable(format.text(u"url"_s)));
}

// A core application is enough: the requests and timers need an event loop and no window.
QTEST_GUILESS_MAIN(SiteExtractorsTest)
#include "siteextractorstest.moc"
