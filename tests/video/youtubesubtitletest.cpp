/*
 * Runs YouTubeSubtitleService with both of its outside sources replaced. Each call of the client
 * factory makes a new FakeCaptionSite, which reads from and counts into the one FakeSite of the
 * test object, while timed text and lyrics requests go to a scripted loopback server.
 * initTestCase() must start that server before the base URLs can name its port, and init() resets
 * the fake data, requests and answers before each test or data row. The parser tests use neither
 * source: they compare parseTimedTextXml() with fixed cues or with a slower regular expression
 * that defines the right result.
 */
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "video/lrclyricsservice.h"
#include "video/youtubesubtitleservice.h"
#include "videosite/site.h"
#include "videosite/videoclient.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <stdexcept>

using namespace corvane;
using namespace corvane::video;
using testsupport::awaitTask;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// The video site as the caption search sees it: titles, one search answer, manifests and tracks.
struct FakeSite {
    QHash<QString, QString> titles;
    QList<CaptionSiteVideo> found;
    QStringList searches;
    QHash<QString, videosite::ClosedCaptionManifest> manifests;
    QHash<QUrl, QStringList> tracks;
    QStringList tracksRead;
    // Clients built and clients closed; tests compare the two to see that none is left open.
    int made = 0;
    int closed = 0;

    // An empty language gives a video whose title is known but whose manifest request throws. With
    // inSearch false the video can be reached by its id alone. A second call with the same id adds
    // a track to its manifest.
    void addVideo(const QString &id, const QString &title, const QString &language = QStringLiteral("en"), bool inSearch = true)
    {
        titles[id] = title;
        if (inSearch)
            found.append({id, title, {}});
        if (language.isEmpty())
            return;
        // Holds both the id and the language, so tracksRead shows exactly which track was fetched.
        const QUrl url(QStringLiteral("https://cc.test/") + id + QLatin1Char('/') + language);
        videosite::ClosedCaptionTrackInfo info;
        info.url = url;
        info.language = {language, language == QLatin1String("en") ? QStringLiteral("English") : language};
        manifests[id].tracks.append(info);
        tracks[url] = {title + QStringLiteral(" line")};
    }
};

// What a client records goes into the FakeSite it points to but does not own, so the counts can
// still be read after the client is gone.
class FakeCaptionSite : public ICaptionSite {
public:
    explicit FakeCaptionSite(FakeSite *site)
        : m_site(site)
    {
        ++m_site->made;
    }
    QCoro::Task<QString> videoTitle(QString id) override
    {
        if (!m_site->titles.contains(id))
            throw std::runtime_error("no such video");
        co_return m_site->titles.value(id);
    }
    QCoro::Task<QList<CaptionSiteVideo>> searchVideos(QString query) override
    {
        m_site->searches.append(query);
        // A copy: QCoro's return_value moves from a non-const lvalue.
        const QList<CaptionSiteVideo> found = m_site->found;
        co_return found;
    }
    QCoro::Task<videosite::ClosedCaptionManifest> captionManifest(QString id) override
    {
        if (!m_site->manifests.contains(id))
            throw std::runtime_error("unplayable");
        co_return m_site->manifests.value(id);
    }
    QCoro::Task<videosite::ClosedCaptionTrack> captionTrack(videosite::ClosedCaptionTrackInfo info) override
    {
        m_site->tracksRead.append(info.url.toString());
        videosite::ClosedCaptionTrack track;
        // Microseconds: the texts start at 1 s, 5 s, 9 s and so on, each for 1.5 s, with a blank
        // caption 2 s after each start.
        qint64 at = 1000000;
        for (const QString &text : m_site->tracks.value(info.url)) {
            track.captions.append({text, std::chrono::microseconds(at), std::chrono::microseconds(1500000), {}});
            // A blank caption is left out.
            track.captions.append({QStringLiteral("  "), std::chrono::microseconds(at + 2000000), std::chrono::microseconds(1000), {}});
            at += 4000000;
        }
        co_return track;
    }
    void close() override { ++m_site->closed; }

private:
    FakeSite *m_site;
};

// In a raw string \n stays a backslash and an n, which the JSON parser turns into the line break
// between the two timed lines.
const QByteArray kLyrics = R"([{"syncedLyrics":"[00:01.00]la la\n[00:03.00]lo"}])";

} // namespace

// The video-site caption search: ids from text, cleaning and scores, timed text, the language
// fallback and the candidates the hub and the online page get, over a fake client and loopback
// fakes of the timed-text endpoint and LRCLIB.
class YouTubeSubtitleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void extractVideoId_data();
    void extractVideoId();
    void cleaningAndScore();
    void timedTextParsing();
    void timedTextMatchesTheReference_data();
    void timedTextMatchesTheReference();
    void timedTextHostileAnswers_data();
    void timedTextHostileAnswers();
    void languageFallsBackToEnglish();
    void englishWithoutTrackAsksTimedTextTwice();
    void hubGetsSixMatchesAndLyrics();
    void onlinePageFallsBackToLyrics();
    void failingClientGivesNothing();

private:
    // The client each call is given: the fake site.
    CaptionSiteFactory site()
    {
        // The factory keeps this, so it may be called as long as the test object lives; every
        // client it makes shares m_site.
        return [this] { return std::make_unique<FakeCaptionSite>(&m_site); };
    }

    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
    FakeSite m_site;
};

void YouTubeSubtitleTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // ServiceHosts is one instance for the process, so this holds for all the tests. Both services
    // share one server and are told apart by path.
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(videosite::site::kWebService), m_server.url("/"));
    platform::ServiceHosts::instance().setBaseUrl(QString(LrcLyricsService::kService), m_server.url("/"));
}

void YouTubeSubtitleTest::init()
{
    m_site = FakeSite{};
    m_server.clearRequests();
    m_server.setHandler({});
    // Defaults for tests that script nothing: no timed text, and an empty list of lyrics.
    m_server.serve("/api/timedtext", ScriptedResponse::withStatus(404));
    m_server.serve("/api/search", ScriptedResponse::ok("[]", "application/json"));
}

void YouTubeSubtitleTest::extractVideoId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    const QString id = QStringLiteral("aB3_dE5-gH7");
    QTest::addRow("bare id") << QStringLiteral("  aB3_dE5-gH7 ") << id;
    QTest::addRow("watch link") << QStringLiteral("https://www.youtube.com/watch?feature=x&v=aB3_dE5-gH7&t=5") << id;
    // The si value is itself a run of more than eleven id characters, so the path must win over
    // it.
    QTest::addRow("short link") << QStringLiteral("https://") + videosite::site::shortLinkHost() + QStringLiteral("/aB3_dE5-gH7?si=zzzzzzzzzzzzzz") << id;
    QTest::addRow("embed link") << QStringLiteral("https://www.youtube.com/embed/aB3_dE5-gH7") << id;
    QTest::addRow("shorts link") << QStringLiteral("see shorts/aB3_dE5-gH7 now") << id;
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("blank") << QStringLiteral("   ") << QString();
    // No link is needed: the first eleven of the twelve letters pass as an id.
    QTest::addRow("a long word is taken for an id") << QStringLiteral("Interstellar") << QStringLiteral("Interstella");
    QTest::addRow("short words") << QStringLiteral("Movie Name 2019") << QString();
}

void YouTubeSubtitleTest::extractVideoId()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QCOMPARE(YouTubeSubtitleService::extractVideoId(text).value_or(QString()), id);
}

void YouTubeSubtitleTest::cleaningAndScore()
{
    QCOMPARE(YouTubeSubtitleService::cleanSearchQuery(QStringLiteral("Movie.Name.2019.1080p.WEB-DL.x264 [Group].mkv")),
             QStringLiteral("Movie Name 2019"));
    QCOMPARE(YouTubeSubtitleService::cleanSearchQuery(QStringLiteral("https://x.test/a?b Song (Official Video) Lyrics HD")),
             QStringLiteral("Song"));
    QCOMPARE(YouTubeSubtitleService::titleScore(QStringLiteral("Movie Name 2019"), QStringLiteral("Movie Name (2019) Official Trailer")), 34);
    // No shared token: -5 for each of the three, minus (|20 - 15| / 12 = 0).
    QCOMPARE(YouTubeSubtitleService::titleScore(QStringLiteral("Movie Name 2019"), QStringLiteral("Something else here")), -15);
    QCOMPARE(YouTubeSubtitleService::titleScore(QStringLiteral("a"), QStringLiteral("Movie")), 0);
}

void YouTubeSubtitleTest::timedTextParsing()
{
    // Five elements, three cues. The second has its apostrophes escaped twice and its b tags
    // escaped once, so the tags can go only after decoding. The third is blank, and the fourth is
    // empty once its tags are gone. In the last, 1114112 is 0x110000, one past the highest code
    // point, and becomes U+FFFD.
    const CueList cues = YouTubeSubtitleService::parseTimedTextXml(QStringLiteral(
        "<?xml version=\"1.0\"?><transcript>"
        "<text start=\"1.5\">no duration</text>"
        "<TEXT start=\"4\" dur=\"1.25\" x=\"y\">&amp;#39;Hi&amp;#39; &lt;b&gt;there&lt;/b&gt;</TEXT>"
        "<text start=\"6\" dur=\"1\">   </text>"
        "<text start=\"7\" dur=\"1\">&lt;i&gt;&lt;/i&gt;</text>"
        "<text start=\"8\" dur=\"x.y\">&#233;t&#233; &#1114112;</text>"
        "</transcript>"));
    QCOMPARE(cues.size(), 3);
    // Start and end are in microseconds: 1.5 s plus the 2 s taken when dur is absent gives 3.5 s.
    QCOMPARE(cues[0], (SubCue{1500000, 3500000, QStringLiteral("no duration")}));
    QCOMPARE(cues[1], (SubCue{4000000, 5250000, QStringLiteral("'Hi' there")}));
    QCOMPARE(cues[2].text, QStringLiteral("\u00E9t\u00E9 \uFFFD"));
}

namespace {

// The pattern the scanner replaced, kept as the reference for small inputs: on large unclosed
// ones it retries from every "<text" to the end, which is what made it quadratic.
CueList referenceTimedText(const QString &xml)
{
    // start has to be the first attribute and dur the next one, or dur is swallowed by the part
    // that skips to '>' and counts as absent. The body is lazy, so it ends at the first closing
    // tag even when another head lies inside it.
    static const QRegularExpression element(
        QStringLiteral("<text\\s+start=\"([\\d.]+)\"(?:\\s+dur=\"([\\d.]+)\")?[^>]*>([\\s\\S]*?)</text>"),
        QRegularExpression::CaseInsensitiveOption);
    // Needs at least one character between the brackets, so an empty pair stays in the text.
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    CueList cues;
    for (QRegularExpressionMatchIterator it = element.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        double start = m.captured(1).toDouble(&ok);
        if (!ok)
            start = 0;
        // A group that did not take part gives an empty string, which fails to convert, so a
        // missing dur becomes 2 s as well.
        double duration = m.captured(2).toDouble(&ok);
        if (!ok)
            duration = 2;
        QString text = m.captured(3).trimmed();
        if (text.isEmpty())
            continue;
        // Decoding comes first, so that escaped tags become real ones and are removed with the
        // rest; the other way round they would stay in the line.
        text = YouTubeSubtitleService::decodeXmlEntities(text).remove(tags).trimmed();
        if (text.isEmpty())
            continue;
        // Start and duration are each rounded to whole milliseconds before the sum, then scaled to
        // microseconds. The test compares exactly, so the parser has to arrive at the same
        // rounding.
        const qint64 startMs = qint64(std::round(start * 1000.0));
        cues.append({startMs * 1000, (startMs + qint64(std::round(duration * 1000.0))) * 1000, text});
    }
    return cues;
}

} // namespace

void YouTubeSubtitleTest::timedTextMatchesTheReference_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addRow("plain") << QStringLiteral("<text start=\"1\" dur=\"2\">a</text><text start=\"3\">b</text>");
    QTest::addRow("spaces and lines") << QStringLiteral("<text \n start=\"2.5\"\t\ndur=\"3\" a=\"b\">\n x \n</text>");
    // dur needs white space before it, so the 4 is ignored and the cue runs from 1 s to 3 s.
    QTest::addRow("no space before dur") << QStringLiteral("<text start=\"1\"dur=\"4\">a</text>");
    QTest::addRow("dur not a number") << QStringLiteral("<text start=\"1\" dur=\"-4\">a</text>");
    // The first element has no start right after its name and is skipped whole; only b remains.
    QTest::addRow("attribute before start") << QStringLiteral("<text x=\"1\" start=\"1\">a</text><text start=\"2\">b</text>");
    QTest::addRow("empty start") << QStringLiteral("<text start=\"\">a</text><text start=\"5\">b</text>");
    QTest::addRow("other element") << QStringLiteral("<textual start=\"1\">a</textual><text start=\"2\">b</text>");
    QTest::addRow("upper case") << QStringLiteral("<TEXT START=\"1\" DUR=\"1\">a</TeXt>");
    // The body runs to the first closing tag and loses the inner head as a tag, leaving the one
    // cue ab at 1 s; c lies outside.
    QTest::addRow("body holds another head") << QStringLiteral("<text start=\"1\">a<text start=\"2\">b</text>c</text>");
    // Only the escaped c tag goes; the empty pair and the bracket before e, which nothing closes,
    // stay.
    QTest::addRow("empty tag kept") << QStringLiteral("<text start=\"1\">a<>b &lt;c&gt;d &lt;e</text>");
    QTest::addRow("unclosed after good") << QStringLiteral("<text start=\"1\">a</text><text start=\"2\">b");
    QTest::addRow("head without end") << QStringLiteral("<text start=\"1\">a</text><text start=\"2\"");
    // 1.2.3 is no number, so the start falls back to 0, and .5 is half a second: the cue is 0 to
    // 500000.
    QTest::addRow("dots") << QStringLiteral("<text start=\"1.2.3\" dur=\".5\">a</text>");
}

void YouTubeSubtitleTest::timedTextMatchesTheReference()
{
    QFETCH(QString, xml);
    QCOMPARE(YouTubeSubtitleService::parseTimedTextXml(xml), referenceTimedText(xml));
}

// Answers built to make a backtracking parse quadratic: each must come back whole and right.
void YouTubeSubtitleTest::timedTextHostileAnswers_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<CueList>("cues");
    // One head is 16 characters, so this is 16384 heads in 256 Ki characters.
    const QString unclosed = QStringLiteral("<text start=\"1\">").repeated(256 * 1024 / 16);
    QTest::addRow("unclosed heads") << unclosed << CueList{};
    QTest::addRow("one cue, then unclosed heads") << QStringLiteral("<text start=\"1\" dur=\"1\">kept</text>") + unclosed
                                                  << CueList{{1000000, 2000000, QStringLiteral("kept")}};
    // The first head takes everything up to the one closing tag as its body. That is nothing but
    // tags, so no text is left and no cue comes out.
    QTest::addRow("unclosed heads, one end") << unclosed + QStringLiteral("</text>") << CueList{};
    QTest::addRow("heads without '>'") << QStringLiteral("<text start=\"1\" ").repeated(16 * 1024) << CueList{};
    // x starts and y ends beyond what 64-bit microseconds hold, so both are dropped; z keeps the
    // usual 2 s.
    QTest::addRow("times past 64 bits") << QStringLiteral("<text start=\"99999999999999999999\">x</text>"
                                                          "<text start=\"1\" dur=\"9999999999999999999999\">y</text>"
                                                          "<text start=\"2\">z</text>")
                                        << CueList{{2000000, 4000000, QStringLiteral("z")}};
    // After decoding, 65536 opening brackets stand with no closing one, so nothing is a tag and
    // the text is kept whole. A tag search that runs to the end from each bracket would be
    // quadratic here.
    QTest::addRow("many '<' without '>'")
        << QStringLiteral("<text start=\"1\">") + QStringLiteral("&lt;").repeated(64 * 1024) + QStringLiteral("x</text>")
        << CueList{{1000000, 3000000, QString(u'<').repeated(64 * 1024) + u'x'}};
}

void YouTubeSubtitleTest::timedTextHostileAnswers()
{
    QFETCH(QString, xml);
    QFETCH(CueList, cues);
    QCOMPARE(YouTubeSubtitleService::parseTimedTextXml(xml), cues);
}

void YouTubeSubtitleTest::languageFallsBackToEnglish()
{
    m_site.addVideo(QStringLiteral("AAAAAAAAAA1"), QStringLiteral("Film"), QStringLiteral("en"), false);
    const QList<YouTubeCaptionMatch> found = awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http,
                                                                                                       site(), {}, QStringLiteral("AAAAAAAAAA1"), QStringLiteral("de"), false));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].title, QStringLiteral("Film"));
    // The fake's first caption is 1 s to 2.5 s; its blank one must not be here.
    QCOMPARE(found[0].cues, (CueList{{1000000, 2500000, QStringLiteral("Film line")}}));
    QCOMPARE(m_site.tracksRead, QStringList{QStringLiteral("https://cc.test/AAAAAAAAAA1/en")});
    QVERIFY(m_server.requests("/api/timedtext").isEmpty());
    QCOMPARE(m_site.closed, m_site.made);
}

void YouTubeSubtitleTest::englishWithoutTrackAsksTimedTextTwice()
{
    // Only a French track, which is not used for en, so the service has to turn to timed text.
    m_site.addVideo(QStringLiteral("BBBBBBBBBB2"), QStringLiteral("Film"), QStringLiteral("fr"), false);
    // Answers go out in the order queued: an empty transcript for the plain request, then a cue
    // for the kind=asr one.
    m_server.enqueue("/api/timedtext", ScriptedResponse::ok("<transcript></transcript>", "text/xml"));
    m_server.enqueue("/api/timedtext", ScriptedResponse::ok(R"(<transcript><text start="2" dur="1">auto</text></transcript>)", "text/xml"));
    const QList<YouTubeCaptionMatch> found = awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http,
                                                                                                       site(), {}, QStringLiteral("BBBBBBBBBB2"), QStringLiteral("en"), false));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].cues, (CueList{{2000000, 3000000, QStringLiteral("auto")}}));
    QStringList asked;
    for (const auto &r : m_server.requests("/api/timedtext"))
        asked.append(QString::fromLatin1(r.path));
    QCOMPARE(asked, (QStringList{QStringLiteral("/api/timedtext?lang=en&v=BBBBBBBBBB2"),
                                 QStringLiteral("/api/timedtext?lang=en&kind=asr&v=BBBBBBBBBB2")}));
    QCOMPARE(m_server.requests("/api/timedtext")[0].header("accept"), QByteArray("text/xml,application/xml,*/*"));
}

void YouTubeSubtitleTest::hubGetsSixMatchesAndLyrics()
{
    // The video given by id; a search that finds it again first, then six captioned clips (scored
    // in their order) and a weak hit: only the first six candidates are tried.
    m_site.addVideo(QStringLiteral("IDIDIDIDID0"), QStringLiteral("Some Movie Trailer"));
    for (int i = 1; i <= 6; ++i)
        m_site.addVideo(QStringLiteral("VIDEOVIDEO") + QString::number(i), QStringLiteral("Some Movie clip %1").arg(i));
    m_site.addVideo(QStringLiteral("NOCAPTIONS0"), QStringLiteral("Other thing"), QString());
    m_server.serve("/api/search", ScriptedResponse::ok(kLyrics, "application/json"));
    const QList<YouTubeCaptionMatch> found = awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http,
                                                                                                       site(), QStringLiteral("Some Movie"), QStringLiteral("https://www.youtube.com/watch?v=IDIDIDIDID0"), QStringLiteral("en"), true));
    // Six videos, the given one and clips 1 to 5, and then one set of lyrics. The given video is
    // found by the search too but counts once.
    QCOMPARE(found.size(), 7);
    QCOMPARE(found[0].videoId, QStringLiteral("IDIDIDIDID0"));
    QCOMPARE(found[0].title, QStringLiteral("Some Movie Trailer"));
    QSet<QString> ids;
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(found[i].kind, CaptionSourceKind::Youtube);
        ids.insert(found[i].videoId);
    }
    QCOMPARE(ids.size(), 6);
    QVERIFY(!ids.contains(QStringLiteral("VIDEOVIDEO6")));
    QCOMPARE(found[6].kind, CaptionSourceKind::Lyrics);
    QCOMPARE(found[6].title, QStringLiteral("Some Movie"));
    QCOMPARE(found[6].cues.size(), 2);
    // The search text was the title (an id was given with it).
    QCOMPARE(m_site.searches, QStringList{QStringLiteral("Some Movie")});
    // One client serves the whole call, the search and the six videos included.
    QCOMPARE(m_site.closed, 1);

    // Lyrics not allowed: only the six.
    QCOMPARE(awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http,
                                                                       site(), QStringLiteral("Some Movie"), QStringLiteral("IDIDIDIDID0"), QStringLiteral("en"), false))
                 .size(),
             6);
}

void YouTubeSubtitleTest::onlinePageFallsBackToLyrics()
{
    m_site.addVideo(QStringLiteral("NOCAPTIONS0"), QStringLiteral("Song"), QString());
    m_server.serve("/api/search", ScriptedResponse::ok(kLyrics, "application/json"));
    const std::optional<YouTubeCaptionMatch> match =
        awaitTask(YouTubeSubtitleService::loadCuesFromInputOrTitle(m_http, site(), QStringLiteral("My Song"), {}));
    QVERIFY(match);
    // The musical note is added for this page; the hub's lyrics above keep the bare title.
    QCOMPARE(match->title, QStringLiteral("\U0001F3B5 My Song"));
    QCOMPARE(match->videoId, QString());
    QCOMPARE(match->cues.size(), 2);

    // A captioned hit wins over lyrics.
    m_site.addVideo(QStringLiteral("CAPTIONED01"), QStringLiteral("My Song video"));
    // The same lyrics are still served, and the first hit still has no captions; the second hit
    // has to be reached.
    const std::optional<YouTubeCaptionMatch> captioned =
        awaitTask(YouTubeSubtitleService::loadCuesFromInputOrTitle(m_http, site(), QStringLiteral("My Song"), {}));
    QVERIFY(captioned);
    QCOMPARE(captioned->videoId, QStringLiteral("CAPTIONED01"));
    QCOMPARE(captioned->kind, CaptionSourceKind::Youtube);
}

void YouTubeSubtitleTest::failingClientGivesNothing()
{
    // No video is known: every manifest throws, the timed text answers 404, LRCLIB finds nothing.
    m_site.found = {{QStringLiteral("xx"), QString(), QStringLiteral("https://www.youtube.com/watch?v=URLONLY0001")}};
    // xx is too short for an id, so the one in the link is used. nl and the English fallback, each
    // asked with and without kind=asr, make the 2 x 2 = 4 requests counted below.
    QVERIFY(awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http,
                                                                      site(), QStringLiteral("Nothing"), {}, QStringLiteral("nl"), true))
                .isEmpty());
    // The id came from the hit's link; each of the four timed-text requests went out once for it.
    QCOMPARE(m_server.requests("/api/timedtext").size(), 4);
    QVERIFY(!awaitTask(YouTubeSubtitleService::loadCuesFromInputOrTitle(m_http, site(), {}, {})));
    // Clients are closed also when their requests threw.
    QCOMPARE(m_site.closed, m_site.made);
    // A call given no client, or a client factory that makes none, asks nothing.
    const int made = m_site.made;
    QVERIFY(awaitTask(YouTubeSubtitleService::searchCaptionCandidates(m_http, {}, QStringLiteral("Nothing"), {}, QStringLiteral("nl"), false)).isEmpty());
    // An empty factory above and one that returns null here are both taken as no client.
    QVERIFY(!awaitTask(YouTubeSubtitleService::loadCuesFromInputOrTitle(m_http, [] { return std::unique_ptr<ICaptionSite>(); }, QStringLiteral("Nothing"), {})));
    QCOMPARE(m_site.made, made);
    // Still the four from the first call: none of the three calls after it asked for timed text.
    QCOMPARE(m_server.requests("/api/timedtext").size(), 4);
}

QTEST_GUILESS_MAIN(YouTubeSubtitleTest)
#include "youtubesubtitletest.moc"
