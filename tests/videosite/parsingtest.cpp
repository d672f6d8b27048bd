/*
 * Checks the readers of a video site's answers against literal inputs: links and ids, durations
 * and relative dates, inline page JSON, player responses, DASH and HLS manifests, caption tracks
 * and cookies. Most tests are tables, where a function ending in _data supplies rows and its
 * namesake runs once for each. Failures are compared as text, because failureOf() turns the two
 * main error families into a prefixed string that fits a table column. The links under vsite.test
 * and vs.test depend on initTestCase() having set the service hosts. The later tests pin the
 * limits on size, depth and count, and what a stopped read does.
 */
#include "videosite/errors.h"
#include "videosite/ids.h"
#include "videosite/manifests.h"
#include "videosite/offthread.h"
#include "videosite/parsing.h"
#include "videosite/playerresponse.h"
#include "videosite/site.h"
#include "videosite/streams.h"
#include "videosite/videoclient.h"
#include "videosite/watchpage.h"

#include "platform/clock.h"
#include "platform/servicehosts.h"
#include "support/videositefake.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::videosite;

namespace {
// Returns the id, or the error's message behind "! ", so that one expected column can serve
// accepted and rejected rows. The prefix keeps a message from ever equalling an id. Only
// ArgumentError is turned into text; another exception leaves the helper and fails the test.
QString idOrReject(const QString &input)
{
    try {
        return VideoId(input).value();
    } catch (const ArgumentError &error) {
        return QStringLiteral("! ") + error.message();
    }
}

// Runs f and names the family of what it throws: "defect: " or "recoverable: " before the message.
// The tables depend on that prefix, since two errors with the same wording but different families
// must not compare equal. Exceptions outside both families pass through to the caller.
template <typename F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const Defect &error) {
        return QStringLiteral("defect: ") + error.message();
    } catch (const RecoverableError &error) {
        return QStringLiteral("recoverable: ") + error.message();
    }
    // An empty string means that f returned normally, which is why rows that expect success carry
    // an empty failure.
    return {};
}

// One read that answers and one that throws, each on the thread pool.
QCoro::Task<> readTwice(QThread *&reader, std::optional<int> &value, QString &failure)
{
    // The results go out through references to the caller's locals, so these must outlive the
    // coroutine. The order of writes matters to the caller: reader is set on the pool, then value,
    // and failure last, so a filled failure tells that the other two are ready.
    QCoro::Task<int> answering = readOffThread(corvane::platform::ReadStop(), corvane::platform::CancelToken(), [&reader] {
        reader = QThread::currentThread();
        return 7;
    });
    value = co_await answering;
    try {
        // The lambda needs its "-> int": a body that only throws would have its return type
        // deduced as void and no longer match a Task<int>.
        QCoro::Task<int> failing = readOffThread(corvane::platform::ReadStop(), corvane::platform::CancelToken(), []() -> int { throw FormatError(u"bad"_s); });
        co_await failing;
    } catch (const FormatError &error) {
        failure = error.message();
    }
}

// Builds a stream whose fixed fields show up in expected texts: a size of 1024 prints as "1.00 KB"
// and a frame rate of 30 gives the "p30" in "1920x1080p30". Changing a default here therefore
// changes what valueTypes() and describeTable() must expect.
StreamInfo stream(StreamInfo::Kind kind, qint64 tag, qint64 bits, VideoResolution resolution = {}, QString codecs = QStringLiteral("x"))
{
    StreamInfo info;
    info.kind = kind;
    info.tag = tag;
    info.container = StreamContainer{QStringLiteral("mp4")};
    info.bitrate = Bitrate{bits};
    info.size = FileSize{1024};
    info.videoResolution = resolution;
    info.framerate = Framerate{30};
    // Asked only after the kind and resolution are filled in, so that hasVideo() answers for the
    // finished stream. The label is a fixed "720p" whatever the resolution says.
    info.qualityLabel = info.hasVideo() ? QStringLiteral("720p") : QString();
    info.codec = MediaType{QStringLiteral("video"), QStringLiteral("mp4"), {}};
    // An empty argument leaves the codecs parameter out altogether rather than adding one with an
    // empty value. describeTable() uses this for its row without codecs.
    if (!codecs.isEmpty())
        info.codec.parameters.append({QStringLiteral("codecs"), codecs});
    return info;
}
} // namespace

// The class has no data members, so the tests pass nothing to each other through it. Qt Test finds
// the private slots by name: a slot and its _data partner must keep matching names, or the table
// is not used.
class ParsingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name once, before the first test. If it is renamed it becomes
    // an ordinary test and no longer surely runs first.
    void initTestCase()
    {
        // The hosts live in one shared instance, so what is set here holds for the whole run.
        // Later expectations are spelled with these values, for example the thumbnail links under
        // img.vsite.test in idValues().
        auto &hosts = corvane::platform::ServiceHosts::instance();
        hosts.setBaseUrl(QStringLiteral("videosite.web"), QUrl(QStringLiteral("https://www.vsite.test")));
        hosts.setBaseUrl(QStringLiteral("videosite.shortLink"), QUrl(QStringLiteral("https://vs.test")));
        hosts.setBaseUrl(QStringLiteral("videosite.image"), QUrl(QStringLiteral("https://img.vsite.test")));
        hosts.setBaseUrl(QStringLiteral("videosite.linkDomain"), QUrl(QStringLiteral("https://vsite.test")));
    }

    // The rows separate a match on the link's host from a match on its text. The domain itself, a
    // name under it and the short-link host count; the same letters in a path, a query or plain
    // text do not.
    void siteLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("site");
        QTest::addRow("main domain") << u"https://vsite.test/watch?v=dQw4w9WgXcQ"_s << true;
        QTest::addRow("a name under it") << u"https://m.vsite.test/watch?v=dQw4w9WgXcQ"_s << true;
        QTest::addRow("short link") << u"https://vs.test/dQw4w9WgXcQ"_s << true;
        // This host is none of those set in initTestCase(), yet it must be recognised.
        QTest::addRow("privacy-enhanced embed") << u"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ"_s << true;
        QTest::addRow("any case") << u"HTTPS://WWW.VSITE.TEST/"_s << true;
        // The player's copy matched the domain anywhere in the text.
        QTest::addRow("named in the query only") << u"https://a.test/?u=https://vsite.test/watch"_s << false;
        QTest::addRow("named in the path only") << u"https://a.test/vsite.test/x"_s << false;
        // The host ends with the letters of the domain but has no dot before them, so a plain
        // "ends with" check would wrongly accept it. The next row covers the opposite end, where
        // the domain is only the beginning of the host.
        QTest::addRow("inside a longer host") << u"https://evilvsite.test/watch?v=dQw4w9WgXcQ"_s << false;
        QTest::addRow("a host that starts with it") << u"https://vsite.test.a.test/"_s << false;
        QTest::addRow("text, not a link") << u"see vsite.test"_s << false;
        QTest::addRow("empty") << QString() << false;
    }

    void siteLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, site);
        QCOMPARE(site::isSiteLink(link), site);
    }

    // Each link form has its own rule for what may follow the 11 characters of the id. A watch
    // link goes on with "&", while short, embed and live links accept a query. Rejected rows share
    // one message, whatever the reason for the rejection.
    void videoIds_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString bad = QStringLiteral("! Invalid YouTube video ID or URL");
        QTest::addRow("bare") << u"dQw4w9WgXcQ"_s << u"dQw4w9WgXcQ"_s;
        QTest::addRow("any 11 id characters") << u"a_-b_-c_-d0"_s << u"a_-b_-c_-d0"_s;
        QTest::addRow("leading blank") << u" dQw4w9WgXcQ"_s << bad;
        QTest::addRow("watch with more") << u"https://www.vsite.test/watch?v=dQw4w9WgXcQ&t=10s"_s << u"dQw4w9WgXcQ"_s;
        QTest::addRow("watch, v later") << u"https://www.vsite.test/watch?feature=a&v=dQw4w9WgXcQ"_s << u"dQw4w9WgXcQ"_s;
        // A fragment straight after the id is refused, although "&t=10s" in the same place is
        // accepted two rows above.
        QTest::addRow("watch with fragment") << u"https://www.vsite.test/watch?v=dQw4w9WgXcQ#t=1"_s << bad;
        QTest::addRow("short with query") << u"https://vs.test/dQw4w9WgXcQ?si=abc"_s << u"dQw4w9WgXcQ"_s;
        QTest::addRow("embed with query") << u"https://www.vsite.test/embed/dQw4w9WgXcQ?start=4"_s << u"dQw4w9WgXcQ"_s;
        QTest::addRow("shorts at end") << u"https://www.vsite.test/shorts/dQw4w9WgXcQ"_s << u"dQw4w9WgXcQ"_s;
        // The shorts form takes the id only at the end of the link, unlike the live form in the
        // next row, which takes the same kind of query.
        QTest::addRow("shorts with query") << u"https://www.vsite.test/shorts/dQw4w9WgXcQ?feature=share"_s << bad;
        QTest::addRow("live with query") << u"https://www.vsite.test/live/dQw4w9WgXcQ?si=x"_s << u"dQw4w9WgXcQ"_s;
        QTest::addRow("other site") << u"https://www.other.test/watch?v=dQw4w9WgXcQ"_s << bad;
        QTest::addRow("too short") << u"dQw4w9WgXc"_s << bad;
        QTest::addRow("empty") << u""_s << bad;
    }

    void videoIds()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(idOrReject(input), expected);
    }

    // Covers what the small value types promise: equality by content, equal hashes for equal
    // values, and the exact text of their JSON, links and descriptions.
    void idValues()
    {
        const VideoId id(QStringLiteral("dQw4w9WgXcQ"));
        QCOMPARE(VideoId::fromString(id), id);
        QCOMPARE(encodeJson(id.toJson()), QStringLiteral("{\"value\":\"dQw4w9WgXcQ\"}"));
        const ThumbnailSet a(QStringLiteral("dQw4w9WgXcQ"));
        QCOMPARE(a, ThumbnailSet(QStringLiteral("dQw4w9WgXcQ")));
        QCOMPARE(a.maxResUrl(), QStringLiteral("https://img.vsite.test/vi/dQw4w9WgXcQ/maxresdefault.jpg"));
        QCOMPARE(a.lowResUrl(), QStringLiteral("https://img.vsite.test/vi/dQw4w9WgXcQ/default.jpg"));
        // An unset count differs from a count of zero. With likeCount unset in views and 0 in
        // noLikes the two must be unequal, and toString() prints the unset one as null.
        const Engagement views{5, {}, {}};
        const Engagement sameViews{5, {}, {}};
        const Engagement noLikes{5, 0, {}};
        QCOMPARE(views, sameViews);
        QVERIFY(!(noLikes == views));
        QCOMPARE(qHash(views), qHash(sameViews));
        QCOMPARE((Engagement{5, {}, 2}).toString(), QStringLiteral("Engagement(viewCount: 5, likeCount: null, dislikeCount: 2)"));
    }

    // The accepted id is "UC" followed by 22 characters. An empty expected value marks an input
    // that must be rejected, so the table needs no separate failure column.
    void channelIds_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("bare") << u"UCabcdefghijklmnopqrstuv"_s << u"UCabcdefghijklmnopqrstuv"_s;
        QTest::addRow("link with slash") << u"https://www.vsite.test/channel/UCabcdefghijklmnopqrstuv/"_s << u"UCabcdefghijklmnopqrstuv"_s;
        QTest::addRow("no UC") << u"XXabcdefghijklmnopqrstuv"_s << u""_s;
        QTest::addRow("empty") << u""_s << u""_s;
    }

    void channelIds()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // An input that is accepted against expectation fails here, as its value is compared with
        // an empty string. In the catch branch the row must be one of the rejected ones, and the
        // error must name the argument as well as give the message.
        try {
            QCOMPARE(ChannelId(input).value(), expected);
        } catch (const ArgumentError &error) {
            QVERIFY(expected.isEmpty());
            QCOMPARE(error.message(), QStringLiteral("Invalid channel id"));
            QCOMPARE(error.name(), QStringLiteral("value"));
        }
    }

    // Ids are kept as written, including their case, and links give up their list parameter. The
    // last row is a link that has such a parameter and still gives no id. An empty expected value
    // means none.
    void playlistIds_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("WL") << u"WL"_s << u"WL"_s;
        QTest::addRow("rdmm lower") << u"rdmm"_s << u"rdmm"_s;
        QTest::addRow("case kept") << u"PLabc_-123"_s << u"PLabc_-123"_s;
        QTest::addRow("one letter") << u"X"_s << u""_s;
        QTest::addRow("space") << u"PL abc"_s << u""_s;
        QTest::addRow("playlist link") << u"https://www.vsite.test/playlist?list=PLx&index=2"_s << u"PLx"_s;
        QTest::addRow("watch link") << u"https://www.vsite.test/watch?v=dQw4w9WgXcQ&list=PLx"_s << u"PLx"_s;
        QTest::addRow("embed, one segment") << u"https://www.vsite.test/embed/videoseries?list=PLx"_s << u""_s;
    }

    void playlistIds()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PlaylistId::parsePlaylistId(input).value_or(QString()), expected);
        // Parsing reports a bad input as no value, while the constructor throws for it. The braces
        // in PlaylistId{input} matter: with round brackets the statement would declare a new
        // variable named input instead of constructing from the text.
        if (expected.isEmpty())
            QCOMPARE(failureOf([&] { PlaylistId{input}; }), QStringLiteral("defect: Invalid url"));
    }

    // Three outcomes are told apart: a number of seconds, no duration (-1 with an empty failure),
    // and a thrown error. Unreadable or out-of-range text gives no duration; only a wrong number
    // of parts throws.
    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: none
        QTest::addColumn<QString>("failure");
        // 4 minutes and 13 seconds: 4 * 60 + 13 = 253. The next row adds hours: 3600 + 2 * 60 + 3
        // = 3723.
        QTest::addRow("m:s") << u"4:13"_s << qint64(253) << u""_s;
        QTest::addRow("h:m:s") << u"1:02:03"_s << qint64(3723) << u""_s;
        QTest::addRow("s") << u"45"_s << qint64(45) << u""_s;
        QTest::addRow("LIVE") << u"LIVE"_s << qint64(-1) << u""_s;
        QTest::addRow("SHORTS") << u"SHORTS"_s << qint64(-1) << u""_s;
        QTest::addRow("blank") << u"  "_s << qint64(-1) << u""_s;
        QTest::addRow("not a number") << u"4:1x"_s << qint64(-1) << u""_s;
        QTest::addRow("negative part") << u"1:-30"_s << qint64(-1) << u""_s;
        QTest::addRow("signed part") << u"+1:30"_s << qint64(-1) << u""_s;
        // Seconds after a colon must stay below 60, while the leading hours in the next row have
        // no such limit: 100 * 3600 = 360000.
        QTest::addRow("seconds past 59") << u"1:75"_s << qint64(-1) << u""_s;
        QTest::addRow("hours unbounded") << u"100:00:00"_s << qint64(360000) << u""_s;
        QTest::addRow("too many digits") << u"99999999999999999999:00"_s << qint64(-1) << u""_s;
        // The number itself is the largest that 64 bits hold, so it parses; it is the
        // multiplication by 60 that no longer fits. The row before fails earlier, because its
        // digits do not fit at all.
        QTest::addRow("minutes that overflow") << u"9223372036854775807:00"_s << qint64(-1) << u""_s;
        QTest::addRow("four parts") << u"1:02:03:04"_s << qint64(-1) << u"defect: Invalid duration parts"_s;
    }

    void durations()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        QFETCH(QString, failure);
        std::optional<Duration> value;
        // When toDuration() throws, value keeps its empty state and is reported as -1 below, so
        // rows with a failure must list -1 as well.
        QCOMPARE(failureOf([&] { value = StringUtility::toDuration(text); }), failure);
        QCOMPARE(value ? value->count() : -1, seconds);
    }

    // Units have fixed lengths: a week is 7 days, a month 30 and a year 365, so "1 month ago" is
    // 2592000 seconds whatever the calendar says. A leading word such as "Streamed" is passed
    // over.
    void relativeDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("secondsAgo"); // -1: none
        QTest::addColumn<QString>("failure");
        QTest::addRow("days") << u"3 days ago"_s << qint64(3 * 86400) << u""_s;
        QTest::addRow("streamed weeks") << u"Streamed 2 weeks ago"_s << qint64(14 * 86400) << u""_s;
        QTest::addRow("month") << u"1 month ago"_s << qint64(30 * 86400) << u""_s;
        // Amounts that lead to no usable date are recoverable and quote the whole text. The three
        // rows of this kind reach the limit at different sizes, from an amount that fits easily in
        // 64 bits to the largest one that does.
        QTest::addRow("huge years") << u"99999999999999 years ago"_s << qint64(-1)
                                    << u"recoverable: Time out of range: 99999999999999 years ago"_s;
        QTest::addRow("years past any calendar") << u"999999999 years ago"_s << qint64(-1)
                                                 << u"recoverable: Time out of range: 999999999 years ago"_s;
        // Far back but still a date, so it must be accepted. The qint64 comes first because the
        // product, 315360000000, does not fit in an int and the multiplication runs from left to
        // right.
        QTest::addRow("ten thousand years") << u"10000 years ago"_s << qint64(10000) * 365 * 86400 << u""_s;
        QTest::addRow("years that overflow") << u"9223372036854775807 years ago"_s << qint64(-1)
                                             << u"recoverable: Time out of range: 9223372036854775807 years ago"_s;
        QTest::addRow("negative amount") << u"-3 days ago"_s << qint64(-1) << u"recoverable: Invalid number: -3"_s;
        QTest::addRow("one word") << u"yesterday"_s << qint64(-1) << u""_s;
        QTest::addRow("bad amount") << u"x days ago"_s << qint64(-1) << u"recoverable: Invalid number: x"_s;
        // An unknown unit is a defect, while an unreadable amount is recoverable, so the two rows
        // differ in prefix as well as in message.
        QTest::addRow("bad unit") << u"3 fortnights ago"_s << qint64(-1)
                                  << "defect: Couldn't parse fortnights unit of time. Please report this to Corvane support!";
    }

    void relativeDates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, failure);
        // toDateTime() takes no clock argument, so the fake clock has to exist, with its time set,
        // before the call. With a fixed now the difference is exact to the second; with the real
        // time it could drift while the test runs.
        corvane::platform::FakeClock clock;
        const QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        clock.setWallTime(now);
        std::optional<QDateTime> value;
        QCOMPARE(failureOf([&] { value = StringUtility2::toDateTime(text); }), failure);
        // Counted from the parsed date towards now, so a date in the past gives a positive number.
        QCOMPARE(value ? value->secsTo(now) : -1, secondsAgo);
    }

    void numbersAndLookups()
    {
        QCOMPARE(StringUtility2::parseInt(QStringLiteral("1,234,567 views")), std::optional<qint64>(1234567));
        QCOMPARE(StringUtility2::parseInt(QStringLiteral("No views")), std::nullopt);
        // The digits are gathered and everything else is dropped, the decimal point and the "M"
        // included: "1.2M views" gives 12, not 1200000. The comma in the first case goes the same
        // way.
        QCOMPARE(StringUtility2::parseInt(QStringLiteral("1.2M views")), std::optional<qint64>(12));
        // Only text that is blank throughout becomes none; other text comes back with its outer
        // spaces, untrimmed.
        QCOMPARE(StringUtility::nullIfWhitespace(QStringLiteral(" a ")), std::optional<QString>(QStringLiteral(" a ")));
        QCOMPARE(StringUtility::nullIfWhitespace(QStringLiteral("   ")), std::nullopt);
        // Thirteen characters cover "recoverable: " and leave the rest of the message open, so
        // this pins the error family and not its wording.
        QCOMPARE(failureOf([] { StringUtility2::tryParseDateTime(QStringLiteral("not a date")); }).left(13), QStringLiteral("recoverable: "));

        const Json data = Json::parse(R"({"contents":[],"list":[{"title":"t"}],"text":"x","n":1})");
        // A path that leads nowhere gives null instead of throwing. The three cases are an index
        // past the end of an empty list, a name used as an index, and a negative index.
        QCOMPARE(GetOrNullMap::getJson(data, QStringLiteral("contents/0/title")), nullptr);
        QCOMPARE(GetOrNullMap::getJson(data, QStringLiteral("list/x/title")), nullptr);
        QCOMPARE(GetOrNullMap::getJson(data, QStringLiteral("list/-1/title")), nullptr);
        QCOMPARE(GetOrNullMap::getJsonString(data, QStringLiteral("list/0/title")), std::optional<QString>(QStringLiteral("t")));
        // The same number read as a string fails in two ways: by path it is a defect, by direct
        // key it is recoverable. Callers that catch only one family depend on which function they
        // use.
        QCOMPARE(failureOf([&] { GetOrNullMap::getJsonString(data, QStringLiteral("n")); }).left(7), QStringLiteral("defect:"));
        QCOMPARE(failureOf([&] { GetOrNullMap::getString(data, "n"); }), QStringLiteral("recoverable: Invalid type: int should be String"));
        QCOMPARE(failureOf([&] { GetOrNullMap::getList(data, "text"); }), QStringLiteral("recoverable: Invalid type: String should be of type List"));
        QCOMPARE(failureOf([&] { GetOrNullMap::get(data, "text"); }).left(7), QStringLiteral("defect:"));
        // A run without text is not skipped but adds the word "null", so "a", nothing and "b" give
        // "anullb".
        QCOMPARE(RunsParser::parseRuns(Json::parse(R"([{"text":"a"},{"x":1},{"text":"b"}])")), QStringLiteral("anullb"));
    }

    void queryParameters()
    {
        // A parameter that is already present is replaced where it stands, and a new one goes to
        // the end: b keeps its second place and c follows it.
        const QUrl url = UriUtils::replaceQueryParameters(QUrl(QStringLiteral("https://h.test/p?a=1&b=2")),
                                                          {{QStringLiteral("b"), QStringLiteral("3")}, {QStringLiteral("c"), QStringLiteral("4")}});
        QCOMPARE(url.query(), QStringLiteral("a=1&b=3&c=4"));
        // A repeated name collapses into one: the first fmt takes the new value, the second
        // disappears, and x stays after it.
        const QUrl repeated = UriUtils::replaceQueryParameters(QUrl(QStringLiteral("https://h.test/p?fmt=a&x=1&fmt=b")), {{QStringLiteral("fmt"), QStringLiteral("vtt")}});
        QCOMPARE(repeated.query(), QStringLiteral("fmt=vtt&x=1"));
    }

    void extractJson()
    {
        // The value of b holds braces and an escaped quote inside a string. A scan that counted
        // them as structure would close the object too early. More braces follow after the object,
        // and these must not be taken in either.
        const QString script = QStringLiteral("var ytInitialData = {\"a\":{\"b\":\"}{\\\"\"},\"c\":[1,2]}; var x = {y: 1}; function f() { if (a) { return {}; } }");
        // The counter keeps running across calls, so only the difference around one call says
        // anything.
        const int before = StringUtility::decodeCount();
        const auto object = StringUtility::extractJson(script, QStringLiteral("var ytInitialData = "));
        QVERIFY(object);
        QCOMPARE(encodeJson(*object), QStringLiteral("{\"a\":{\"b\":\"}{\\\"\"},\"c\":[1,2]}"));
        QCOMPARE(StringUtility::decodeCount() - before, 1);

        // One decode however much code with braces follows.
        QString heavy = QStringLiteral("window[\"ytInitialData\"] = {\"k\":1};");
        for (int i = 0; i < 1000; ++i)
            heavy += QStringLiteral("{ }");
        const int start = StringUtility::decodeCount();
        // The separator ends at "=" while the script has a space before the brace, so the reader
        // must pass over that space.
        QCOMPARE(encodeJson(*StringUtility::extractJson(heavy, QStringLiteral("window[\"ytInitialData\"] ="))), QStringLiteral("{\"k\":1}"));
        QCOMPARE(StringUtility::decodeCount() - start, 1);

        // Text that never closes and text that is not JSON both give no value instead of an
        // exception, so a caller can go on to its next candidate.
        QCOMPARE(StringUtility::extractJson(QStringLiteral("var ytInitialData = {\"open\": "), QStringLiteral("var ytInitialData = ")), std::nullopt);
        QCOMPARE(StringUtility::extractJson(QStringLiteral("var ytInitialData = {not json}"), QStringLiteral("var ytInitialData = ")), std::nullopt);
    }

    void genericExtract()
    {
        const std::function<QString(const Json &)> builder = [](const Json &o) { return encodeJson(o); };
        const std::function<void()> fail = [] { throw TransientFailureException(QStringLiteral("none")); };
        const QStringList separators{QStringLiteral("var ytInitialData = "), QStringLiteral("window[\"ytInitialData\"] =")};
        // The first script has no separator and is passed over. The second holds the second
        // separator, which shows that each separator is looked for in more than the first script.
        QCOMPARE(GenericExtract::extractGenericData<QString>({QStringLiteral("x"), QStringLiteral("window[\"ytInitialData\"] = {\"s\":2};")}, separators, builder, fail),
                 QStringLiteral("{\"s\":2}"));
        // The first script with a separator decides for it, even when a later one would read.
        QCOMPARE(GenericExtract::extractGenericData<QString>({QStringLiteral("var ytInitialData = oops"), QStringLiteral("var ytInitialData = {\"a\":1}"),
                                                              QStringLiteral("window[\"ytInitialData\"] = {\"b\":1}")},
                                                             separators, builder, fail),
                 QStringLiteral("{\"b\":1}"));
        // With no script matching, the fail callback decides the error. A flag is used instead of
        // failureOf() so that the exact exception type is checked.
        bool failed = false;
        try {
            GenericExtract::extractGenericData<QString>({QStringLiteral("nothing")}, separators, builder, fail);
        } catch (const TransientFailureException &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void qualityLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("text");
        // "144p" and "1440p60" begin with the same digits, so the two rows guard against a prefix
        // match that takes the shorter label for both. The text form also drops the frame rate:
        // "1440p60" reads back as "1440p".
        QTest::addRow("144p") << u"144p"_s << u"low144"_s << u"144p"_s;
        QTest::addRow("1440p60") << u"1440p60"_s << u"high1440"_s << u"1440p"_s;
        QTest::addRow("240p") << u"240p"_s << u"low240"_s << u"240p"_s;
        QTest::addRow("720p60") << u"720p60"_s << u"high720"_s << u"720p"_s;
        QTest::addRow("2160p") << u"2160p"_s << u"high2160"_s << u"2160p"_s;
        // Labels written as width and height are known for some sizes only. 640x360 and 256x144
        // map to a quality, while 2560x1440 gives unknown although "1440p60" is recognised.
        QTest::addRow("640x360") << u"640x360"_s << u"medium360"_s << u"360p"_s;
        QTest::addRow("256x144") << u"256x144"_s << u"low144"_s << u"144p"_s;
        QTest::addRow("2560x1440") << u"2560x1440"_s << u"unknown"_s << u"Unknown"_s;
        QTest::addRow("none") << u""_s << u"unknown"_s << u"Unknown"_s;
    }

    void qualityLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, quality);
        QFETCH(QString, text);
        // A table cell cannot hold a missing value here, so the empty label stands for one and is
        // turned into nullopt.
        const VideoQuality value = VideoQualityUtil::fromLabel(label.isEmpty() ? std::nullopt : std::optional<QString>(label));
        QCOMPARE(VideoQualityUtil::name(value), quality);
        QCOMPARE(VideoQualityUtil::labelText(value), text);
    }

    // In the expected columns "-" stands for no codec and -1 for no length. Each row isolates one
    // source of data: the list of codecs, the length field, the link's own query, or the cipher
    // text.
    void playerFormats_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("length");
        using corvane::testsupport::VideoSiteFake;
        // With two codecs the first is the video and the second the audio. They come back in lower
        // case, so "avc1.42001E" is expected as "avc1.42001e". The length is sent as a string and
        // still read as a number.
        QTest::addRow("muxed") << VideoSiteFake::format(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", u"https://c.test/a"_s, "\"contentLength\":\"99\"")
                               << u"mp4a.40.2"_s << u"avc1.42001e"_s << u"https://c.test/a"_s << qint64(99);
        // There is no contentLength here, so the length comes from clen in the link: 12345. The
        // next row has neither and gives none.
        QTest::addRow("audio webm") << VideoSiteFake::format(251, "audio/webm; codecs=\"opus\"", u"https://c.test/b?clen=12345&x=1"_s)
                                    << u"opus"_s << u"-"_s << u"https://c.test/b?clen=12345&x=1"_s << qint64(12345);
        QTest::addRow("video one codec") << VideoSiteFake::format(137, "video/mp4; codecs=\"avc1.640028\"", u"https://c.test/c"_s)
                                         << u"-"_s << u"avc1.640028"_s << u"https://c.test/c"_s << qint64(-1);
        // There is no plain link. It is taken from the url parameter inside signatureCipher and
        // percent-decoded, so "%3Fa%3D1" becomes "?a=1".
        QTest::addRow("signature cipher") << QByteArray("{\"itag\":22,\"mimeType\":\"video/mp4; codecs=\\\"avc1, mp4a\\\"\",\"signatureCipher\":\"s=abc&sp=sig&url=https%3A%2F%2Fc.test%2Fd%3Fa%3D1\"}")
                                          << u"mp4a"_s << u"avc1"_s << u"https://c.test/d?a=1"_s << qint64(-1);
    }

    void playerFormats()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, audio);
        QFETCH(QString, video);
        QFETCH(QString, url);
        QFETCH(qint64, length);
        // All rows pass the muxed source, the audio-only one too, so the expected codecs can only
        // come from the format's own JSON.
        const PlayerFormatInfo format(Json::parse(json.toStdString()), StreamSource::muxed);
        QCOMPARE(format.audioCodec().value_or(QStringLiteral("-")), audio);
        QCOMPARE(format.videoCodec().value_or(QStringLiteral("-")), video);
        QCOMPARE(format.url(), url);
        QCOMPARE(format.contentLength().value_or(-1), length);
    }

    void playerResponseMembers()
    {
        // A response with just a status parses. Absent parts show up when they are read: a missing
        // title throws a defect, while missing streams give an empty list. The lower-case "ok"
        // shows that case does not matter.
        const PlayerResponse bare = PlayerResponse::parse(QStringLiteral("{\"playabilityStatus\":{\"status\":\"ok\"}}"));
        QVERIFY(bare.isVideoPlayable());
        QVERIFY(!bare.isLive());
        QCOMPARE(failureOf([&] { bare.videoTitle(); }).left(7), QStringLiteral("defect:"));
        QVERIFY(bare.muxedStreams().isEmpty());
        QVERIFY(!PlayerResponse::parse(QStringLiteral("{\"playabilityStatus\":{\"status\":\"LOGIN_REQUIRED\"}}")).isVideoPlayable());
        // Text that is not JSON is recoverable, whereas valid JSON of the wrong shape, a list
        // instead of an object, is a defect.
        QCOMPARE(failureOf([] { PlayerResponse::parse(QStringLiteral("not json")); }).left(12), QStringLiteral("recoverable:"));
        QCOMPARE(failureOf([] { PlayerResponse::parse(QStringLiteral("[1]")); }).left(7), QStringLiteral("defect:"));

        // A preview id hidden in a base64 (URL alphabet) player response.
        const QByteArray inner = QByteArray("xx&video_id=abcdefghij_&y=1").toBase64(QByteArray::Base64UrlEncoding);
        // The inner text goes into the JSON without escaping, which works because the URL alphabet
        // of base64 has no quotes or backslashes.
        const PlayerResponse paid = PlayerResponse::parse(
            QStringLiteral("{\"playabilityStatus\":{\"status\":\"ERROR\",\"errorScreen\":{\"ypcTrailerRenderer\":{\"playerResponse\":\"%1\"}}}}")
                .arg(QString::fromLatin1(inner)));
        // The id is found by its parameter name between two others and ends at the "&":
        // "xx&video_id=abcdefghij_&y=1" gives "abcdefghij_". This comes from a response whose
        // status is ERROR.
        QCOMPARE(paid.previewVideoId(), std::optional<QString>(QStringLiteral("abcdefghij_")));
    }

    // Units change at multiples of 1024, not 1000, and the change happens at the exact value: 1023
    // is still the small unit and 1024 already the next. 1536 / 1024 gives 1.50. Both types use
    // the same steps and differ only in their unit names.
    void bitratesAndSizes_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("size");
        QTest::addRow("0") << qint64(0) << u"0.00 Bit/s"_s << u"0.00 B"_s;
        QTest::addRow("1023") << qint64(1023) << u"1023.00 Bit/s"_s << u"1023.00 B"_s;
        QTest::addRow("1024") << qint64(1024) << u"1.00 Kbit/s"_s << u"1.00 KB"_s;
        QTest::addRow("1536") << qint64(1536) << u"1.50 Kbit/s"_s << u"1.50 KB"_s;
        QTest::addRow("3 Mi") << qint64(3 * 1024 * 1024) << u"3.00 Mbit/s"_s << u"3.00 MB"_s;
        QTest::addRow("1 Gi") << qint64(1024) * 1024 * 1024 << u"1.00 Gbit/s"_s << u"1.00 GB"_s;
    }

    void bitratesAndSizes()
    {
        QFETCH(qint64, value);
        QFETCH(QString, bitrate);
        QFETCH(QString, size);
        QCOMPARE(Bitrate{value}.toString(), bitrate);
        QCOMPARE(FileSize{value}.toString(), size);
    }

    void valueTypes()
    {
        QCOMPARE(Bitrate{2048}.kiloBitsPerSecond(), 2.0);
        QCOMPARE(StreamContainer::parse(QStringLiteral("MP4")).name, QStringLiteral("mp4"));
        // This container is accepted although the message checked below lists only three names, so
        // the message is not the full list of what parses.
        QCOMPARE(StreamContainer::parse(QStringLiteral("M3U8")).name, QStringLiteral("m3u8"));
        QCOMPARE(failureOf([] { StreamContainer::parse(QStringLiteral("mkv")); }), QStringLiteral("defect: Valid values: mp4, webm, 3gpp"));
        // Width decides first, and height only when the widths are equal: 1280 is less than 1920,
        // then 720 is more than 480. The outer brackets are needed because the macro would
        // otherwise split its arguments at the comma inside the braces.
        QCOMPARE((VideoResolution{1280, 720}).compareTo({1920, 1080}), -1);
        QCOMPARE((VideoResolution{1280, 720}).compareTo({1280, 480}), 1);
        QCOMPARE((VideoResolution{1280, 720}).compareTo({1280, 720}), 0);
        QCOMPARE(qHash(VideoResolution{1280, 720}), qHash(VideoResolution{1280, 720}));

        QCOMPARE(stream(StreamInfo::Kind::AudioOnly, 140, 1).toString(), QStringLiteral("Audio-only (140 | mp4 | null)"));
        QVERIFY(stream(StreamInfo::Kind::HlsMuxed, 95, 1, {1280, 720}).toString().startsWith(QStringLiteral("[HLS] Muxed (")));
        QCOMPARE(stream(StreamInfo::Kind::VideoOnly, 137, 1, {1920, 1080}).toString(), QStringLiteral("Video-only (137 | 1920x1080p30 | mp4)"));
        // The keys are compared in order, so toJson() must write them in this sequence and Json
        // must keep it. A container that sorted its keys would begin with audioCodec.
        const Json json = stream(StreamInfo::Kind::AudioOnly, 140, 1).toJson();
        QStringList keys;
        for (auto it = json.begin(); it != json.end(); ++it)
            keys << fromStd(it.key());
        QCOMPARE(keys.join(u','), QStringLiteral("videoId,tag,url,container,size,bitrate,audioCodec,codec,fragments,qualityLabel,audioTrack"));
    }

    void describeTable()
    {
        // The streams are listed out of order on purpose, so that the table's own sorting is what
        // puts them right.
        const QList<StreamInfo> streams{stream(StreamInfo::Kind::Muxed, 18, 500, {640, 360}),
                                        stream(StreamInfo::Kind::AudioOnly, 251, 900, {}, QString()),
                                        stream(StreamInfo::Kind::VideoOnly, 137, 100, {1920, 1080}),
                                        stream(StreamInfo::Kind::AudioOnly, 140, 100)};
        const QStringList lines = StreamInfoIterableExt::describe(streams).split(u'\n', Qt::SkipEmptyParts);
        // One heading and four rows; empty parts were dropped by the split, so a final line break
        // does not count.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(QStringLiteral("format code  extension  resolution  ")));
        QStringList tags;
        for (qsizetype i = 1; i < lines.size(); ++i)
            tags << lines[i].section(u' ', 0, 0);
        QCOMPARE(tags, (QStringList{u"140"_s, u"251"_s, u"18"_s, u"137"_s}));
        // No codecs parameter: nothing fills the codecs column, so the row ends after the size.
        QVERIFY(lines[2].trimmed().endsWith(QStringLiteral("1.00 KB")));
        // The stream is 640x360, but the column shows the label "720p" from stream() joined with
        // its frame rate of 30.
        QVERIFY(lines[3].contains(QStringLiteral("720p30")));
        QVERIFY(lines[3].trimmed().endsWith(QStringLiteral("muxed")));
    }

    // Each row is a small manifest and the streams expected from it, in order. Most start with
    // head, which leaves the MPD and Period elements open, so a new row has to close both itself.
    void dash_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected"); // tag|url|codec|fragments
        const QString head = QStringLiteral("<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><BaseURL>https://root.test/</BaseURL><Period>");
        // Protection on a set drops all of the set, while protection on one representation drops
        // just that one. Number 3 therefore survives beside number 2.
        QTest::addRow("protected set skipped") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><ContentProtection/><Representation id=\"1\"/></AdaptationSet>"
                                                                        "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"2\"><ContentProtection/></Representation><Representation id=\"3\"/></AdaptationSet></Period></MPD>")
                                               << QStringList{u"3|https://root.test/|audio/mp4|"_s};
        // A representation's own type beats the one on its set, and text types are left out.
        // Number 4 goes, 5 inherits video/mp4, and 6 keeps video/webm.
        QTest::addRow("text skipped, own type wins") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"4\" mimeType=\"text/vtt\"/><Representation id=\"5\"/>"
                                                                              "<Representation id=\"6\" mimeType=\"video/webm\"/></AdaptationSet></Period></MPD>")
                                                     << QStringList{u"5|https://root.test/|video/mp4|"_s, u"6|https://root.test/|video/webm|"_s};
        // The nearest absolute base wins, with the spaces around it removed. The set's "relative/"
        // is passed over, so number 8 falls back to the period's link instead of joining the two.
        QTest::addRow("base urls by level") << QStringLiteral(
            "<MPD><Period><BaseURL>https://period.test/</BaseURL><AdaptationSet mimeType=\"video/mp4\"><BaseURL>relative/</BaseURL>"
            "<Representation id=\"7\"><BaseURL> https://own.test/7 </BaseURL></Representation><Representation id=\"8\"/></AdaptationSet></Period></MPD>")
                                            << QStringList{u"7|https://own.test/7|video/mp4|"_s, u"8|https://period.test/|video/mp4|"_s};
        // An entry stands for itself plus its r repeats: r="1" gives two segments and the entry
        // without r one more. Three links are taken after the initialization, and s4 is left
        // although it is listed.
        QTest::addRow("segments by timeline") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"9\"><SegmentList><Initialization sourceURL=\"init\"/>"
                                                                       "<SegmentTimeline><S d=\"10\" r=\"1\"/><S d=\"10\"/></SegmentTimeline><SegmentURL media=\"s1\"/><SegmentURL media=\"s2\"/>"
                                                                       "<SegmentURL media=\"s3\"/><SegmentURL media=\"s4\"/></SegmentList></Representation></AdaptationSet></Period></MPD>")
                                              << QStringList{u"9|https://root.test/|video/mp4|init,s1,s2,s3"_s};
        // A repeat of 0 counts one segment and a repeat of -1 counts none, so just s1 follows the
        // initialization.
        QTest::addRow("single entry, negative repeat") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"10\"><SegmentList><Initialization sourceURL=\"init\"/>"
                                                                                "<SegmentTimeline><S r=\"0\"/><S r=\"-1\"/></SegmentTimeline><SegmentURL media=\"s1\"/><SegmentURL media=\"s2\"/></SegmentList>"
                                                                                "</Representation></AdaptationSet></Period></MPD>")
                                                       << QStringList{u"10|https://root.test/|video/mp4|init,s1"_s};
        // Number 11 has segment links but no timeline and uses the set's, whose single entry
        // admits one link. Number 12 has no links of its own or from the set, so it has no
        // fragments.
        QTest::addRow("inherited timeline") << head + QStringLiteral("<AdaptationSet mimeType=\"audio/mp4\"><SegmentList><SegmentTimeline><S/></SegmentTimeline></SegmentList>"
                                                                     "<Representation id=\"11\"><SegmentList><SegmentURL media=\"a1\"/></SegmentList></Representation>"
                                                                     "<Representation id=\"12\"/></AdaptationSet></Period></MPD>")
                                            << QStringList{u"11|https://root.test/|audio/mp4|a1"_s, u"12|https://root.test/|audio/mp4|"_s};
        // A set or period inside another holds its own representations; the one around it does not
        // list them again (each would be walked once for every level around it).
        QTest::addRow("nested set keeps its own") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"/><AdaptationSet mimeType=\"audio/mp4\">"
                                                                           "<Representation id=\"2\"/></AdaptationSet></AdaptationSet></Period></MPD>")
                                                  << QStringList{u"1|https://root.test/|video/mp4|"_s, u"2|https://root.test/|audio/mp4|"_s};
        QTest::addRow("nested period keeps its own") << head + QStringLiteral("<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"/></AdaptationSet><Period>"
                                                                              "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"2\"/></AdaptationSet></Period></Period></MPD>")
                                                     << QStringList{u"1|https://root.test/|video/mp4|"_s, u"2|https://root.test/|audio/mp4|"_s};
        // Element names are matched as written, prefix included, so a manifest that prefixes them
        // parses without error and yields no streams.
        QTest::addRow("prefixed names do not count") << QStringLiteral(
            "<m:MPD xmlns:m=\"urn:x\"><m:Period><m:AdaptationSet mimeType=\"video/mp4\"><m:Representation id=\"1\"/></m:AdaptationSet></m:Period></m:MPD>")
                                                     << QStringList{};
    }

    void dash()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        QStringList found;
        const DashManifest manifest = DashManifest::parse(body);
        for (const auto &info : manifest.streams()) {
            QStringList fragments;
            for (const Fragment &fragment : info->fragments().value_or(QList<Fragment>()))
                fragments << fragment.path;
            // The last three values go in through one arg() call because it replaces them in a
            // single pass. With chained calls, a percent sign and digit inside a link could be
            // taken for a place marker.
            found << QStringLiteral("%1|%2|%3|%4").arg(info->tag()).arg(info->url(), info->codec().type + u'/' + info->codec().subtype, fragments.join(u','));
            // The label is a fixed word and the bitrate is absent for every row, as none of these
            // representations states a bandwidth.
            QCOMPARE(info->qualityLabel(), QStringLiteral("DASH"));
            QCOMPARE(info->bitrate(), std::nullopt);
        }
        QCOMPARE(found, expected);
    }

    // The prefix matters as much as the message. A well-formed manifest that cannot be used is a
    // defect, while broken XML or an id that is no number is recoverable. In the segment cap row
    // each list has 999 + 1 = 1000 segments, and 1000 * 1001 = 1001000 passes the limit of
    // 1000000.
    void dashFailures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("failure");
        const QString unsupported = QStringLiteral("defect: This kind of DASH Stream is not yet supported. Please report this to Corvane support.");
        // Without an absolute BaseURL at any level there is nothing to resolve against. The next
        // row fails with the same message for the reverse reason: the segment's link is already
        // absolute.
        QTest::addRow("no absolute base") << u"<MPD><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"/></AdaptationSet></Period></MPD>"_s << unsupported;
        QTest::addRow("absolute segment") << u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"><SegmentList>"_s
                                             "<SegmentTimeline><S/></SegmentTimeline><SegmentURL media=\"https://x.test/s\"/></SegmentList></Representation></AdaptationSet></Period></MPD>"
                                          << unsupported;
        QTest::addRow("id not a number") << u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"a\"/></AdaptationSet></Period></MPD>"_s
                                         << "recoverable: Invalid Representation id: a";
        // r="3" asks for four segments and the list holds one.
        QTest::addRow("timeline too long") << u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"><SegmentList>"_s
                                              "<SegmentTimeline><S r=\"3\"/></SegmentTimeline><SegmentURL media=\"s\"/></SegmentList></Representation></AdaptationSet></Period></MPD>"
                                           << "defect: The segment timeline counts more segments than the list holds";
        // The largest repeat a 64-bit count holds runs out of segments, not past the count.
        QTest::addRow("repeat at the 64-bit limit") << u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"><SegmentList>"_s
                                                       "<SegmentTimeline><S r=\"9223372036854775807\"/></SegmentTimeline><SegmentURL media=\"s\"/></SegmentList></Representation></AdaptationSet></Period></MPD>"
                                                    << "defect: The segment timeline counts more segments than the list holds";
        // A thousand segments handed down by the set to each of 1001 representations: past the
        // manifest's segment cap, though the text is under 100 KB.
        QTest::addRow("segments handed down past the cap")
            << u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><SegmentList>"_s
               "<SegmentTimeline><S r=\"999\"/></SegmentTimeline>"
                   + u"<SegmentURL media=\"s\"/>"_s.repeated(1000) + u"</SegmentList>"_s
                   + u"<Representation id=\"1\"/>"_s.repeated(1001) + u"</AdaptationSet></Period></MPD>"_s
            << u"defect: The manifest lists more than 1000000 segments"_s;
        QTest::addRow("not xml") << u"<MPD><Period>"_s << u"recoverable: Invalid DASH manifest: Start-end tags mismatch"_s;
    }

    void dashFailures()
    {
        QFETCH(QString, body);
        QFETCH(QString, failure);
        // Both steps run inside the check, because some rows may fail while parsing and others
        // only when the streams are built.
        QCOMPARE(failureOf([&] { DashManifest::parse(body).streams(); }), failure);
    }

    void dashAttributes()
    {
        // The width stands on the set and the height on the representation, so one resolution has
        // to be put together from two levels.
        const auto streams = DashManifest::parse(QStringLiteral(
                                                     "<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/webm\" width=\"1280\">"
                                                     "<Representation id=\"247\" height=\"720\" frameRate=\"30000/1001\"/></AdaptationSet></Period></MPD>"))
                                 .streams();
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams[0]->videoWidth(), std::optional<qint64>(1280));
        QCOMPARE(streams[0]->videoHeight(), std::optional<qint64>(720));
        // A frame rate given as a fraction is not turned into a number and counts as absent. With
        // no codecs attribute the video codec falls back to the subtype of video/webm.
        QCOMPARE(streams[0]->framerate(), std::nullopt);
        QCOMPARE(streams[0]->videoCodec(), std::optional<QString>(QStringLiteral("webm")));
        QCOMPARE(streams[0]->container(), QStringLiteral("webm"));
    }

    // The playlist has an audio rendition, a subtitle entry and two variants, each with its link.
    // CODECS holds a comma inside its quotes, so the attributes cannot simply be split at commas.
    void hls()
    {
        const QString master = QStringLiteral(
            "#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n"
            "#EXT-X-MEDIA:URI=\"https://m.test/itag/140/sgoap/clen%3D1000000%3Bdur%3D100.000/index.m3u8\",TYPE=AUDIO,GROUP-ID=\"140\"\n"
            "#EXT-X-MEDIA:URI=\"https://m.test/itag/1/sub.m3u8\",TYPE=SUBTITLES\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1500000,CODECS=\"mp4a.40.2,avc1.4d401f\",RESOLUTION=1280x720,FRAME-RATE=30,AUDIO=\"140\"\n"
            "https://m.test/itag/136/sgovp/clen%3D5000/index.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401e\",RESOLUTION=640x360,FRAME-RATE=29.970\n"
            "https://m.test/itag/93/sgoap/clen%3D1000/sgovp/clen%3D5000/index.m3u8\n");
        // Set before parsing, so that an unexpected log line fails the test. The #EXTM3U line
        // passes silently here, where #EXT-X-INDEPENDENT-SEGMENTS follows it;
        // hlsLogsUnknownLines() shows it logged when that line is absent.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unknown HLS line")));
        const HlsManifest manifest = HlsManifest::parse(master);
        // The subtitles count as an entry but give no stream, hence four here and three below.
        QCOMPARE(manifest.entries().size(), 4);
        const auto streams = manifest.streams();
        QCOMPARE(streams.size(), 3);

        const auto &audio = streams[0];
        QCOMPARE(audio->tag(), 140);
        QCOMPARE(audio->contentLength(), std::optional<qint64>(1000000));
        // The audio line has no bandwidth, so the rate is worked out from the link: 1000000 bytes
        // * 8 / 100 seconds = 80000 bits per second.
        QCOMPARE(audio->bitrate(), std::optional<qint64>(80000));
        QVERIFY(audio->audioOnly());

        const auto &video = streams[1];
        QCOMPARE(video->tag(), 136);
        QCOMPARE(video->bitrate(), std::optional<qint64>(1500000));
        // The audio codec is listed first here, the reverse of the order in playerFormats_data(),
        // so the two must be told apart by more than their position.
        QCOMPARE(video->audioCodec(), std::optional<QString>(QStringLiteral("mp4a.40.2")));
        QCOMPARE(video->videoCodec(), std::optional<QString>(QStringLiteral("avc1.4d401f")));
        QCOMPARE(video->videoWidth(), std::optional<qint64>(1280));
        QCOMPARE(video->videoHeight(), std::optional<qint64>(720));
        QCOMPARE(video->qualityLabel(), QStringLiteral("1280x720"));
        QCOMPARE(video->framerate(), std::optional<qint64>(30));
        QCOMPARE(video->audioItag(), std::optional<qint64>(140));
        // It counts as video-only although CODECS names an audio codec; its link carries just the
        // sgovp part, and the sound is referred to through the audio tag 140.
        QVERIFY(video->videoOnly());
        QCOMPARE(video->codec().toString(), QStringLiteral("application/vnd.apple.mpegurl; codecs=\"mp4a.40.2,avc1.4d401f\""));

        const auto &muxed = streams[2];
        // The link states both lengths, sgoap with 1000 and sgovp with 5000, and the sum is the
        // stream's length.
        QCOMPARE(muxed->contentLength(), std::optional<qint64>(6000));
        QVERIFY(!muxed->audioOnly() && !muxed->videoOnly());
        // A single codec in the list serves as both the audio and the video codec.
        QCOMPARE(muxed->audioCodec(), muxed->videoCodec());
        // "29.970" is not a whole number, so the frame rate is absent, where the variant with "30"
        // has one.
        QCOMPARE(muxed->framerate(), std::nullopt);
    }

    // Set-cookie values joined by ",": a name seen again keeps its first place and takes the later
    // value; the consent and language cookies are always ours.
    void setCookies()
    {
        const Cookies cookies = WatchPage::parseCookies(
            QStringLiteral("YSC=a; Path=/; Secure,VISITOR=v1; Path=/,YSC=b; Path=/,PREF=f6=4; Path=/"));
        // YSC stays first but carries "b" from its second appearance. PREF keeps its place while
        // the sent "f6=4" gives way to "hl=en", and the two cookies that were not sent follow at
        // the end.
        const Cookies expected{{u"YSC"_s, u"b"_s}, {u"VISITOR"_s, u"v1"_s}, {u"PREF"_s, u"hl=en"_s}, {u"SOCS"_s, u"CAI"_s}, {u"GPS"_s, u"1"_s}};
        QCOMPARE(cookies, expected);
    }

    void captionTimesOutOfRange_data()
    {
        QTest::addColumn<QString>("time");
        // Times are sent in milliseconds and kept in microseconds. 9223372036854776 * 1000 is just
        // above the largest 64-bit value, 9223372036854775807, so the number parses and the
        // conversion is what fails.
        QTest::addRow("past 64 bits in microseconds") << QStringLiteral("9223372036854776");
        QTest::addRow("below, likewise") << QStringLiteral("-9223372036854776");
        QTest::addRow("not a number") << QStringLiteral("1s");
    }

    // A caption time that gives no time in microseconds fails the track, as text that is no number does.
    void captionTimesOutOfRange()
    {
        QFETCH(QString, time);
        const QString track = QStringLiteral("<timedtext><body><p t=\"%1\" d=\"10\">Hi</p></body></timedtext>");
        QCOMPARE(failureOf([&] { ClosedCaptionClient::parseTrack(track.arg(time)); }),
                 QStringLiteral("recoverable: Invalid caption time: ") + time);
        // One millisecond less is the largest time that still converts, and it must be accepted
        // exactly, not rounded or cut.
        const ClosedCaptionTrack longest = ClosedCaptionClient::parseTrack(track.arg(QStringLiteral("9223372036854775")));
        QCOMPARE(longest.captions.size(), 1);
        QCOMPARE(longest.captions[0].offset, std::chrono::microseconds(9223372036854775000));
    }

    // Each cue (p) takes its own text, and each part (s) of a cue its own, once: a cue nested in
    // another is a cue of its own and not the outer one's text too.
    void captionCuesTakeTheirOwnText()
    {
        // The outer cue collects a, x, y, z and c and skips the nested b, which gives "axyzc". Its
        // second part likewise reads "yz" across the gap.
        const ClosedCaptionTrack track = ClosedCaptionClient::parseTrack(QStringLiteral(
            "<timedtext><body><p t=\"1\" d=\"2\">a<s t=\"5\">x</s><s t=\"6\">y<p t=\"3\">b</p>z</s>c</p>"
            "<p t=\"4\"> </p></body></timedtext>"));
        // The last cue holds a single space and yields no caption. The outer cue comes before the
        // one nested in it.
        QCOMPARE(track.captions.size(), 2);
        QCOMPARE(track.captions[0].text, u"axyzc"_s);
        QCOMPARE(track.captions[0].offset, std::chrono::milliseconds(1));
        QCOMPARE(track.captions[0].parts.size(), 2);
        QCOMPARE(track.captions[0].parts[0].text, u"x"_s);
        QCOMPARE(track.captions[0].parts[1].text, u"yz"_s);
        QCOMPARE(track.captions[0].parts[1].offset, std::chrono::milliseconds(6));
        QCOMPARE(track.captions[1].text, u"b"_s);
        QCOMPARE(track.captions[1].offset, std::chrono::milliseconds(3));
        QVERIFY(track.captions[1].parts.isEmpty());
    }

    // Cues nested as deep as a hostile track likes: the first kMaxCueNesting levels are cues and the
    // deepest of them holds the text of every level below it, read once.
    void deeplyNestedCaptionCuesAreBounded()
    {
        const int levels = 100'000;
        QString xml = u"<timedtext><body>"_s;
        // Each level has its own time and one letter, so a caption's offset tells its depth and
        // the length of its text tells how many levels it gathered.
        for (int i = 0; i < levels; ++i)
            xml += u"<p t=\"%1\">x"_s.arg(i);
        for (int i = 0; i < levels; ++i)
            xml += u"</p>"_s;
        xml += u"</body></timedtext>"_s;
        const ClosedCaptionTrack track = ClosedCaptionClient::parseTrack(xml);
        const auto nesting = qsizetype(ClosedCaptionClient::kMaxCueNesting);
        QCOMPARE(track.captions.size(), nesting);
        for (qsizetype i = 0; i + 1 < nesting; ++i)
            QCOMPARE(track.captions[i].text, u"x"_s);
        // The deepest kept cue has its own letter plus one from each of the levels - nesting cues
        // below it, hence the + 1. Its time is nesting - 1 because counting starts at 0.
        QCOMPARE(track.captions.last().text, QString(levels - nesting + 1, u'x'));
        QCOMPARE(track.captions.last().offset, std::chrono::milliseconds(nesting - 1));
    }

    // JSON past the depth cap is refused as malformed before anything is built; the cap is taken.
    void jsonPastTheDepthCapIsAFormatError()
    {
        // The text is built from the constant, but the expected message spells out 512, so
        // changing the cap means changing the message here too.
        const int cap = corvane::platform::kMaxJsonDepth;
        const QString deep = QString(cap + 1, u'[') + QString(cap + 1, u']');
        QCOMPARE(failureOf([&] { (void)decodeJson(deep); }), u"recoverable: Invalid JSON: it nests deeper than 512 levels"_s);
        QVERIFY(decodeJson(QString(cap, u'[') + QString(cap, u']')).is_array());
        // Cut-off JSON shares the same family and prefix. Only the first 27 characters are
        // compared, as the rest is the decoder's own description.
        QCOMPARE(failureOf([&] { (void)decodeJson(QStringLiteral("{\"a\":")); }).left(27), u"recoverable: Invalid JSON: "_s);
    }

    // JSON whose values would take far more memory than its text (a list of empty objects) is
    // refused before anything is built, by the decoder and by a page's inline object; an ordinary
    // answer near the size cap is built whole.
    void jsonPastTheTreeCapIsAFormatError()
    {
        // Three million empty objects take 9000001 characters, well under the size cap of
        // 16777216. This way the refusal can only come from the estimate of the built values and
        // not from the text's length.
        std::string objects = "[{}";
        for (int i = 1; i < 3'000'000; ++i)
            objects += ",{}";
        objects += ']';
        QCOMPARE(failureOf([&] { (void)decodeJson(objects); }), u"recoverable: Invalid JSON: its values would take more than 192 MiB"_s);
        const QString page = u"var ytInitialData = {\"a\":"_s + QString::fromStdString(objects) + u"};"_s;
        // Within a page the same refusal shows up as no value instead of an exception. The small
        // object on the next line proves that the form itself is readable.
        QVERIFY(!StringUtility::extractJson(page, u"var ytInitialData = "_s));
        QVERIFY(StringUtility::extractJson(u"var ytInitialData = {\"a\":[{}]};"_s, u"var ytInitialData = "_s));

        std::string ordinary = "[";
        // An item has 101 characters and is added only while at least 200 remain below the cap, so
        // the finished text comes close to the cap without passing it.
        while (ordinary.size() < size_t(kMaxJsonBytes) - 200)
            ordinary += R"({"videoId":"abcdefghijk","title":{"runs":[{"text":"A video of some length"}]},"viewCount":"1234567"},)";
        // Overwrites the comma after the last item, which closes the list and keeps the JSON
        // valid.
        ordinary.back() = ']';
        QVERIFY(decodeJson(ordinary).is_array());
    }

    // JSON past the size cap is refused before it is read, at any depth; the cap itself is taken.
    void jsonPastTheSizeCapIsAFormatError()
    {
        // The four characters taken off are the brackets and quotes, so the text is exactly as
        // long as the cap.
        const std::string padded = "[\"" + std::string(size_t(kMaxJsonBytes) - 4, 'x') + "\"]";
        QVERIFY(decodeJson(padded).is_array());
        // One trailing space would be harmless JSON, so the extra byte alone causes the refusal.
        QCOMPARE(failureOf([&] { (void)decodeJson(padded + " "); }), u"recoverable: Invalid JSON: larger than 16777216 bytes"_s);
    }

    // Readers of answers run on the thread pool, and what they throw reaches the caller as itself.
    void readersRunOffThreadAndRethrow()
    {
        QThread *reader = nullptr;
        std::optional<int> value;
        QString failure;
        QCoro::Task<> reading = readTwice(reader, value, failure);
        // Waits by running the event loop, which the coroutine needs in order to continue on this
        // thread after each pool read. A plain comparison would look before anything had arrived.
        // Since failure is written last, value and reader can be checked afterwards.
        QTRY_COMPARE(failure, u"bad"_s);
        QCOMPARE(value, std::optional<int>(7));
        QVERIFY(reader);
        QVERIFY(reader != QThread::currentThread());
    }

    // The columns hold the percent-encoded length parts of a link, where %3D is "=" and %3B is
    // ";". The rows cover a division by zero, a rate too large for 64 bits, a length that does not
    // fit by itself, and two that fit but whose sum, 18000000000000000000, does not.
    void hlsUnusableLengths_data()
    {
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("video");
        QTest::addRow("zero dur") << QStringLiteral("clen%3D1000000%3Bdur%3D000.000") << QString();
        QTest::addRow("dur too short for the length") << QStringLiteral("clen%3D9000000000000000000%3Bdur%3D0.001") << QString();
        QTest::addRow("clen past 64 bits") << QStringLiteral("clen%3D99999999999999999999%3Bdur%3D1.000") << QString();
        QTest::addRow("lengths that add past 64 bits") << QStringLiteral("clen%3D9000000000000000000%3Bdur%3D100.000")
                                                       << QStringLiteral("clen%3D9000000000000000000");
    }

    // Outside numbers that give no length or rate fail the lookup, as a missing one does.
    void hlsUnusableLengths()
    {
        QFETCH(QString, audio);
        QFETCH(QString, video);
        QString url = QStringLiteral("https://m.test/itag/140/sgoap/") + audio;
        if (!video.isEmpty())
            url += QStringLiteral("/sgovp/") + video;
        // The link holds sequences such as "%3D", so a second arg() call after this one would take
        // their "%3" for a place marker.
        const HlsManifest manifest = HlsManifest::parse(QStringLiteral("#EXT-X-MEDIA:URI=\"%1/index.m3u8\",TYPE=AUDIO").arg(url));
        QCOMPARE(manifest.entries().size(), 1);
        // Parsing keeps the entry, as the check above shows; the numbers are judged only when the
        // streams are built.
        QCOMPARE(failureOf([&] { manifest.streams(); }).left(7), QStringLiteral("defect:"));
    }

    // What a hostile server could send as a manifest: each is refused with a message that says why,
    // before a tree or a list of that size is built.
    void hostileManifestsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("failure");
        // Shared opening and ending for rows that put their bulk inside one set, so that the
        // manifest is well formed apart from the limit under test.
        const QString mpd = u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\">"_s;
        const QString end = u"</AdaptationSet></Period></MPD>"_s;
        QTest::addRow("dash past its bytes") << u"dash"_s << mpd + u"<!-- "_s + QString(kMaxManifestBytes, u'x') + u" -->"_s + end
                                             << u"recoverable: The DASH manifest is larger than 8388608 bytes"_s;
        // Three bytes a character when sent: under the cap in characters, past it in bytes.
        QTest::addRow("dash past its bytes in wide characters") << u"dash"_s << mpd + u"<!-- "_s + QString(kMaxManifestBytes / 2, QChar(0x20AC)) + u" -->"_s + end
                                                                << u"recoverable: The DASH manifest is larger than 8388608 bytes"_s;
        // Four characters an element keep the text near 4 million bytes, below the byte cap, so
        // the element count is the limit that is met.
        QTest::addRow("dash of a million segments") << u"dash"_s << mpd + u"<Representation id=\"1\"><SegmentList>"_s + u"<S/>"_s.repeated(1'000'000) + u"</SegmentList></Representation>"_s + end
                                                    << u"recoverable: The DASH manifest has more than 500000 elements"_s;
        // A name repeated within one element is itself an XML error. The expected message names
        // the count, so the counting must come before the parser's complaint.
        QTest::addRow("dash of one element's attributes") << u"dash"_s << mpd + u"<Representation id=\"1\" "_s + u"a=\"\" "_s.repeated(1'000'001) + u"/>"_s + end
                                                          << u"recoverable: The DASH manifest has more than 1000000 attributes"_s;
        QTest::addRow("dash nested deep") << u"dash"_s << u"<MPD>"_s + u"<Period>"_s.repeated(100'000) + u"x"_s + u"</Period>"_s.repeated(100'000) + u"</MPD>"_s
                                          << u"recoverable: The DASH manifest nests deeper than 32 elements"_s;
        // MPD is a level too, so 32 periods inside it make 33, one more than allowed.
        QTest::addRow("dash one past the depth") << u"dash"_s << u"<MPD>"_s + u"<Period>"_s.repeated(32) + u"x"_s + u"</Period>"_s.repeated(32) + u"</MPD>"_s
                                                 << u"recoverable: The DASH manifest nests deeper than 32 elements"_s;
        QTest::addRow("hls past its bytes") << u"hls"_s << u"#EXTM3U\n#"_s + QString(kMaxManifestBytes, u'x')
                                            << u"recoverable: The HLS manifest is larger than 8388608 bytes"_s;
        // Each repeat is two lines, so these alone make up the cap and the heading line takes the
        // text one past it.
        QTest::addRow("hls of endless lines") << u"hls"_s << u"#EXTM3U\n"_s + u"#EXTINF:1,\ns.ts\n"_s.repeated(HlsManifest::kMaxLines / 2)
                                              << u"recoverable: The HLS manifest has more than 100000 lines"_s;
        QTest::addRow("hls of one endless line") << u"hls"_s << u"#EXTM3U\n#EXT-X-STREAM-INF:"_s + u"A=1,"_s.repeated(HlsManifest::kMaxLineChars / 4 + 1) + u"\nu"_s
                                                 << u"recoverable: The HLS manifest has a line longer than 65536 characters"_s;
        QTest::addRow("hls of too many streams") << u"hls"_s << u"#EXT-X-MEDIA:URI=\"u\",TYPE=AUDIO\n"_s.repeated(HlsManifest::kMaxEntries + 1)
                                                 << u"recoverable: The HLS manifest names more than 1024 streams"_s;
        // The cues alone reach the cap, and the two elements around them pass it.
        QTest::addRow("caption track of too many cues") << u"captions"_s << u"<timedtext><body>"_s + u"<p/>"_s.repeated(ClosedCaptionClient::kMaxTrackElements) + u"</body></timedtext>"_s
                                                        << u"recoverable: The caption track has more than 250000 elements"_s;
    }

    void hostileManifestsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, failure);
        // The three kinds share one table because they are checked alike. A kind other than "dash"
        // or "hls" goes to the caption reader, so a misspelled one would end up there.
        if (kind == u"dash")
            QCOMPARE(failureOf([&] { DashManifest::parse(body).streams(); }), failure);
        else if (kind == u"hls")
            QCOMPARE(failureOf([&] { HlsManifest::parse(body).streams(); }), failure);
        else
            QCOMPARE(failureOf([&] { ClosedCaptionClient::parseTrack(body); }), failure);
    }

    // Entities defined in the manifest's own DOCTYPE are never expanded: the text stays its size.
    void manifestEntitiesAreNotExpanded()
    {
        QString doctype = u"<!DOCTYPE MPD [<!ENTITY l0 \"lol\">"_s;
        // Every entity names the previous one ten times. Expanded, l9 would be a thousand million
        // copies of "lol", about 3 GB of text from a few hundred characters.
        for (int i = 1; i < 10; ++i)
            doctype += u"<!ENTITY l%1 \"%2\">"_s.arg(i).arg(u"&l%1;"_s.arg(i - 1).repeated(10));
        doctype += u"]>"_s;
        const auto streams = DashManifest::parse(doctype + u"<MPD><BaseURL>https://r.test/&l9;</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\">"_s
                                                           u"<Representation id=\"1\"/></AdaptationSet></Period></MPD>"_s)
                                 .streams();
        QCOMPARE(streams.size(), 1);
        // The reference stays in the link as it was written, which shows both that it was not
        // replaced and that it did not make the parse fail.
        QCOMPARE(streams[0]->url(), u"https://r.test/&l9;"_s);
    }

    // A read whose owner stopped it (the client closed) ends as closed, whatever it was reading.
    void stoppedReadsEndAsClosed_data()
    {
        // With afterParse the stop comes between parsing and building the streams, so that row
        // also proves that the manifest holds on to the stop it was parsed with.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("afterParse");
        QTest::addRow("dash") << u"dash"_s << false;
        QTest::addRow("dash streams") << u"dash"_s << true;
        QTest::addRow("hls") << u"hls"_s << false;
        QTest::addRow("caption track") << u"captions"_s << false;
        QTest::addRow("player response") << u"player"_s << false;
        QTest::addRow("answer json") << u"json"_s << false;
    }

    void stoppedReadsEndAsClosed()
    {
        QFETCH(QString, kind);
        QFETCH(bool, afterParse);
        const corvane::platform::ReadStop stop;
        const QString dash = u"<MPD><BaseURL>https://r.test/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\"/></AdaptationSet></Period></MPD>"_s;
        // Only defined here and run after the stop below. Each branch passes text that would read
        // without error, so the exception can come from the stop alone.
        const auto read = [&] {
            if (kind == u"dash") {
                const DashManifest manifest = DashManifest::parse(dash, stop);
                QCOMPARE(manifest.streams().size(), 0);
            } else if (kind == u"hls") {
                HlsManifest::parse(u"#EXT-X-MEDIA:URI=\"u\",TYPE=AUDIO"_s, stop);
            } else if (kind == u"player") {
                PlayerResponse::parse(u"{\"playabilityStatus\":{\"status\":\"OK\"}}"_s, stop);
            } else if (kind == u"json") {
                decodeJson(u"[1,2,3]"_s, stop);
            } else {
                ClosedCaptionClient::parseTrack(u"<timedtext><body><p t=\"1\">x</p></body></timedtext>"_s, stop);
            }
        };
        if (afterParse) {
            // This parse happens before the stop and has to succeed; an exception from it would
            // leave the test, as it stands outside the try block.
            const DashManifest manifest = DashManifest::parse(dash, stop);
            stop.stop();
            bool closed = false;
            try {
                manifest.streams();
            } catch (const HttpClientClosedException &) {
                closed = true;
            }
            QVERIFY(closed);
            return;
        }
        // Set before the read starts, so even these very short inputs must look at the stop at
        // least once.
        stop.stop();
        bool closed = false;
        try {
            read();
        } catch (const HttpClientClosedException &) {
            closed = true;
        }
        QVERIFY(closed);
    }

    // Past the first few, unknown lines are counted in one message, not logged one by one.
    void hlsLogsAFewUnknownLines()
    {
        QString text = u"#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n"_s;
        for (int i = 0; i < 1000; ++i)
            text += u"#EXTINF:%1,\n"_s.arg(i);
        text += u"#EXT-X-MEDIA:URI=\"https://m.test/itag/140/a.m3u8\",TYPE=AUDIO"_s;
        // Qt Test fails if an announced message never arrives, so this demands that the first
        // lines are logged, each with its own number, and does not merely tolerate them.
        for (int i = 0; i < HlsManifest::kLoggedUnknownLines; ++i)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Unknown HLS line: #EXTINF:%1,"_s.arg(i)));
        // The summary states how many were left out, not the total of 1000.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Unknown HLS lines after those: %1"_s.arg(1000 - HlsManifest::kLoggedUnknownLines)));
        // Any further message of this kind fails the test. The pattern also fits the summary,
        // which is let through because it was announced above.
        QTest::failOnWarning(QRegularExpression(u"Unknown HLS line"_s));
        QCOMPARE(HlsManifest::parse(text).entries().size(), 1);
    }

    void hlsLogsUnknownLines()
    {
        // Announced again before each parse that logs it, because one call covers one message.
        QTest::ignoreMessage(QtWarningMsg, "Unknown HLS line: #EXTM3U");
        const HlsManifest manifest = HlsManifest::parse(QStringLiteral(
            "#EXTM3U\n#EXT-X-MEDIA:URI=\"https://m.test/itag/140/a.m3u8\",TYPE=AUDIO\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttps://m.test/itag/18/b.m3u8"));
        QCOMPARE(manifest.entries().size(), 2);
        QTest::ignoreMessage(QtWarningMsg, "Unknown HLS line: #EXTM3U");
        // A variant line at the very end has no link after it, and parsing itself fails.
        QCOMPARE(failureOf([] { HlsManifest::parse(QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1")); }).left(7), QStringLiteral("defect:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unknown HLS line")));
        // Here the link exists but has no itag part, so parsing passes and the streams fail, this
        // time with a recoverable error.
        QCOMPARE(failureOf([] { HlsManifest::parse(QStringLiteral("x\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttps://m.test/no/tag")).streams(); }).left(12),
                 QStringLiteral("recoverable:"));
    }
};

// Starts the tests with a core application, which provides the event loop for
// readersRunOffThreadAndRethrow() without needing a display. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ParsingTest)
#include "parsingtest.moc"
