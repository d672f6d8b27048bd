/*
 * Makes real fetches fail and checks the code, the transport and the German sentence that come out
 * of each. The table names the fault and what it should yield, and one shared body sets the fault
 * up, waits for the transfer and compares. A second test builds its errors by hand and reads each
 * in both languages. Both tests depend on the process-wide locale, which is German from init until
 * cleanup.
 */
#include "i18n/applocale.h"
#include "i18n/httpfailuretext.h"
#include "platform/httpclient.h"
#include "support/refusingport.h"
#include "support/scriptedhttpserver.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using Transport = platform::HttpError::Transport;
using Code = platform::HttpError::Code;

// A failed fetch tells a German user what went wrong in German, picked by the failure's code and
// what broke under it, whichever backend moved the bytes; the client's own words stay in the
// error's message for the logs.
class HttpFailureTextTest : public QObject {
    Q_OBJECT
private slots:
    void init() { i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s); }
    void cleanup()
    {
        // Runs after each row, also when a check failed and returned early, so neither the German
        // locale nor the host map reaches the next row.
        i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s);
        platform::HttpClient::clearTestHostMap();
    }
    void failedFetchShownInGerman_data();
    void failedFetchShownInGerman();
    void everyCodeHasTheCatalogsWords();
};

// Rows carry this as an int and the test casts it back. ClosedMidBody has no branch of its own: it
// is what the server does when tcpReset stays false.
enum class Fault { Refused,
                   ResetMidBody,
                   ClosedMidBody,
                   HostNotFound };

void HttpFailureTextTest::failedFetchShownInGerman_data()
{
    QTest::addColumn<int>("faultRow");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("german");
    const QString network = u"Netzwerkfehler. Prüfe deine Internetverbindung."_s;
    const QString reset = u"Die Verbindung zum Server wurde zurückgesetzt. Bitte versuche es erneut."_s;
    const QString offline = u"Keine Internetverbindung. Prüfe dein Netzwerk und versuche es erneut."_s;
    QTest::addRow("refused, in memory") << int(Fault::Refused) << false << int(Code::Network) << int(Transport::Refused) << network;
    QTest::addRow("refused, to a file") << int(Fault::Refused) << true << int(Code::Network) << int(Transport::Refused) << network;
    QTest::addRow("reset mid-body, to a file") << int(Fault::ResetMidBody) << true << int(Code::Network) << int(Transport::Reset) << reset;
    QTest::addRow("closed mid-body, in memory") << int(Fault::ClosedMidBody) << false << int(Code::Network) << int(Transport::Closed) << network;
    QTest::addRow("closed mid-body, to a file") << int(Fault::ClosedMidBody) << true << int(Code::Network) << int(Transport::Closed) << network;
    QTest::addRow("host not found") << int(Fault::HostNotFound) << false << int(Code::HostNotFound) << int(Transport::Other) << offline;
}

void HttpFailureTextTest::failedFetchShownInGerman()
{
    QFETCH(int, faultRow);
    QFETCH(bool, toFile);
    QFETCH(int, code);
    QFETCH(int, transport);
    QFETCH(QString, german);
    const auto fault = Fault(faultRow);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The body is 200,000 bytes and the answer breaks off after 1,000, so the transfer can't
    // finish before the break.
    auto answer = ScriptedResponse::ok(ScriptedHttpServer::makeBody(200 * 1000, 3));
    answer.resetAfterBytes = 1000;
    answer.tcpReset = fault == Fault::ResetMidBody;
    server.serve("/v.mp4", answer);
    QUrl url = server.url("/v.mp4");
    RefusingPort refusing;
    if (fault == Fault::Refused) {
        QVERIFY(refusing.port() != 0);
        url.setPort(refusing.port());
    } else if (fault == Fault::HostNotFound) {
        platform::HttpClient::failTestHostLookup(u"media.example"_s);
        url = QUrl(u"http://media.example/v.mp4"_s);
    }
    // Declared before the client and the transfer, so it is destroyed after them and the target
    // folder outlasts the download.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    platform::HttpRequest request;
    request.url = url;
    if (toFile)
        request.saveToFile = dir.filePath(u"v.mp4"_s);
    platform::HttpClient client;
    std::unique_ptr<platform::HttpTransfer> transfer(client.start(request));
    QTRY_VERIFY_WITH_TIMEOUT(transfer->isFinished(), 20000);
    const platform::HttpResult result = transfer->result();
    QVERIFY(!result);
    const platform::HttpError &error = result.error();
    QCOMPARE(int(error.code), code);
    QCOMPARE(int(error.transport), transport);
    // Checked before the last line because every string contains the empty one: an empty message
    // would fail there and hide the cause.
    QVERIFY(!error.message.isEmpty());
    const QString shown = i18n::httpFailureText(error);
    QCOMPARE(shown, german);
    QVERIFY(!shown.contains(error.message));
}

// Each code, and each transport under a Network failure, has a text of the catalog in every
// language: never the key, and the German differs from the English.
void HttpFailureTextTest::everyCodeHasTheCatalogsWords()
{
    QList<platform::HttpError> errors;
    // Both loops step through the enums by value, so they count on consecutive enumerators. One
    // added between the two ends is covered, one added outside them is not.
    for (int c = int(Code::InvalidRequest); c <= int(Code::File); ++c)
        errors.append(platform::HttpError{Code(c), u"detail"_s, 0, 0});
    for (int t = int(Transport::Other); t <= int(Transport::Tls); ++t)
        errors.append(platform::HttpError{Code::Network, u"detail"_s, 0, 0, Transport(t)});
    for (const platform::HttpError &error : errors) {
        // The German text is read first, under the locale init set. The locale is switched back
        // before the checks, so the next error starts in German too.
        const QString key = i18n::httpFailureKey(error);
        const QString german = i18n::httpFailureText(error);
        i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s);
        const QString english = i18n::httpFailureText(error);
        i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
        QVERIFY2(!english.isEmpty() && english != key, qPrintable(key));
        QVERIFY2(german != english, qPrintable(key));
    }
}

QTEST_GUILESS_MAIN(HttpFailureTextTest)
#include "httpfailuretexttest.moc"
