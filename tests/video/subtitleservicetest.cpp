/*
 * Checks the subtitle service's two jobs, searching and downloading, by the requests it sends and
 * by the values it gives back. Three invented host names all lead to one loopback server, which
 * records each request with the host it was meant for, so a test can tell where the API key went
 * and whether a redirect was followed. Most tests set scripted answers, await one static call of
 * the service and compare the result; a failed download returns no file and leaves its text in
 * lastError(). The key store and the log are shared by the tests, and init() puts the stored key
 * and the request list back to empty before each one.
 */
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "video/subtitleservice.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::video;
using testsupport::awaitTask;
using testsupport::RecordedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// The service itself, the host its download links point to, and a third one reached just by
// redirects. Keeping them apart makes a key or a request sent to the wrong place visible.
constexpr auto kApiHost = "api.subs.test";
constexpr auto kLinkHost = "dl.files.test";
constexpr auto kOtherHost = "elsewhere.test";

// Wraps the attributes as one item of the "data" list. The text is pasted in unchecked, which lets
// tests build values of the wrong type.
QByteArray entry(const QByteArray &attributes) { return "{\"type\":\"subtitle\",\"attributes\":" + attributes + "}"; }

// Joins the entries with commas and puts none before the first, so an empty list gives "data":[].
// The total is 1 whatever the number of entries is; the results are expected to follow the list
// itself.
QByteArray answerOf(const QList<QByteArray> &entries)
{
    QByteArray out = "{\"total_count\":1,\"data\":[";
    for (qsizetype i = 0; i < entries.size(); ++i)
        out += (i ? "," : "") + entries[i];
    return out + "]}";
}

// Requests for all three hosts arrive at the same address, so the host they were meant for can be
// read just from this header, which the client adds for mapped hosts.
QString hostOf(const RecordedRequest &r) { return QString::fromLatin1(r.header(platform::HttpClient::kOriginalHostHeader)); }

// Every message of the run, to show the key never reaches a log.
QStringList *g_log = nullptr;
// The handler that was in place before, kept so that messages still reach the test output and so
// that it can be put back at the end.
QtMessageHandler g_previous = nullptr;
// Message handlers are plain functions without an object, which is why the list is reached through
// a global pointer. Each message is copied first and then passed on.
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log)
        g_log->append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

// The subtitle search service against a loopback fake: the year split of the query, the reading of
// results, the download's failure texts, the saved file's name and where the API key may go.
class SubtitleServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void searchQuery_data();
    void searchQuery();
    void searchReadsEntries();
    void searchNumbersOutOfRangeSkipTheEntry_data();
    void searchNumbersOutOfRangeSkipTheEntry();
    void searchFailuresGiveNothing_data();
    void searchFailuresGiveNothing();
    void downloadFailures_data();
    void downloadFailures();
    void downloadSavesInTempRoot();
    void keyStaysOnTheApiHost();
    void storedKeyIsUsed();
    void slowServiceTimesOut();

private:
    // With an empty path it returns each request to that host. Otherwise the path is compared by
    // its beginning, so requests with a query string are found too.
    QList<RecordedRequest> requestsTo(const QString &host, const QByteArray &path = {}) const;

    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
    platform::FakeSecureStore m_secrets;
    // Must live as long as the handler is installed, since g_log points to it.
    QStringList m_log;
};

void SubtitleServiceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_server.listen());
    // The port is known once the server listens, so mapping the hosts has to come after listen().
    for (const char *host : {kApiHost, kLinkHost, kOtherHost})
        platform::HttpClient::mapTestHost(QString::fromLatin1(host), m_server.port());
    // The address is https under the invented name, so the service builds its requests as it would
    // for a real host, and the mapping alone leads them to the loopback server.
    platform::ServiceHosts::instance().setBaseUrl(QString(SubtitleService::kService),
                                                  QUrl(QStringLiteral("https://") + QString::fromLatin1(kApiHost)));
    // Set before the handler is installed, so that no message is lost in between.
    g_log = &m_log;
    g_previous = qInstallMessageHandler(&keepLog);
}

void SubtitleServiceTest::cleanupTestCase()
{
    // The old handler goes back before the pointer is cleared, so keepLog() is out of use by the
    // time the list is gone.
    qInstallMessageHandler(g_previous);
    g_log = nullptr;
    platform::HttpClient::clearTestHostMap();
}

void SubtitleServiceTest::init()
{
    m_server.clearRequests();
    m_server.setHandler({});
    // Without this, a key written by storedKeyIsUsed would be sent in later tests, and the ones
    // expecting the default key would depend on their order.
    awaitTask(m_secrets.remove(QString(SubtitleService::kApiKeyEntry)));
}

QList<RecordedRequest> SubtitleServiceTest::requestsTo(const QString &host, const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_server.requests()) {
        if (hostOf(r) == host && (path.isEmpty() || r.path.startsWith(path)))
            out.append(r);
    }
    return out;
}

void SubtitleServiceTest::searchQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("year");
    QTest::addRow("a year at the end is taken out") << QStringLiteral("Blade Runner 1982") << QStringLiteral("Blade Runner") << QStringLiteral("1982");
    // Both copies of 1999 are taken out and the leftover blanks trimmed, so "The Matrix" is sent
    // as the query and 1999 goes into its own parameter.
    QTest::addRow("every copy of the year goes") << QStringLiteral("1999 The Matrix 1999") << QStringLiteral("The Matrix") << QStringLiteral("1999");
    // Four digits are not enough to make a year: 1408 stays in the title, and no year parameter is
    // sent.
    QTest::addRow("1408 is no year") << QStringLiteral("Room 1408") << QStringLiteral("Room 1408") << QString();
    // Taking the year out would leave an empty query, so here the text is kept and the year is
    // sent beside it.
    QTest::addRow("a year alone is sent as it is") << QStringLiteral("2012") << QStringLiteral("2012") << QStringLiteral("2012");
    // Left unescaped, the ampersand would end the value after "Tom " and begin a new parameter.
    QTest::addRow("an ampersand stays in its value") << QStringLiteral("Tom & Jerry") << QStringLiteral("Tom & Jerry") << QString();
}

void SubtitleServiceTest::searchQuery()
{
    QFETCH(QString, query);
    QFETCH(QString, sent);
    QFETCH(QString, year);
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok(answerOf({}), "application/json"));
    awaitTask(SubtitleService::search(m_http, query, QStringLiteral("de"), m_secrets));
    const QList<RecordedRequest> asked = requestsTo(QString::fromLatin1(kApiHost), "/api/v1/subtitles");
    // One call must make one request. More would mean a retry, and the checks below look at just
    // the first.
    QCOMPARE(asked.size(), 1);
    const QUrlQuery params(QUrl(QString::fromLatin1(asked[0].path)).query());
    // Decoded in full, because blanks and the ampersand travel as percent codes and would not
    // match the plain text otherwise.
    QCOMPARE(params.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded), sent);
    QCOMPARE(params.queryItemValue(QStringLiteral("languages")), QStringLiteral("de"));
    // A missing year must leave the parameter out altogether. The value alone cannot show this,
    // since queryItemValue() gives an empty string for an absent parameter as well as for an empty
    // one.
    QCOMPARE(params.hasQueryItem(QStringLiteral("year")), !year.isEmpty());
    QCOMPARE(params.queryItemValue(QStringLiteral("year")), year);
    QStringList keys;
    for (const auto &item : params.queryItems())
        keys.append(item.first);
    QStringList order{QStringLiteral("query"), QStringLiteral("languages"), QStringLiteral("type"), QStringLiteral("order_by"),
                      QStringLiteral("order_direction")};
    if (!year.isEmpty())
        order.append(QStringLiteral("year"));
    // Compares names and order together, so an extra, missing or moved parameter fails the test.
    // The year, when there is one, comes last.
    QCOMPARE(keys, order);
    // init() removed any stored key, so the default one must have been used.
    QCOMPARE(asked[0].header("Api-Key"), QByteArray(SubtitleService::kDefaultApiKey.data()));
    QCOMPARE(asked[0].header("User-Agent"), QByteArray("Corvane v1.0"));
}

void SubtitleServiceTest::searchReadsEntries()
{
    // Eight entries, of which the first three are usable. The others are dropped: no files, file
    // id 0, a count given as text, a release that is a number, and attributes that are a list. One
    // bad entry must not spoil the ones around it.
    QList<QByteArray> entries{
        entry(R"({"release":" Film.2019.1080p ","language":"de","download_count":12.7,"files":[{"file_id":11}]})"),
        entry(R"({"release":"","feature_details":{"movie_name":"Named Film"},"files":[{"file_id":12.9}]})"),
        entry(R"({"files":[{"file_id":13}]})"),
        entry(R"({"release":"no files","files":[]})"),
        entry(R"({"release":"file id 0","files":[{"file_id":0}]})"),
        entry(R"({"release":"wrong count","download_count":"9","files":[{"file_id":14}]})"),
        entry(R"({"release":7,"files":[{"file_id":15}]})"),
        "{\"attributes\":[]}",
    };
    // Files 100 to 124, more than fit. Entries are limited before the bad ones are sorted out: the
    // first 20 are the eight above and twelve of these, 100 to 111.
    for (int i = 0; i < 25; ++i)
        entries.append(entry(QByteArray(R"({"release":"more","files":[{"file_id":)") + QByteArray::number(100 + i) + "}]}"));
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok(answerOf(entries), "application/json"));
    const QList<SubtitleResult> results = awaitTask(SubtitleService::search(m_http, QStringLiteral("Film 2019"), QStringLiteral("en"), m_secrets));
    // Of the first 20 entries, 8 are unusable or wrong; the 12 that count stop at file 111.
    QCOMPARE(results.size(), 3 + 12);
    // The release loses its surrounding blanks, and the count of 12.7 is cut to 12, not rounded to
    // 13.
    QCOMPARE(results[0], (SubtitleResult{11, QStringLiteral("Film.2019.1080p"), QStringLiteral("de"), 12}));
    // An empty release falls back to the film's name, a missing language to the one searched for
    // and a missing count to 0. The id 12.9 is cut to 12.
    QCOMPARE(results[1], (SubtitleResult{12, QStringLiteral("Named Film"), QStringLiteral("en"), 0}));
    // With neither release nor film name, the title comes from the query "Film 2019" after its
    // year has been taken out.
    QCOMPARE(results[2], (SubtitleResult{13, QStringLiteral("Film"), QStringLiteral("en"), 0}));
    QCOMPARE(results.last().fileId, 111);
}

void SubtitleServiceTest::searchNumbersOutOfRangeSkipTheEntry_data()
{
    QTest::addColumn<QByteArray>("fileId");
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<qint64>("readId"); // 0: the entry is skipped
    QTest::addColumn<qint64>("readCount");
    QTest::addRow("id 1e300") << QByteArray("1e300") << QByteArray("1") << qint64(0) << qint64(0);
    QTest::addRow("id -1e300") << QByteArray("-1e300") << QByteArray("1") << qint64(0) << qint64(0);
    // One more than the largest signed 64-bit number, 9223372036854775807, so it is the first
    // whole value that has to be refused.
    QTest::addRow("id 2^63") << QByteArray("9223372036854775808") << QByteArray("1") << qint64(0) << qint64(0);
    QTest::addRow("id -1") << QByteArray("-1") << QByteArray("1") << qint64(0) << qint64(0);
    // Cutting off the fraction gives 0, and 0 is no file id, so the entry is skipped. Compare 12.9
    // in the test above, which is still usable as 12.
    QTest::addRow("id 0.5") << QByteArray("0.5") << QByteArray("1") << qint64(0) << qint64(0);
    // One more than a signed 32-bit number holds. It must come through unchanged, so ids may not
    // be squeezed into an int on the way.
    QTest::addRow("id 2^31") << QByteArray("2147483648") << QByteArray("1") << qint64(2147483648LL) << qint64(1);
    // The id 7 is fine here, yet the whole entry is dropped: a count out of range is not replaced
    // by 0, unlike a missing one.
    QTest::addRow("count 1e300") << QByteArray("7") << QByteArray("1e300") << qint64(0) << qint64(0);
    QTest::addRow("count 2^63") << QByteArray("7") << QByteArray("9223372036854775808") << qint64(0) << qint64(0);
    QTest::addRow("count -1") << QByteArray("7") << QByteArray("-1") << qint64(0) << qint64(0);
    QTest::addRow("count 2^31") << QByteArray("7") << QByteArray("2147483648") << qint64(7) << qint64(2147483648LL);
}

// A file id or a download count no 64-bit count holds, or one below what it can be, is no entry.
void SubtitleServiceTest::searchNumbersOutOfRangeSkipTheEntry()
{
    QFETCH(QByteArray, fileId);
    QFETCH(QByteArray, count);
    QFETCH(qint64, readId);
    QFETCH(qint64, readCount);
    // The second entry is valid in all rows. It shows that reading goes on after a skipped entry,
    // and that an empty result would be a failure of another kind.
    const QList<QByteArray> entries{
        entry(R"({"release":"A","download_count":)" + count + R"(,"files":[{"file_id":)" + fileId + "}]}"),
        entry(R"({"release":"B","files":[{"file_id":99}]})"),
    };
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok(answerOf(entries), "application/json"));
    const QList<SubtitleResult> results = awaitTask(SubtitleService::search(m_http, QStringLiteral("Film"), QStringLiteral("en"), m_secrets));
    // A readId of 0 stands for a skipped entry, leaving just file 99; otherwise both are returned
    // in the order they were sent.
    QCOMPARE(results.size(), readId ? 2 : 1);
    QCOMPARE(results.last().fileId, 99);
    if (readId)
        QCOMPARE(results.first(), (SubtitleResult{readId, QStringLiteral("A"), QStringLiteral("en"), readCount}));
}

void SubtitleServiceTest::searchFailuresGiveNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The body would give a usable result, so the empty list must come from the status alone.
    QTest::addRow("server error") << 500 << QByteArray(answerOf({entry(R"({"files":[{"file_id":1}]})")}));
    QTest::addRow("not JSON") << 200 << QByteArray("<html>busy</html>");
    // "data" is an object here where a list is expected. That has to count as no results, not as
    // one entry.
    QTest::addRow("data is no list") << 200 << QByteArray(R"({"data":{"files":[]}})");
    // The two bytes ff and fe cannot occur in UTF-8, so the text is refused although its brackets
    // and quotes are in order.
    QTest::addRow("not UTF-8") << 200 << QByteArray("{\"data\":[\"\xff\xfe\"]}");
    QTest::addRow("a redirect is not followed") << 302 << QByteArray();
}

void SubtitleServiceTest::searchFailuresGiveNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ScriptedResponse response = ScriptedResponse::withStatus(status, body);
    // Just the redirect row needs a target. It leads to the third host, where a followed redirect
    // would leave a recorded request.
    if (status == 302)
        response.headers.append({"Location", QByteArray("https://") + kOtherHost + "/api/v1/subtitles"});
    m_server.serve("/api/v1/subtitles", response);
    m_server.serve("/api/v1/subtitles", response);
    QVERIFY(awaitTask(SubtitleService::search(m_http, QStringLiteral("Film"), QStringLiteral("en"), m_secrets)).isEmpty());
    // An empty list alone would not prove that the redirect was left alone, since the other host
    // might have been asked and have given nothing usable.
    QVERIFY(requestsTo(QString::fromLatin1(kOtherHost)).isEmpty());
}

void SubtitleServiceTest::downloadFailures_data()
{
    QTest::addColumn<int>("postStatus");
    QTest::addColumn<QByteArray>("postBody");
    QTest::addColumn<int>("linkStatus");
    QTest::addColumn<QByteArray>("linkBody");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("locale");
    // A well-formed first answer for the rows that are meant to fail later, at the link. Its path
    // is the one downloadFailures() serves.
    const QByteArray link = QByteArray(R"({"link":"https://)") + kLinkHost + R"(/f/1.srt","file_name":"x.srt"})";
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    // Where the first request is the one that fails, the link's answer is a good subtitle, so the
    // error can come from nowhere but the first request.
    QTest::addRow("quota") << 406 << QByteArray("{}") << 200 << srt << QStringLiteral("Daily download quota exceeded. Try again tomorrow.") << QStringLiteral("en");
    QTest::addRow("401") << 401 << QByteArray("{}") << 200 << srt << QStringLiteral("Subtitle service authentication failed.") << QStringLiteral("en");
    QTest::addRow("403") << 403 << QByteArray("{}") << 200 << srt << QStringLiteral("Subtitle service authentication failed.") << QStringLiteral("en");
    QTest::addRow("other status") << 500 << QByteArray("oops") << 200 << srt << QStringLiteral("Subtitle service error (500).") << QStringLiteral("en");
    QTest::addRow("no link") << 200 << QByteArray(R"({"file_name":"x.srt"})") << 200 << srt << QStringLiteral("No download link returned.") << QStringLiteral("en");
    // A link that is there but is no text is told apart from a missing one: it gives the general
    // failure, not "No download link returned."
    QTest::addRow("link of the wrong type") << 200 << QByteArray(R"({"link":5})") << 200 << srt << QStringLiteral("Subtitle download failed.") << QStringLiteral("en");
    // The body is valid JSON, but a list has no place for a link, so it is treated like an answer
    // that cannot be read.
    QTest::addRow("answer not JSON") << 200 << QByteArray("[1,2]") << 200 << srt << QStringLiteral("Subtitle download failed.") << QStringLiteral("en");
    QTest::addRow("link 404") << 200 << link << 404 << QByteArray("gone") << QStringLiteral("Download link returned 404.") << QStringLiteral("en");
    QTest::addRow("empty body") << 200 << link << 200 << QByteArray() << QStringLiteral("Downloaded subtitle was empty.") << QStringLiteral("en");
    // The status is 200, so the page can be recognised just by its start. Blank lines and spaces
    // before it are skipped and upper case is accepted, or the page would be saved as a subtitle.
    QTest::addRow("HTML after blank lines, upper case")
        << 200 << link << 200 << QByteArray("\r\n\n  <!DOCTYPE html><html>Quota</html>") << QStringLiteral("Subtitle server returned an error page.") << QStringLiteral("en");
    QTest::addRow("HTML without a doctype") << 200 << link << 200 << QByteArray("<HTML><body>x") << QStringLiteral("Subtitle server returned an error page.") << QStringLiteral("en");
    // In the app's language, the status too.
    QTest::addRow("quota in German") << 406 << QByteArray("{}") << 200 << srt
                                     << QStringLiteral("Tägliches Download-Kontingent überschritten. Versuchen Sie es morgen erneut.")
                                     << QStringLiteral("de");
    // The number is put into the translated sentence, so the German text has to keep a place for
    // it.
    QTest::addRow("link 404 in German") << 200 << link << 404 << QByteArray("gone")
                                        << QStringLiteral("Der Download-Link antwortete mit 404.") << QStringLiteral("de");
    QTest::addRow("other status in Arabic") << 500 << QByteArray("oops") << 200 << srt
                                            << QStringLiteral("خطأ في خدمة الترجمات (500).") << QStringLiteral("ar");
    QTest::addRow("error page in Arabic") << 200 << link << 200 << QByteArray("<html>x")
                                          << QStringLiteral("أعاد خادم الترجمات صفحة خطأ.") << QStringLiteral("ar");
}

void SubtitleServiceTest::downloadFailures()
{
    QFETCH(int, postStatus);
    QFETCH(QByteArray, postBody);
    QFETCH(int, linkStatus);
    QFETCH(QByteArray, linkBody);
    QFETCH(QString, error);
    QFETCH(QString, locale);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // The language is set for the whole process. The guard puts English back even when a failing
    // check leaves the function early, so later rows and tests do not see translated texts.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    m_server.serve("/api/v1/download", ScriptedResponse::withStatus(postStatus, postBody));
    m_server.serve("/f/1.srt", ScriptedResponse::withStatus(linkStatus, linkBody));
    const std::optional<QString> file = awaitTask(SubtitleService::downloadSrt(m_http, 1, QStringLiteral("Film"), m_secrets));
    QVERIFY(!file);
    // The call returns no more than an empty optional; the reason is kept by the service and has
    // to be read before the next download changes it.
    QCOMPARE(SubtitleService::lastError(), error);
}

void SubtitleServiceTest::downloadSavesInTempRoot()
{
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    m_server.serve("/api/v1/download", ScriptedResponse::ok(QByteArray(R"({"link":"https://)") + kLinkHost
                                                                + R"(/f/123","file_name":"x.SRT"})",
                                                            "application/json"));
    m_server.serve("/f/123", ScriptedResponse::ok(srt));
    // A failure first, so the success is seen to clear it.
    m_server.enqueue("/api/v1/download", ScriptedResponse::withStatus(406));
    // This call uses up the queued 406, which goes ahead of the served answer. The next one gets
    // the link.
    QVERIFY(!awaitTask(SubtitleService::downloadSrt(m_http, 123, QStringLiteral("Film: Part 2/3?"), m_secrets)));
    QVERIFY(!SubtitleService::lastError().isEmpty());

    const std::optional<QString> file = awaitTask(SubtitleService::downloadSrt(m_http, 123, QStringLiteral("Film: Part 2/3?"), m_secrets));
    QVERIFY(file);
    QCOMPARE(SubtitleService::lastError(), QString());
    // The colon, the slash and the question mark each become an underscore, and the file id is
    // added after another one. That is why "3?" ends as "3__123". The extension of "x.SRT" is
    // turned to lower case.
    QCOMPARE(*file, QDir(platform::Paths::instance().tempRoot().value()).filePath(QStringLiteral("Film_ Part 2_3__123.srt")));
    QFile saved(*file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file must hold the bytes just as they were received, with no change of encoding or line
    // ends.
    QCOMPARE(saved.readAll(), srt);
    const QList<RecordedRequest> posts = requestsTo(QString::fromLatin1(kApiHost), "/api/v1/download");
    QCOMPARE(posts.last().method, QByteArray("POST"));
    // Compared as text, so the order of the fields and the id as a bare number are fixed too.
    QCOMPARE(posts.last().body, QByteArray(R"({"file_id":123,"sub_format":"srt"})"));
    QCOMPARE(posts.last().header("Content-Type"), QByteArray("application/json"));

    // The title is cut from 80 to 60 characters before the id is added, so the id is not lost. An
    // extension that is not a subtitle's is replaced by srt.
    QCOMPARE(SubtitleService::fileNameFor(QString(80, QLatin1Char('a')), 5, QStringLiteral("y.txt")), QString(60, QLatin1Char('a')) + QStringLiteral("_5.srt"));
    // An empty title becomes "subtitle", and a known extension is kept in lower case.
    QCOMPARE(SubtitleService::fileNameFor({}, 5, QStringLiteral("y.VTT")), QStringLiteral("subtitle_5.vtt"));
    // The slash becomes an underscore while the dots stay, so the result is one plain file name
    // and cannot climb out of its folder.
    QCOMPARE(SubtitleService::fileNameFor(QStringLiteral("../x"), 5, {}), QStringLiteral(".._x_5.srt"));
}

void SubtitleServiceTest::keyStaysOnTheApiHost()
{
    // The list has grown since the start of the run; the search for the key below is to cover what
    // this test logs.
    m_log.clear();
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    // The link on another host, and that host redirecting once more.
    m_server.serve("/api/v1/download", ScriptedResponse::ok(QByteArray(R"({"link":"https://)") + kLinkHost + R"(/f/9"})"));
    // A redirect of the link is followed, unlike one from the service. The download therefore
    // touches three hosts, and just the first may see the key.
    m_server.serve("/f/9", ScriptedResponse::redirect(QByteArray("https://") + kOtherHost + "/g/9"));
    m_server.serve("/g/9", ScriptedResponse::ok(srt));
    QVERIFY(awaitTask(SubtitleService::downloadSrt(m_http, 9, QStringLiteral("Film"), m_secrets)));
    // One request per host makes the index 0 in the checks below valid and shows that nothing was
    // fetched twice.
    QCOMPARE(requestsTo(QString::fromLatin1(kApiHost)).size(), 1);
    QCOMPARE(requestsTo(QString::fromLatin1(kLinkHost)).size(), 1);
    QCOMPARE(requestsTo(QString::fromLatin1(kOtherHost)).size(), 1);
    QVERIFY(requestsTo(QString::fromLatin1(kApiHost))[0].hasHeader("Api-Key"));
    QVERIFY(!requestsTo(QString::fromLatin1(kLinkHost))[0].hasHeader("Api-Key"));
    QVERIFY(!requestsTo(QString::fromLatin1(kOtherHost))[0].hasHeader("Api-Key"));

    // The service's own answer redirecting elsewhere is not followed.
    m_server.clearRequests();
    // Status 307 asks the client to repeat the POST with the same body at the new address, so
    // following it would hand the request to another host.
    m_server.serve("/api/v1/download", ScriptedResponse::redirect(QByteArray("https://") + kOtherHost + "/api/v1/download", 307));
    QVERIFY(!awaitTask(SubtitleService::downloadSrt(m_http, 9, QStringLiteral("Film"), m_secrets)));
    // A redirect the service does not follow is reported like any other unexpected status, with
    // its number.
    QCOMPARE(SubtitleService::lastError(), QStringLiteral("Subtitle service error (307)."));
    QVERIFY(requestsTo(QString::fromLatin1(kOtherHost)).isEmpty());
    for (const QString &line : std::as_const(m_log))
        QVERIFY2(!line.contains(QString(SubtitleService::kDefaultApiKey)), qPrintable(line));
}

void SubtitleServiceTest::storedKeyIsUsed()
{
    // A key kept in the secure store, read with its surrounding blanks dropped.
    QVERIFY(awaitTask(m_secrets.write(QString(SubtitleService::kApiKeyEntry), QStringLiteral("  MyOwnKey0123456789  "))).ok());
    // The search succeeds with no entries; just the header of its request matters here.
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok(answerOf({}), "application/json"));
    awaitTask(SubtitleService::search(m_http, QStringLiteral("Film"), QStringLiteral("en"), m_secrets));
    QCOMPARE(m_server.requests().last().header("Api-Key"), QByteArray("MyOwnKey0123456789"));
    // A keychain that refuses leaves the shipped key in use.
    m_secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked")});
    // Asks for the key directly, with the failure still set. A store that cannot be read must not
    // make the service unusable.
    QCOMPARE(awaitTask(SubtitleService::apiKey(m_secrets)), QString(SubtitleService::kDefaultApiKey));
    // The store is shared with the other tests, and init() has to be able to remove the key from
    // it again.
    m_secrets.setFailure(std::nullopt);
}

void SubtitleServiceTest::slowServiceTimesOut()
{
    // Has to exist before the download starts, so that the timeout is measured on this clock and
    // the test does not wait for it in real time.
    platform::FakeClock clock;
    ScriptedResponse slow = ScriptedResponse::ok("{}");
    // The server accepts the request but holds back its headers, so the timeout is the one thing
    // that can end the download here.
    slow.headerDelayMs = 60000;
    m_server.serve("/api/v1/download", slow);
    bool done = false;
    std::optional<QString> file;
    // The callback writes to file and done by reference; both are declared before the task and so
    // outlive it.
    auto running = SubtitleService::downloadSrt(m_http, 1, QStringLiteral("Film"), m_secrets).then([&](std::optional<QString> f) {
        file = f;
        done = true;
    });
    // The clock may move just after the request has arrived. Otherwise the timeout could strike
    // before the server was ever asked, which is a different case.
    QTRY_COMPARE(m_server.requestCount("/api/v1/download"), 1);
    clock.advance(SubtitleService::kDownloadTimeoutMs - 1);
    // Lets a timeout that fired too early reach the callback, so that the check for done below
    // means something.
    QCoreApplication::processEvents();
    QVERIFY(!done);
    // The last millisecond completes the limit. Together with the step before, this fixes it at
    // exactly kDownloadTimeoutMs.
    clock.advance(1);
    QTRY_VERIFY(done);
    QVERIFY(!file);
    QCOMPARE(SubtitleService::lastError(), QStringLiteral("Subtitle download timed out."));
}

QTEST_GUILESS_MAIN(SubtitleServiceTest)
#include "subtitleservicetest.moc"
