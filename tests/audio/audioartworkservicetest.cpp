/*
 * Cover and track length lookups are tested from the text rules up to real HTTP, with two scripted
 * servers on loopback answering for iTunes and Deezer. init() builds a new prefs store, client,
 * pair of servers and service for each row, so the memory caches start empty and the request
 * counts at zero. A typical test scripts the replies, awaits a lookup, and checks the result
 * together with the number of requests sent; that number is what reveals a cache hit, a shared
 * lookup or a lookup that is switched off.
 */
#include "audio/audioartworkservice.h"
#include "audio/audiometadataservice.h"
#include "audio/install.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using audio::AudioArtworkService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// The catalogue lookups against both catalogues faked on loopback: the text rules and the scoring
// as tables, then lengths, miss markers, caches and shared lookups through the fakes.
class AudioArtworkServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void seedAndVariants_data();
    void seedAndVariants();
    void scoring_data();
    void scoring();
    void titleThatCleansToNothingSendsNothing();
    void durationRange_data();
    void durationRange();
    void hostileDurations_data();
    void hostileDurations();
    void durationScoreFloor_data();
    void durationScoreFloor();
    void requestShape();
    void missMarkerLasts_data();
    void missMarkerLasts();
    void artworkHitIsWrittenToDisk_data();
    void artworkHitIsWrittenToDisk();
    void wholeAnswerOnDiskIsReadAsASmallCopy();
    void lookupDuringAWipeKeepsNothing_data();
    void lookupDuringAWipeKeepsNothing();
    void lookupAskedAfterAWipeJoinsNoneOfBefore();
    void lengthLookedUpDuringAWipeIsNotKept();
    void concurrentCallsShareOneLookup();
    void memoryCacheKeepsEighty();
    void lookupsFollowTheSwitch_data();
    void lookupsFollowTheSwitch();

private:
    // An iTunes reply of songs: (title, artist, album, milliseconds, art link).
    // A picture of over 4 MB, 1200 px square.
    static QByteArray largePicture();
    static QByteArray itunesReply(const QList<std::tuple<QString, QString, QString, qint64, QString>> &songs);

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<ScriptedHttpServer> m_itunes;
    std::unique_ptr<ScriptedHttpServer> m_deezer;
    // Built on *m_http and m_paths, so it is declared last: members are destroyed in reverse
    // order, which takes the service down before what it uses.
    std::unique_ptr<AudioArtworkService> m_service;
};

void AudioArtworkServiceTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    // The file system stamps files with the real time, so the fake clock starts there too.
    // Otherwise the age of a marker, taken between the two, would mean nothing.
    m_clock->setWallTime(QDateTime::currentDateTimeUtc());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    settings::BrowserPrefs::instance().initialize();
    audio::followMusicLookupsSetting();
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("artwork")));
    m_http = std::make_unique<platform::HttpClient>();
    m_itunes = std::make_unique<ScriptedHttpServer>();
    m_deezer = std::make_unique<ScriptedHttpServer>();
    // The servers listen before their url() is read below, since that address is where the lookups
    // are sent.
    QVERIFY(m_itunes->listen());
    QVERIFY(m_deezer->listen());
    // Both catalogues are pointed at the fakes before the service exists, so its first lookup
    // already goes to loopback.
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(AudioArtworkService::kItunesService), m_itunes->url("/"));
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(AudioArtworkService::kDeezerService), m_deezer->url("/"));
    m_service = std::make_unique<AudioArtworkService>(*m_http, m_paths.get());
}

void AudioArtworkServiceTest::cleanup()
{
    // The service goes first because it was built on the HTTP client that is destroyed a few lines
    // down.
    m_service.reset();
    m_itunes.reset();
    m_deezer.reset();
    m_http.reset();
    // The shared instance is cleared before the store itself is destroyed, so the pointer does not
    // dangle between two tests.
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
    m_clock.reset();
}

QByteArray AudioArtworkServiceTest::itunesReply(const QList<std::tuple<QString, QString, QString, qint64, QString>> &songs)
{
    QJsonArray results;
    for (const auto &[title, artist, album, ms, art] : songs) {
        QJsonObject song{{QStringLiteral("trackName"), title}, {QStringLiteral("artistName"), artist}, {QStringLiteral("collectionName"), album}};
        // A length of 0 is left out of the song and not written as 0, which gives a reply without
        // any length. An empty art link is treated the same way.
        if (ms > 0)
            song.insert(QStringLiteral("trackTimeMillis"), ms);
        if (!art.isEmpty())
            song.insert(QStringLiteral("artworkUrl100"), art);
        results.append(song);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson();
}

void AudioArtworkServiceTest::seedAndVariants_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("seedArtist");
    QTest::addColumn<QString>("seedTitle");
    // The order is compared too. It matters because a good enough answer to the first variant ends
    // the probe, so the more exact query has to come first.
    QTest::addColumn<QStringList>("variants"); // label: title | artist
    // With no artist given, the text before " - " becomes the artist and the rest the title; the
    // bracketed video label is dropped.
    QTest::addRow("artist split from the title")
        << QString() << QStringLiteral("Nova Reyes - Paper Boats (Official Music Video)") << QStringLiteral("Nova Reyes")
        << QStringLiteral("Paper Boats")
        << QStringList{QStringLiteral("seed: Paper Boats | Nova Reyes"), QStringLiteral("title-only: Paper Boats | ")};
    // "feat. Kai" is cut from the artist. In the title the underscore turns into a space, and the
    // hashtag and the file extension go: "Paper_Boats #viral.mp3" ends as "Paper Boats".
    QTest::addRow("featuring and a file name")
        << QStringLiteral("Nova Reyes feat. Kai") << QStringLiteral("Paper_Boats #viral.mp3") << QStringLiteral("Nova Reyes")
        << QStringLiteral("Paper Boats")
        << QStringList{QStringLiteral("seed: Paper Boats | Nova Reyes"), QStringLiteral("title-only: Paper Boats | ")};
    // Brackets alone are no reason to cut: "(Live at Wembley)" tells one recording from another,
    // so it stays in the seed and in both variants.
    QTest::addRow("a live group stays") << QStringLiteral("Nova Reyes") << QStringLiteral("Paper Boats (Live at Wembley)")
                                        << QStringLiteral("Nova Reyes") << QStringLiteral("Paper Boats (Live at Wembley)")
                                        << QStringList{QStringLiteral("seed: Paper Boats (Live at Wembley) | Nova Reyes"),
                                                       QStringLiteral("title-only: Paper Boats (Live at Wembley) | ")};
}

void AudioArtworkServiceTest::seedAndVariants()
{
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QString, seedArtist);
    QFETCH(QString, seedTitle);
    QFETCH(QStringList, variants);
    // The seed is optional, so it is checked before it is dereferenced.
    const auto seed = AudioArtworkService::normalizeSeed(artist, title);
    QVERIFY(seed);
    QCOMPARE(seed->artist, seedArtist);
    QCOMPARE(seed->title, seedTitle);
    QStringList got;
    for (const AudioArtworkService::QueryVariant &variant : AudioArtworkService::buildVariants(*seed))
        got.append(QStringLiteral("%1: %2 | %3").arg(variant.label, variant.title, variant.artist));
    QCOMPARE(got, variants);
}

void AudioArtworkServiceTest::scoring_data()
{
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("score");
    // Against the query "Nova Reyes" / "Paper Boats".
    QTest::addRow("exact: 120 + 70 + 60 + 35") << QStringLiteral("Tidelines") << QStringLiteral("Nova Reyes")
                                               << QStringLiteral("Paper Boats") << 285;
    // The title contains the query but is not equal to it, so it earns 85 in place of 120. Both
    // query words are found, which keeps the full 70: 85 + 70 + 60 + 35 = 250, against 285 for the
    // exact match.
    QTest::addRow("live: 85 + 70 for the title") << QStringLiteral("Tidelines") << QStringLiteral("Nova Reyes")
                                                 << QStringLiteral("Paper Boats (Live)") << 85 + 70 + 60 + 35;
    // The album adds 10 to the exact match: 285 + 10 = 295.
    QTest::addRow("album named after the song") << QStringLiteral("Paper Boats") << QStringLiteral("Nova Reyes")
                                                << QStringLiteral("Paper Boats") << 295;
    // The Cyrillic title yields no words to compare, so the 70 for shared words is lost while the
    // 85 for containment remains. The artist's 60 + 35 make up the 95, for a total of 180.
    QTest::addRow("title without tokens still contained") << QString() << QStringLiteral("Nova Reyes")
                                                          << QStringLiteral("Бумажные лодки") << 85 + 95;
    QTest::addRow("another song, another artist") << QString() << QStringLiteral("Someone Else")
                                                  << QStringLiteral("Stone Rivers") << 0;
}

void AudioArtworkServiceTest::scoring()
{
    QFETCH(QString, album);
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(int, score);
    // The candidate comes first as album, artist, title, then the query as artist, title. All five
    // are strings, so the compiler would not notice a swap.
    QCOMPARE(AudioArtworkService::scoreCandidate(album, artist, title, QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")),
             score);
}

void AudioArtworkServiceTest::titleThatCleansToNothingSendsNothing()
{
    // Each title is made up entirely of things the cleaning strips: a bracketed video label, a
    // hashtag, and a handle with a file extension.
    for (const QString &title : {QStringLiteral("(Official Video)"), QStringLiteral("#tbt"), QStringLiteral("@someone.mp4")}) {
        QVERIFY(!testsupport::awaitTask(m_service->fetchArtwork(QString(), title)));
        QVERIFY(!testsupport::awaitTask(m_service->fetchTrackDurationScored(QString(), title)));
        QVERIFY(!testsupport::awaitTask(m_service->cachedFile(QString(), title)));
    }
    QCOMPARE(m_itunes->requests().size() + m_deezer->requests().size(), 0);
    QVERIFY(m_service->memCacheKeys().isEmpty());
    // The directory is not even created, so these calls end before they touch the disk, just as
    // they send no request and leave no key in memory.
    QVERIFY(!QDir(m_paths->userDocumentsDir() + QStringLiteral("/audio_art")).exists());
}

void AudioArtworkServiceTest::durationRange_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("accepted");
    // Both ends belong to the range, 20 s and 30 min. The outer rows miss it by a single
    // millisecond, which would expose a < written for a <=.
    QTest::addRow("19,999 ms") << qint64(19999) << false;
    QTest::addRow("20,000 ms") << qint64(20000) << true;
    QTest::addRow("1,800,000 ms") << qint64(1800000) << true;
    QTest::addRow("1,800,001 ms") << qint64(1800001) << false;
}

void AudioArtworkServiceTest::durationRange()
{
    QFETCH(qint64, ms);
    QFETCH(bool, accepted);
    // Title, artist and album give the full score of 285 in each row, so the length alone decides
    // whether the answer is accepted.
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"),
                                                                  QStringLiteral("Tidelines"), ms, QString()}}),
                                                    "application/json"));
    const auto found = testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    QCOMPARE(bool(found), accepted);
    if (accepted) {
        QCOMPARE(found->durationMs, ms);
        QCOMPARE(found->score, 285);
        QCOMPARE(found->catalogue, QStringLiteral("iTunes"));
        QCOMPARE(found->variant, QStringLiteral("seed"));
        // 285 is past 200: the first variant's iTunes answer ends the probe.
        QCOMPARE(m_itunes->requests().size(), 1);
        // One request at each catalogue means that both were asked about the "seed" variant and
        // that "title-only" was not sent.
        QCOMPARE(m_deezer->requests().size(), 1);
    }
}

// Lengths no track has, written straight into the answers' JSON: none may wrap into a duration.
void AudioArtworkServiceTest::hostileDurations_data()
{
    // Raw JSON text and not numbers, because 1e300 and 2^63 do not fit the qint64 that
    // itunesReply() takes.
    QTest::addColumn<QByteArray>("itunesMillis");
    QTest::addColumn<QByteArray>("deezerSeconds");
    QTest::addColumn<qint64>("ms"); // -1: none found
    QTest::addRow("plain lengths") << QByteArray("200000") << QByteArray("200") << qint64(200000);
    // iTunes gives no length here, so Deezer's counts: 201 s times 1000 is 201,000 ms. The odd
    // second sets it apart from the row above.
    QTest::addRow("Deezer seconds plain") << QByteArray("null") << QByteArray("201") << qint64(201000);
    QTest::addRow("1e300") << QByteArray("1e300") << QByteArray("1e300") << qint64(-1);
    QTest::addRow("negative") << QByteArray("-200000") << QByteArray("-200") << qint64(-1);
    // One more than the largest qint64, so it cannot be converted as it stands.
    QTest::addRow("2^63") << QByteArray("9223372036854775808") << QByteArray("9223372036854775808") << qint64(-1);
    // Times 1000 this is 2^64 + 200,384: wrapped, it would look like a 200 s song.
    QTest::addRow("seconds that wrap to a song's length") << QByteArray("null") << QByteArray("18446744073709752") << qint64(-1);
}

void AudioArtworkServiceTest::hostileDurations()
{
    QFETCH(QByteArray, itunesMillis);
    QFETCH(QByteArray, deezerSeconds);
    QFETCH(qint64, ms);
    // The reply is spliced together as text so that the row's number reaches the parser digit for
    // digit.
    m_itunes->serve("/search", ScriptedResponse::ok(R"({"results":[{"trackName":"Paper Boats","artistName":"Nova Reyes",)"
                                                    R"("collectionName":"Tidelines","trackTimeMillis":)"
                                                        + itunesMillis + "}]}",
                                                    "application/json"));
    m_deezer->serve("/search", ScriptedResponse::ok(R"({"data":[{"title":"Paper Boats","artist":{"name":"Nova Reyes"},)"
                                                    R"("album":{"title":"Tidelines"},"duration":)"
                                                        + deezerSeconds + "}]}",
                                                    "application/json"));
    const auto found = testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    // An empty result is mapped to -1, the rows' mark for "none found", so one comparison covers
    // both cases.
    QCOMPARE(found ? found->durationMs : qint64(-1), ms);
}

void AudioArtworkServiceTest::durationScoreFloor_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<int>("score");
    // Only part of the title matches and the artist not at all: 70 times the share of the
    // query's words, rounded.
    QTest::addRow("5 of 12 words: 29, below the floor")
        << QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima")
        << QStringLiteral("alpha bravo charlie delta echo xray") << 29;
    // 70 * 3 / 7 is exactly 30, while the row above gives 70 * 5 / 12 = 29.17, rounded to 29. The
    // rows lie one point apart on either side of the floor. "xray" is not in the query, so the
    // candidate is no literal part of it and just the share of words counts.
    QTest::addRow("3 of 7 words: 30, at the floor") << QStringLiteral("alpha bravo charlie delta echo foxtrot golf")
                                                    << QStringLiteral("alpha bravo charlie xray") << 30;
}

void AudioArtworkServiceTest::durationScoreFloor()
{
    QFETCH(QString, query);
    QFETCH(QString, candidate);
    QFETCH(int, score);
    // Shares no word with "Other Band", so the artist adds nothing to the score.
    const QString artist = QStringLiteral("Zed Quartet");
    // The score is checked directly first. If the lookup below then fails, the floor is at fault
    // and not the scoring.
    QCOMPARE(AudioArtworkService::scoreCandidate(QString(), QStringLiteral("Other Band"), candidate, artist, query), score);
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{candidate, QStringLiteral("Other Band"), QString(), 200000, QString()}}),
                                                    "application/json"));
    const auto found = testsupport::awaitTask(m_service->fetchTrackDurationScored(artist, query));
    // The floor is inclusive: 30 is accepted, 29 is not, although the length of 200,000 ms is well
    // inside the range.
    QCOMPARE(bool(found), score >= 30);
    if (found) {
        QCOMPARE(found->score, 30);
        QCOMPARE(found->durationMs, 200000);
    }
}

void AudioArtworkServiceTest::requestShape()
{
    // The result is ignored; the call is made for the requests it leaves with the two servers.
    testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    QVERIFY(!m_itunes->requests().isEmpty());
    const testsupport::RecordedRequest first = m_itunes->requests().first();
    // The path is compared as sent, encoding included: artist before title, and spaces as %20 and
    // not as a plus sign.
    QCOMPARE(first.path, QByteArray("/search?term=Nova%20Reyes%20Paper%20Boats&media=music&entity=song&limit=8"));
    QCOMPARE(first.header("User-Agent"), QByteArray("Mozilla/5.0 (Android) Corvane/1.0"));
    QCOMPARE(first.header("Accept"), QByteArray("application/json,image/*,*/*"));
    QVERIFY(!first.hasHeader("Cookie"));
    // The recorded path has no scheme or host. A made-up host is put in front so that QUrl can
    // parse it and the query can be read item by item.
    const QUrlQuery deezer(QUrl::fromEncoded("http://h" + m_deezer->requests().first().path));
    // Deezer gets a query by field, with artist and title quoted separately, where iTunes gets one
    // plain term. FullyDecoded turns the escaped quotes and spaces back before the comparison.
    QCOMPARE(deezer.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("artist:\"Nova Reyes\" track:\"Paper Boats\""));
    QCOMPARE(deezer.queryItemValue(QStringLiteral("limit")), QStringLiteral("8"));
}

void AudioArtworkServiceTest::missMarkerLasts_data()
{
    QTest::addColumn<qint64>("ageS");
    QTest::addColumn<bool>("looksAgain");
    // A marker lasts 24 * 3600 = 86,400 s. One second less and it still holds; at exactly that age
    // it has run out.
    QTest::addRow("86,399 s: still a miss") << qint64(86399) << false;
    QTest::addRow("86,400 s: looked up again") << qint64(86400) << true;
}

void AudioArtworkServiceTest::missMarkerLasts()
{
    QFETCH(qint64, ageS);
    QFETCH(bool, looksAgain);
    // cacheKey() takes the title first and then the artist, the reverse of fetchArtwork(). Swapped
    // arguments would compile and name another file.
    const QString key = AudioArtworkService::cacheKey(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"));
    const QString marker = m_service->cacheFileFor(key);
    QDir().mkpath(QFileInfo(marker).absolutePath());
    QFile file(marker);
    // Opening and closing without a write leaves an empty file. An empty file at the place where
    // the cover would be is what marks a miss.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // setFileTime() needs an open file. Nothing is written after the time is set, as a write would
    // stamp the file with the present again.
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime written = m_clock->now().addSecs(-ageS);
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(!testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"))));
    // The request count shows whether the marker was believed: at 86,399 s no request goes out, at
    // 86,400 s the catalogue is asked and misses again.
    QCOMPARE(!m_itunes->requests().isEmpty(), looksAgain);
    // A repeated miss writes the marker again.
    QCOMPARE(QFileInfo(marker).lastModified() > written.addSecs(1), looksAgain);
}

QByteArray AudioArtworkServiceTest::largePicture()
{
    // Noise does not compress: a 1200 px PNG of it is over 4 MB.
    QImage noise(1200, 1200, QImage::Format_RGB32);
    // A fixed seed, so that each run produces the same picture.
    QRandomGenerator random(113);
    for (int y = 0; y < noise.height(); ++y) {
        // Each pixel gets 24 random bits under an opaque alpha byte. That makes 1200 * 1200 * 3 =
        // 4,320,000 bytes of noise, which PNG can hardly shrink.
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray large;
    QBuffer buffer(&large);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    return large;
}

void AudioArtworkServiceTest::artworkHitIsWrittenToDisk_data()
{
    const QByteArray large = largePicture();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("keptEdge"); // 0: nothing kept; else the edge of what is kept
    QTest::addColumn<bool>("asItCame");
    // 64 px is small enough to be kept untouched, so the very bytes that were served are expected
    // back.
    QTest::addRow("small picture, kept as it came") << testsupport::solidPng(qRgb(0, 120, 200), 64) << 64 << true;
    QTest::addRow("4 MB picture, kept as a small copy") << large << int(audio::AudioMetadataService::kCoverEdge) << false;
    // The test serves this as image/jpeg like the others, so the declared type does not help it:
    // the bytes are no picture, and the answer counts as a miss.
    QTest::addRow("page sent as a picture") << QByteArray("<html><body>no art</body></html>") << 0 << false;
}

// What the catalogue answers is outside input that the tiles and the player hold while they show
// it: only a small copy of it is returned and written to disk, and an answer that is no picture is
// a miss.
void AudioArtworkServiceTest::artworkHitIsWrittenToDisk()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, keptEdge);
    QFETCH(bool, asItCame);
    m_itunes->serve("/art/100x100bb.jpg", ScriptedResponse::withStatus(404)); // the small size is never asked for
    // The reply links the 100x100bb picture, and the service asks for the 1200x1200bb one in its
    // place. The picture is served at the large address, so a lookup that followed the link
    // unchanged would find nothing.
    m_itunes->serve("/art/1200x1200bb.jpg", ScriptedResponse::ok(answer, "image/jpeg"));
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"),
                                                                  QString(), 0, m_itunes->url("/art/100x100bb.jpg").toString()}}),
                                                    "application/json"));
    const auto art = testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    QCOMPARE(m_itunes->requestCount("/art/1200x1200bb.jpg"), 1);
    QCOMPARE(m_itunes->requestCount("/art/100x100bb.jpg"), 0);
    const auto file = testsupport::awaitTask(m_service->cachedFile(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
    if (keptEdge == 0) {
        QVERIFY(!art);
        QVERIFY(!file);
        return;
    }
    QVERIFY(art);
    // A small picture must not be encoded again, hence the byte for byte comparison. The large one
    // must come back at less than an eighth of its size.
    if (asItCame)
        QCOMPARE(*art, answer);
    else
        QVERIFY2(art->size() * 8 < answer.size(), QByteArray::number(art->size()));
    const QImage kept = QImage::fromData(*art);
    QCOMPARE(kept.size(), QSize(keptEdge, keptEdge));
    QVERIFY(file);
    QFile written(*file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The disk holds the same bytes that the caller received, so a later read shows the same
    // picture.
    QCOMPARE(written.readAll(), *art);
}

// A disk copy left by an earlier version may be a catalogue's whole answer: it is held only as a
// small copy, with the lookups on or off, and nothing is asked.
void AudioArtworkServiceTest::wholeAnswerOnDiskIsReadAsASmallCopy()
{
    const QByteArray large = largePicture();
    // The key is made from lower-case words while the lookups below use capitals, so this also
    // depends on the key ignoring case.
    const QString path = m_service->cacheFileFor(AudioArtworkService::cacheKey(QStringLiteral("paper boats"), QStringLiteral("nova reyes")));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(large);
    file.close();
    // Switched off comes first, while memory is still empty, so that round has to read the disk.
    // The second may be answered from memory and must give the same small copy.
    for (const bool lookups : {false, true}) {
        settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::MusicLookups, lookups);
        const auto art = testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
        QVERIFY(art);
        QVERIFY2(art->size() * 8 < large.size(), QByteArray::number(art->size()));
        const int edge = audio::AudioMetadataService::kCoverEdge;
        QCOMPARE(QImage::fromData(*art).size(), QSize(edge, edge));
    }
    QCOMPARE(m_itunes->requests().size(), 0);
    QCOMPARE(m_deezer->requests().size(), 0);
}

void AudioArtworkServiceTest::lookupDuringAWipeKeepsNothing_data()
{
    QTest::addColumn<bool>("found");
    QTest::addRow("a cover found") << true;
    QTest::addRow("no cover: a miss") << false;
}

// "Delete all data" while a catalogue is asked: what it answers is handed back, but no cover and
// no miss marker is written to disk, nor kept in memory, so the next ask asks again.
void AudioArtworkServiceTest::lookupDuringAWipeKeepsNothing()
{
    QFETCH(bool, found);
    const QByteArray picture = testsupport::solidPng(qRgb(0, 120, 200), 64);
    m_itunes->serve("/art/1200x1200bb.jpg", ScriptedResponse::ok(picture, "image/jpeg"));
    // Without an art link the song still matches but offers no cover, which is how the miss row
    // comes about.
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QString(), 0,
                                                                  found ? m_itunes->url("/art/100x100bb.jpg").toString() : QString()}}),
                                                    "application/json"));
    // The task starts running at the call and stops at its first wait, so the wipe announced next
    // falls in the middle of the lookup.
    auto asking = m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")); // waits on the catalogue
    platform::DataWipe::instance().announce();
    const auto art = testsupport::awaitTask(std::move(asking));
    QCOMPARE(art.has_value(), found);
    const QString file = m_service->cacheFileFor(AudioArtworkService::cacheKey(QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes")));
    QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    const qsizetype asked = m_itunes->requests().size();
    QCOMPARE(testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"))).has_value(), found);
    // More requests than before: neither a copy in memory nor a marker on disk answered this
    // second ask.
    QVERIFY(m_itunes->requests().size() > asked);
    // Asked after the wipe, the answer is kept as ever.
    QVERIFY(QFileInfo::exists(file));
}

// A cover asked for after "Delete all data", while a lookup of before still runs, is looked up
// afresh: it never joins that lookup, so nothing of before reaches the memory cache through it.
void AudioArtworkServiceTest::lookupAskedAfterAWipeJoinsNoneOfBefore()
{
    m_itunes->serve("/art/1200x1200bb.jpg", ScriptedResponse::ok(testsupport::solidPng(qRgb(200, 40, 40), 64), "image/jpeg"));
    // One queued answer next to the standing one gives the two lookups different pictures, so the
    // test can tell them apart.
    m_itunes->enqueue("/art/1200x1200bb.jpg", ScriptedResponse::ok(testsupport::solidPng(qRgb(0, 120, 200), 64), "image/jpeg"));
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QString(), 0,
                                                                  m_itunes->url("/art/100x100bb.jpg").toString()}}),
                                                    "application/json"));
    auto before = m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")); // waits on the catalogue
    platform::DataWipe::instance().announce();
    // Same song and same key as the lookup still running. Without the wipe between them this call
    // would share its answer, as concurrentCallsShareOneLookup() shows.
    auto after = m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    const auto old = testsupport::awaitTask(std::move(before));
    const auto fresh = testsupport::awaitTask(std::move(after));
    QVERIFY(old && fresh);
    QVERIFY(*old != *fresh);
    // Two lookups have finished but one key is held, and the comparison below shows that its
    // picture is the one asked for after the wipe.
    QCOMPARE(m_service->memCacheKeys().size(), 1);
    QCOMPARE(testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"))), fresh);
}

// A song's length asked for while "Delete all data" runs is handed back but not remembered: the
// next ask asks the catalogue again.
void AudioArtworkServiceTest::lengthLookedUpDuringAWipeIsNotKept()
{
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QString(),
                                                                  qint64(215000), QString()}}),
                                                    "application/json"));
    auto asking = m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    platform::DataWipe::instance().announce();
    const auto found = testsupport::awaitTask(std::move(asking));
    QVERIFY(found);
    QCOMPARE(found->durationMs, 215000);
    // Lengths have a cache of their own, apart from the covers' memCacheKeys(). It is still empty
    // although a length was just handed back.
    QCOMPARE(m_service->durationCacheKeys(), QStringList());
    const qsizetype asked = m_itunes->requests().size();
    QVERIFY(testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"))));
    QVERIFY(m_itunes->requests().size() > asked);
    // This lookup began after the wipe, so its length is remembered as usual.
    QCOMPARE(m_service->durationCacheKeys().size(), 1);
}

void AudioArtworkServiceTest::concurrentCallsShareOneLookup()
{
    auto slow = ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QString(),
                                                   qint64(215000), QString()}}),
                                     "application/json");
    // The delay keeps the first lookup waiting on its answer while the second call is made; an
    // instant answer would prove less about sharing.
    slow.headerDelayMs = 100;
    m_itunes->serve("/search", slow);
    // Both tasks are started before either is awaited. Awaiting the first right here would let it
    // finish, and the second would then test the memory cache and not the sharing.
    QCoro::Task<std::optional<audio::TrackDurationLookup>> first =
        m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    QCoro::Task<std::optional<audio::TrackDurationLookup>> second =
        m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"));
    const auto a = testsupport::awaitTask(std::move(first));
    const auto b = testsupport::awaitTask(std::move(second));
    QVERIFY(a && b);
    QCOMPARE(a->durationMs, 215000);
    QCOMPARE(b->durationMs, 215000);
    // Two calls and one request: the second call waited for the first one's answer.
    QCOMPARE(m_itunes->requests().size(), 1);
    // Answered from memory afterwards.
    QVERIFY(testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats"))));
    QCOMPARE(m_itunes->requests().size(), 1);
}

void AudioArtworkServiceTest::memoryCacheKeepsEighty()
{
    // Disk hits fill the memory cache without a request.
    const auto title = [](int i) { return QStringLiteral("Song %1").arg(i); };
    // Songs 0 to 80 make 81 files, one more than the cache holds, so the last can be used to force
    // an eviction.
    for (int i = 0; i < 81; ++i) {
        const QString path = m_service->cacheFileFor(AudioArtworkService::cacheKey(title(i), QStringLiteral("nova")));
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Local to the loop body: its destructor flushes and closes the file before any lookup
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testsupport::solidPng(qRgb(0, 0, i), 8));
    }
    for (int i = 0; i < 80; ++i)
        QVERIFY(testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova"), title(i))));
    const QString firstKey = AudioArtworkService::cacheKey(title(0), QStringLiteral("nova"));
    QCOMPARE(m_service->memCacheKeys().size(), 80);
    QCOMPARE(m_service->memCacheKeys().first(), firstKey);
    // A memory hit leaves the order alone; the 81st key evicts the oldest.
    QVERIFY(testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova"), title(0))));
    QCOMPARE(m_service->memCacheKeys().first(), firstKey);
    QVERIFY(testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova"), title(80))));
    QCOMPARE(m_service->memCacheKeys().size(), 80);
    // Song 0 was read a moment ago and goes all the same, because the keys are ordered by when
    // they came in. A cache ordered by last use would have dropped Song 1.
    QVERIFY(!m_service->memCacheKeys().contains(firstKey));
    QCOMPARE(m_service->memCacheKeys().last(), AudioArtworkService::cacheKey(title(80), QStringLiteral("nova")));
    // 80 + 1 + 1 = 82 asks were answered from disk or memory, without a single request to iTunes.
    QCOMPARE(m_itunes->requests().size(), 0);
}

void AudioArtworkServiceTest::lookupsFollowTheSwitch_data()
{
    QTest::addColumn<bool>("artwork"); // else the track's length
    QTest::addRow("artwork") << true;
    QTest::addRow("track length") << false;
}

// With the music lookups switched off no catalogue hears of the song (its title and artist stay on
// the machine) and nothing is remembered of the miss: switched on again, the lookup runs. Artwork
// found earlier is still shown from the disk while the switch is off.
void AudioArtworkServiceTest::lookupsFollowTheSwitch()
{
    QFETCH(bool, artwork);
    const QByteArray image = testsupport::solidPng(qRgb(200, 40, 0), 64);
    m_itunes->serve("/art/1200x1200bb.jpg", ScriptedResponse::ok(image, "image/jpeg"));
    m_itunes->serve("/search", ScriptedResponse::ok(itunesReply({{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QString(),
                                                                  qint64(215000), m_itunes->url("/art/100x100bb.jpg").toString()}}),
                                                    "application/json"));
    // Deezer answers with an empty list, so the expected length of 215,000 ms can come from iTunes
    // alone.
    m_deezer->serve("/search", ScriptedResponse::ok(R"({"data":[]})", "application/json"));
    // Wraps either kind of lookup in a QVariant, where an invalid one means nothing was found. The
    // checks below then serve both rows.
    const auto lookUp = [&]() -> QVariant {
        if (artwork) {
            const auto bytes = testsupport::awaitTask(m_service->fetchArtwork(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
            return bytes ? QVariant(*bytes) : QVariant();
        }
        const auto found = testsupport::awaitTask(m_service->fetchTrackDurationScored(QStringLiteral("Nova Reyes"), QStringLiteral("Paper Boats")));
        return found ? QVariant(found->durationMs) : QVariant();
    };
    const QVariant expected = artwork ? QVariant(image) : QVariant(qint64(215000));
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.musicLookups()); // on unless the user turns it off

    prefs.set(settings::BrowserPrefs::Setting::MusicLookups, false);
    // This ask must leave no trace: a miss kept in memory or on disk would answer the ask after
    // the switch is back on and fail it.
    QVERIFY(!lookUp().isValid());
    QCOMPARE(m_itunes->requests().size(), 0);
    QCOMPARE(m_deezer->requests().size(), 0);

    prefs.set(settings::BrowserPrefs::Setting::MusicLookups, true);
    QCOMPARE(lookUp(), expected);
    QVERIFY(m_itunes->requestCount("/search") >= 1);
    if (artwork) {
        // The recorded requests are dropped so that the zero below counts just the ask made with
        // the switch off.
        m_itunes->clearRequests();
        prefs.set(settings::BrowserPrefs::Setting::MusicLookups, false);
        QCOMPARE(lookUp(), expected);
        QCOMPARE(m_itunes->requests().size(), 0);
    }
}

// QImage works without a GUI application, so the picture fixtures do not need one.
QTEST_GUILESS_MAIN(AudioArtworkServiceTest)
#include "audioartworkservicetest.moc"
