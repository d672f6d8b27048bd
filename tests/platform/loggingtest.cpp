/*
 * Checks that log output carries no URL secrets and that log lines name their category and
 * function. The URL tests compare redacted strings with expected ones, for a single URL and for
 * URLs inside a longer message. The pattern test formats one message by hand, without printing it,
 * and looks for the parts it needs.
 */
#include "platform/logging.h"

#include <QTest>

using namespace corvane::platform;

class LoggingTest : public QObject {
    Q_OBJECT
private slots:
    void redactUrlForLog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::addRow("query and fragment") << QStringLiteral("https://cdn.example/v/a.mp4?sig=abc&exp=1#t=3")
                                            << QStringLiteral("https://cdn.example/v/a.mp4");
        // The name and password go, but the port stays, since it is part of where the request
        // went.
        QTest::addRow("user info") << QStringLiteral("https://user:pw@host.example:8443/p")
                                   << QStringLiteral("https://host.example:8443/p");
        QTest::addRow("plain") << QStringLiteral("http://127.0.0.1:4000/file.bin")
                               << QStringLiteral("http://127.0.0.1:4000/file.bin");
        // The payload of a data URL is the content itself, so just the scheme is kept.
        QTest::addRow("data url") << QStringLiteral("data:text/plain;base64,c2VjcmV0") << QStringLiteral("data:…");
        // Text without a scheme still loses what follows the question mark.
        QTest::addRow("not a url") << QStringLiteral("some/path?token=1") << QStringLiteral("some/path");
        QTest::addRow("empty") << QString() << QString();
    }

    void redactUrlForLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // The qualified name is needed: inside this class the plain name finds the test slot, not
        // the function.
        QCOMPARE(corvane::platform::redactUrlForLog(url), expected);
        // The QUrl overload is compared for valid URLs with a scheme, so "some/path?token=1" and
        // the empty string skip it.
        if (!url.isEmpty() && QUrl(url).isValid() && !QUrl(url).scheme().isEmpty())
            QCOMPARE(corvane::platform::redactUrlForLog(QUrl(url)), expected);
    }

    void urlsInsideTextAreRedacted()
    {
        const QString text = QStringLiteral("Error transferring https://h.example/a?token=s3cret - server replied: "
                                            "Forbidden (see http://x.example/help#frag)");
        const QString redacted = redactUrlsInText(text);
        QCOMPARE(redacted, QStringLiteral("Error transferring https://h.example/a - server replied: "
                                          "Forbidden (see http://x.example/help)"));
    }

    void patternCarriesCategoryAndFunction()
    {
        // Qt lets this environment variable override a pattern set in code, so it has to go before
        // the pattern is installed.
        qunsetenv("QT_MESSAGE_PATTERN");
        installMessagePattern();
        const QMessageLogContext context("file.cpp", 12, "void corvane::Thing::work()", "corvane.test");
        const QString line = qFormatLogMessage(QtWarningMsg, context, QStringLiteral("hello"));
        QVERIFY2(line.contains(QStringLiteral(" W corvane.test ")), qPrintable(line));
        // The return type and the parentheses of the signature given above must be gone.
        QVERIFY2(line.contains(QStringLiteral("corvane::Thing::work: hello")), qPrintable(line));
        // The pattern belongs to the whole process, so it is taken away again.
        qSetMessagePattern(QString());
    }
};

QTEST_GUILESS_MAIN(LoggingTest)
#include "loggingtest.moc"
