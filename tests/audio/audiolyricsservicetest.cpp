/*
 * Checks the lyrics service from its separate steps, such as query variants, synced-text parsing
 * and scoring, up to whole lookups through fetchLyrics. A lookup answers from a record cached in
 * the prefs store when that is still valid; otherwise it sends the requests of one variant after
 * another and stores the outcome with a lifetime. For each test init builds a new clock, store,
 * client, server and service, and cleanup takes them down in reverse. The tests steer a lookup
 * from outside: the server is scripted, the clock is moved and the store is filled by hand.
 * Counting the server's requests then tells a cached answer from a fetched one.
 */
#include "audio/audiolyricsservice.h"
#include "audio/install.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/lyricslimits.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using audio::AudioLyricsResult;
using audio::AudioLyricsService;
using audio::AudioLyricsStatus;
using audio::SyncedLyricLine;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// The lyrics lookup against the lyrics database faked on loopback.
class AudioLyricsServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void variants_data();
    void variants();
    void syncedLines_data();
    void syncedLines();
    void durationScore_data();
    void durationScore();
    void betterRecord();
    void titleThatCleansToNothing();
    void failuresAreCachedForADay_data();
    void failuresAreCachedForADay();
    void durationPast64BitsIsUnknown();
    void rateLimitStopsAfterItsVariant();
    void foundLyricsExpireAfterThirtyDays();
    void concurrentCallsShareOneLookup();
    void lookupsFollowTheSwitch();
    void cachedRecordsOutOfRangeAreAskedAgain_data();
    void cachedRecordsOutOfRangeAreAskedAgain();

private:
    static QByteArray record(const QString &title, const QString &artist, int seconds, const QString &synced);

    // The order matters: members are destroyed from last to first, the same order cleanup uses, so
    // the service goes before the client and the store it was given.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<AudioLyricsService> m_service;
};

void AudioLyricsServiceTest::init()
{
    // The clock is not handed to the service, yet moving it ages the cached records, so it is made
    // first and dropped last.
    m_clock = std::make_unique<platform::FakeClock>();
    m_clock->setWallTime(QDateTime::currentDateTimeUtc());
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The store becomes the shared instance before BrowserPrefs initialises, since initialize()
    // takes no store as an argument.
    platform::PrefsStore::setInstance(m_prefs.get());
    settings::BrowserPrefs::instance().initialize();
    // Ties the lookups to the user's setting. The service is given no BrowserPrefs of its own, and
    // lookupsFollowTheSwitch depends on this link.
    audio::followMusicLookupsSetting();
    m_http = std::make_unique<platform::HttpClient>();
    m_server = std::make_unique<ScriptedHttpServer>();
    // The server listens before its address is registered as the base URL, so the lookups go to
    // loopback. If listening fails, init returns early and the service stays null, which cleanup's
    // reset() accepts.
    QVERIFY(m_server->listen());
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(AudioLyricsService::kLrclibService), m_server->url("/"));
    m_service = std::make_unique<AudioLyricsService>(*m_http, m_prefs.get());
}

void AudioLyricsServiceTest::cleanup()
{
    m_service.reset();
    m_server.reset();
    m_http.reset();
    // Cleared before the store is deleted, so the shared pointer never refers to a dead store.
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
    m_clock.reset();
}

// Builds one answer as the database would send it, with the duration in seconds where the
// service's own results use milliseconds. The plain text is fixed to "words" so that a test can
// recognise an answer that came from the server.
QByteArray AudioLyricsServiceTest::record(const QString &title, const QString &artist, int seconds, const QString &synced)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("trackName"), title},
                                     {QStringLiteral("artistName"), artist},
                                     {QStringLiteral("duration"), seconds},
                                     {QStringLiteral("plainLyrics"), QStringLiteral("words")},
                                     {QStringLiteral("syncedLyrics"), synced}})
        .toJson();
}

void AudioLyricsServiceTest::variants_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("variants");
    // Without an artist, the title is cleaned of its bracketed tag and split at the dash: the left
    // part becomes the artist, the right part the title. The seed variant keeps the cleaned title
    // whole.
    QTest::addRow("split from the title")
        << QString() << QStringLiteral("Nova Reyes - Paper Boats (Official Audio)")
        << QStringList{QStringLiteral("seed: Nova Reyes - Paper Boats | "), QStringLiteral("split-title: Paper Boats | Nova Reyes"),
                       QStringLiteral("split-title-only: Paper Boats | ")};
    // What precedes the last slash is dropped before the split, so the artist is "Moon" and not
    // "Sun/Moon".
    QTest::addRow("last piece of a path") << QString() << QStringLiteral("Sun/Moon - Tidal Drift")
                                          << QStringList{QStringLiteral("seed: Moon - Tidal Drift | "),
                                                         QStringLiteral("split-title: Tidal Drift | Moon"),
                                                         QStringLiteral("split-title-only: Tidal Drift | ")};
    // The artist cleans to nothing, so nothing follows the bar. The title stays whole here, which
    // shows that a dash alone does not bring the split variants.
    QTest::addRow("host-like artist is none") << QStringLiteral("youtube audio") << QStringLiteral("AB - C")
                                              << QStringList{QStringLiteral("seed: AB - C | ")};
}

void AudioLyricsServiceTest::variants()
{
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QStringList, variants);
    QStringList got;
    // Both texts are cleaned first, as buildVariants works on cleaned input. The comparison below
    // also fixes the order of the variants, which is the order in which a lookup asks them.
    for (const AudioLyricsService::QueryVariant &variant :
         AudioLyricsService::buildVariants(AudioLyricsService::cleanArtist(artist), AudioLyricsService::cleanTitle(title)))
        got.append(QStringLiteral("%1: %2 | %3").arg(variant.label, variant.title, variant.artist));
    QCOMPARE(got, variants);
}

void AudioLyricsServiceTest::syncedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<SyncedLyricLine>>("lines");
    // The fraction is read by place and not as a count of milliseconds: 1 min is 60000, 2 s is
    // 2000 and .5 is 500, together 62500.
    QTest::addRow("fraction of one digit") << QStringLiteral("[01:02.5]Hello") << QList<SyncedLyricLine>{{62500, QStringLiteral("Hello")}};
    QTest::addRow("no fraction") << QStringLiteral("[1:02]Hi") << QList<SyncedLyricLine>{{62000, QStringLiteral("Hi")}};
    // Each tag yields its own line with the shared text, and the lines come out sorted by time
    // although the later tag is written first.
    QTest::addRow("two tags, two lines") << QStringLiteral("[00:45.00][00:12.00]Chorus")
                                         << QList<SyncedLyricLine>{{12000, QStringLiteral("Chorus")}, {45000, QStringLiteral("Chorus")}};
    // Covers all three line endings at once. The [ar:...] tag gives no line, the two entries at
    // 10000 ms merge into the one with words, and .05 counts as 50 ms, hence 11050.
    QTest::addRow("words replace an empty line") << QStringLiteral("[00:10.00]\n[ar:Someone]\r\n[00:10.00]Words\r[00:11.05]Next")
                                                 << QList<SyncedLyricLine>{{10000, QStringLiteral("Words")}, {11050, QStringLiteral("Next")}};
    QString manyTimes;
    // The <= makes one tag more than the bound. i counts hundredths of a second, so the tags all
    // differ: 6150 gives 1 minute, 61 % 60 = 1 second and 50 hundredths, written [01:01.50].
    for (int i = 0; i <= corvane::platform::kMaxLyricsTimes; ++i)
        manyTimes += QStringLiteral("[%1:%2.%3]").arg(i / 6000, 2, 10, QLatin1Char('0')).arg(i / 100 % 60, 2, 10, QLatin1Char('0')).arg(i % 100, 2, 10, QLatin1Char('0'));
    // Too many tags empty the whole result; the list is not cut off at the bound.
    QTest::addRow("time tags past the bound give no lines") << manyTimes + QStringLiteral("w") << QList<SyncedLyricLine>{};
}

void AudioLyricsServiceTest::syncedLines()
{
    QFETCH(QString, text);
    QFETCH(QList<SyncedLyricLine>, lines);
    QCOMPARE(AudioLyricsService::parseSyncedLyrics(text), lines);
}

void AudioLyricsServiceTest::durationScore_data()
{
    QTest::addColumn<qint64>("recordMs");
    QTest::addColumn<int>("score");
    // Title 120 + artist 80, against a query of 200 s; no synced lines.
    QTest::addRow("205 s: +30") << qint64(205000) << 230;
    // 15 s away from the query still earns points, 200 + 15 = 215, while the next row at 16 s
    // falls back to the bare 200.
    QTest::addRow("215 s: +15") << qint64(215000) << 215;
    QTest::addRow("216 s: nothing") << qint64(216000) << 200;
}

void AudioLyricsServiceTest::durationScore()
{
    QFETCH(qint64, recordMs);
    QFETCH(int, score);
    // The artist comes before the title here and in fetchLyrics, but scoreCandidate and cacheKey
    // take the title first. All are strings, so a swapped pair still compiles.
    AudioLyricsResult result = AudioLyricsResult::empty(QStringLiteral("Nova Reyes"), AudioLyricsStatus::Loaded, QStringLiteral("Paper Boats"));
    result.plainLyrics = QStringLiteral("words");
    result.durationMs = recordMs;
    QCOMPARE(AudioLyricsService::scoreCandidate(result, QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), 200000), score);
}

void AudioLyricsServiceTest::betterRecord()
{
    AudioLyricsResult plain = AudioLyricsResult::empty(QStringLiteral("A"), AudioLyricsStatus::Loaded, QStringLiteral("T"));
    plain.plainLyrics = QStringLiteral("words");
    AudioLyricsResult synced = plain;
    // The copy differs from the plain record in its synced lines alone, so nothing else can
    // explain the margin checked below.
    synced.syncedLines = {{1000, QStringLiteral("words")}};
    // Equal scores: the synced one wins; 31 points more win without synced lines, 30 do not.
    QVERIFY(AudioLyricsService::isStrictlyBetter(synced, 150, plain, 150));
    QVERIFY(AudioLyricsService::isStrictlyBetter(plain, 181, synced, 150));
    QVERIFY(!AudioLyricsService::isStrictlyBetter(plain, 180, synced, 150));
    // A short query title inside a long one.
    AudioLyricsResult longTitle = plain;
    longTitle.title = QStringLiteral("abc defghi");
    longTitle.artist.clear();
    // With no artist and no query duration, only the title can score. A partial match brings 30
    // here, against 120 for a full one.
    QCOMPARE(AudioLyricsService::scoreCandidate(longTitle, QStringLiteral("abc"), QString(), std::nullopt), 30);
}

void AudioLyricsServiceTest::titleThatCleansToNothing()
{
    // Three ways to end up with no title: a bracketed tag alone, filler words with a file
    // extension, and a path with nothing after its last slash. A usable artist does not make up
    // for it.
    for (const QString &title : {QStringLiteral("(Official Video)"), QStringLiteral("Official Video.mp4"), QStringLiteral("/music/")}) {
        const AudioLyricsResult result = testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral(" Nova "), title));
        QCOMPARE(result.status, AudioLyricsStatus::MissingMetadata);
        // The result carries the caller's own strings, surrounding blanks included, and not the
        // cleaned ones.
        QCOMPARE(result.title, title);
        QCOMPARE(result.artist, QStringLiteral(" Nova "));
    }
    QCOMPARE(m_server->requests().size(), 0);
}

void AudioLyricsServiceTest::failuresAreCachedForADay_data()
{
    QTest::addColumn<int>("failingStatus"); // 0: every request 404
    QTest::addColumn<AudioLyricsStatus>("status");
    QTest::addRow("all 404") << 0 << AudioLyricsStatus::NotFound;
    // Only the first /api/get fails with 500 and the other requests get 404, yet the outcome is
    // NetworkError: one failed request is enough to keep the lookup from claiming that no lyrics
    // exist.
    QTest::addRow("one 500") << 500 << AudioLyricsStatus::NetworkError;
}

void AudioLyricsServiceTest::failuresAreCachedForADay()
{
    QFETCH(int, failingStatus);
    QFETCH(AudioLyricsStatus, status);
    // enqueue scripts a single answer, and requests without a scripted one get 404. With 0 nothing
    // is scripted at all.
    if (failingStatus)
        m_server->enqueue("/api/get", ScriptedResponse::withStatus(failingStatus));
    const AudioLyricsResult result = testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000));
    QCOMPARE(result.status, status);
    // Every variant asked: seed and title-only (artist, so get, search and q; then q alone).
    QCOMPARE(m_server->requests().size(), 4);
    const testsupport::RecordedRequest first = m_server->requests().first();
    // The query's 200000 ms go out as 200 whole seconds, and spaces are encoded as %20.
    QCOMPARE(first.path, QByteArray("/api/get?track_name=Paper%20Boats&artist_name=Nova%20Reyes&duration=200"));
    QCOMPARE(first.header("User-Agent"), QByteArray("Corvane/1.0 audio-lyrics"));
    // Reads the record straight from the store. A missing one becomes an empty object whose ttlMs
    // reads as 0, so the check below fails cleanly.
    const QJsonObject stored = QJsonDocument::fromJson(
                                   m_prefs->getString(AudioLyricsService::cacheKey(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes")))
                                       .value_or(QString())
                                       .toUtf8())
                                   .object();
    QCOMPARE(stored.value(QStringLiteral("ttlMs")).toInteger(), 86400000);
    // Within the day the cached outcome answers without a request.
    m_clock->setWallTime(m_clock->now().addMSecs(86400000 - 1000));
    QCOMPARE(testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000)).status,
             status);
    QCOMPARE(m_server->requests().size(), 4);
}

// A server's duration whose milliseconds would not fit 64 bits reads as no duration.
void AudioLyricsServiceTest::durationPast64BitsIsUnknown()
{
    // 1e300 s would be 1e303 ms, while a signed 64-bit number ends near 9.2e18. Only the duration
    // is given up; the rest of the record is still used.
    const QByteArray answer = QJsonDocument(QJsonObject{{QStringLiteral("trackName"), QStringLiteral("Paper Boats")},
                                                        {QStringLiteral("artistName"), QStringLiteral("Nova Reyes")},
                                                        {QStringLiteral("duration"), 1e300},
                                                        {QStringLiteral("plainLyrics"), QStringLiteral("words")}})
                                  .toJson();
    m_server->enqueue("/api/get", ScriptedResponse::ok(answer, "application/json"));
    const AudioLyricsResult result = testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    QCOMPARE(result.status, AudioLyricsStatus::Loaded);
    QCOMPARE(result.plainLyrics, QStringLiteral("words"));
    QCOMPARE(result.durationMs, std::nullopt);
}

void AudioLyricsServiceTest::rateLimitStopsAfterItsVariant()
{
    // Unlike the 500 above, which let all four requests go out, a 429 keeps the lookup from
    // starting the title-only variant. The seed variant still finishes its own requests.
    m_server->enqueue("/api/get", ScriptedResponse::withStatus(429));
    const AudioLyricsResult result = testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    QCOMPARE(result.status, AudioLyricsStatus::NetworkError);
    // The seed variant's three requests, then nothing more.
    QCOMPARE(m_server->requests().size(), 3);
}

void AudioLyricsServiceTest::cachedRecordsOutOfRangeAreAskedAgain_data()
{
    // These columns hold raw JSON text that is pasted into the record, so a row can use numbers no
    // integer column could hold, and a status brings its own quotes or goes without.
    QTest::addColumn<QString>("savedAt"); // empty: now
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("used");
    QTest::addRow("saved 1e300") << "1e300"
                                 << "1000"
                                 << "\"loaded\"" << false;
    // 2^63 is one more than the largest signed 64-bit value, so converting it without a range
    // check could not give a valid time.
    QTest::addRow("saved 2^63") << "9223372036854775808"
                                << "1000"
                                << "\"loaded\"" << false;
    QTest::addRow("saved -1") << "-1"
                              << "1000"
                              << "\"loaded\"" << false;
    QTest::addRow("lifetime 1e300") << ""
                                    << "1e300"
                                    << "\"loaded\"" << false;
    // 1e15 ms fits easily into 64 bits but is over 31000 years. The limit is the lifetime given to
    // found lyrics, not the width of the type.
    QTest::addRow("lifetime 1e15, past the found one") << ""
                                                       << "1e15"
                                                       << "\"loaded\"" << false;
    QTest::addRow("lifetime 2^63") << ""
                                   << "9223372036854775808"
                                   << "\"loaded\"" << false;
    QTest::addRow("lifetime -1") << ""
                                 << "-1"
                                 << "\"loaded\"" << false;
    // 2^31 ms is about 24.9 days: too large for a signed 32-bit int, yet within the lifetime of
    // found lyrics, so this record has to be accepted.
    QTest::addRow("lifetime 2^31") << ""
                                   << "2147483648"
                                   << "\"loaded\"" << true;
    QTest::addRow("unknown outcome") << ""
                                     << "1000"
                                     << "\"lost\"" << false;
    // A status of the wrong JSON type is treated like an unknown word: the record is dropped, not
    // mapped to some default outcome.
    QTest::addRow("outcome a number") << ""
                                      << "1000"
                                      << "1" << false;
    QTest::addRow("found") << ""
                           << "1000"
                           << "\"loaded\"" << true;
    // A null lifetime does not void a record that was saved just now.
    QTest::addRow("found, no lifetime") << ""
                                        << "null"
                                        << "\"loaded\"" << true;
}

// A cached outcome whose time, lifetime or status this program did not write is dropped and the
// lyrics are asked for again, never kept by a wrapped time nor taken for "not found".
void AudioLyricsServiceTest::cachedRecordsOutOfRangeAreAskedAgain()
{
    QFETCH(QString, savedAt);
    QFETCH(QString, ttl);
    QFETCH(QString, status);
    QFETCH(bool, used);
    const QString key = AudioLyricsService::cacheKey(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"));
    const QString now = QString::number(m_clock->now().toMSecsSinceEpoch());
    // Written under the key the service itself looks up. "cached words" differs from the server's
    // "words", which is how the result shows its source.
    m_prefs->setString(key, QStringLiteral(R"({"savedAtMs":%1,"ttlMs":%2,"status":%3,"plainLyrics":"cached words"})")
                                .arg(savedAt.isEmpty() ? now : savedAt, ttl, status));
    // serve answers whenever the path is asked for, where enqueue answers once. The server always
    // has lyrics, so a dropped record still ends in Loaded.
    m_server->serve("/api/get", ScriptedResponse::ok(record(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), 200,
                                                            QStringLiteral("[00:01.00]Hello")),
                                                     "application/json"));
    const AudioLyricsResult result =
        testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000));
    QCOMPARE(result.status, AudioLyricsStatus::Loaded);
    // The status is Loaded in either case and proves little by itself. The text and the request
    // count show whether the stored record was used.
    QCOMPARE(result.plainLyrics, used ? QStringLiteral("cached words") : QStringLiteral("words"));
    QCOMPARE(m_server->requests().isEmpty(), used);
}

void AudioLyricsServiceTest::foundLyricsExpireAfterThirtyDays()
{
    m_server->serve("/api/get", ScriptedResponse::ok(record(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), 200,
                                                            QStringLiteral("[00:01.00]Hello")),
                                                     "application/json"));
    const AudioLyricsResult found = testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000));
    QCOMPARE(found.status, AudioLyricsStatus::Loaded);
    QCOMPARE(found.syncedLines, (QList<SyncedLyricLine>{{1000, QStringLiteral("Hello")}}));
    // A synced record scoring 250 ends the lookup after the first variant.
    const int sent = int(m_server->requests().size());
    QCOMPARE(sent, 3);
    // Exactly at the end of its lifetime the record still counts, so no request is sent. One more
    // millisecond, set below, expires it.
    m_clock->setWallTime(m_clock->now().addMSecs(AudioLyricsService::kFoundTtlMs));
    QCOMPARE(testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000)).status,
             AudioLyricsStatus::Loaded);
    QCOMPARE(m_server->requests().size(), sent);
    m_clock->setWallTime(m_clock->now().addMSecs(1));
    QCOMPARE(testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000)).status,
             AudioLyricsStatus::Loaded);
    // The expired record brings a full second lookup: 3 more requests, 6 in all.
    QCOMPARE(m_server->requests().size(), 2 * sent);
}

void AudioLyricsServiceTest::concurrentCallsShareOneLookup()
{
    auto slow = ScriptedResponse::withStatus(404);
    // The delay holds the first lookup open long enough for the second call to meet it in flight.
    slow.headerDelayMs = 100;
    m_server->serve("/api/get", slow);
    // Both calls are made before either is awaited. Awaiting the first one before making the
    // second would test the cached miss and not the sharing.
    QCoro::Task<AudioLyricsResult> first = m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    QCoro::Task<AudioLyricsResult> second = m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    QCOMPARE(testsupport::awaitTask(std::move(first)).status, AudioLyricsStatus::NotFound);
    QCOMPARE(testsupport::awaitTask(std::move(second)).status, AudioLyricsStatus::NotFound);
    // One lookup: only its seed variant carries an artist, so one request to /api/get.
    QCOMPARE(m_server->requestCount("/api/get"), 1);
}

// With the music lookups switched off the song's title and artist stay on the machine: no request,
// and no miss kept, so the lookup runs as soon as the switch is on again. Lyrics found earlier are
// still shown while the switch is off.
void AudioLyricsServiceTest::lookupsFollowTheSwitch()
{
    m_server->serve("/api/get", ScriptedResponse::ok(record(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), 200,
                                                            QStringLiteral("[00:01.00]Hello")),
                                                     "application/json"));
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.musicLookups()); // on unless the user turns it off
    const auto lookUp = [this] {
        return testsupport::awaitTask(m_service->fetchLyrics(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"), 200000));
    };

    prefs.set(settings::BrowserPrefs::Setting::MusicLookups, false);
    // Switched off, the lookup reports the same status as a real miss, so the status alone does
    // not tell the two apart.
    QCOMPARE(lookUp().status, AudioLyricsStatus::NotFound);
    QCOMPARE(m_server->requests().size(), 0);

    // The clock has not moved, and a stored miss would last a day. Getting Loaded right after
    // switching on therefore shows that none was kept.
    prefs.set(settings::BrowserPrefs::Setting::MusicLookups, true);
    QCOMPARE(lookUp().status, AudioLyricsStatus::Loaded);
    // The exact number does not matter here; it is kept to show below that switching off adds no
    // request.
    const qsizetype sent = m_server->requests().size();
    QVERIFY(sent >= 1);

    prefs.set(settings::BrowserPrefs::Setting::MusicLookups, false);
    // The switch stops requests and not reads from the cache, so the lyrics stored by the lookup
    // above come back with their synced lines.
    const AudioLyricsResult kept = lookUp();
    QCOMPARE(kept.status, AudioLyricsStatus::Loaded);
    QCOMPARE(kept.syncedLines, (QList<SyncedLyricLine>{{1000, QStringLiteral("Hello")}}));
    QCOMPARE(m_server->requests().size(), sent);
}

// The sockets and awaited tasks need an event loop but no window, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(AudioLyricsServiceTest)
#include "audiolyricsservicetest.moc"
