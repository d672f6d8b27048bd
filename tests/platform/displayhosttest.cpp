/*
 * Runs displayHost() over a table of host names and compares the whole returned string with the
 * expected one. shownForm_data() fills the two columns and shownForm() runs once for each row. The
 * input may arrive in either form, so the table covers conversion both ways as well as names that
 * must come back unchanged.
 */
#include "platform/displayhost.h"

#include <QTest>

using namespace corvane::platform;

// The address bar's form of a host: Unicode for names a reader can trust, the xn-- form for names
// that mix scripts or pass for another (Latin) name.
class DisplayHostTest : public QObject {
    Q_OBJECT
private slots:
    void shownForm_data();
    void shownForm();
};

void DisplayHostTest::shownForm_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    const QString appleAlike = QStringLiteral("xn--80ak6aa92e.com");
    // Input and expected text are equal: decoding every xn-- name would fail here.
    QTest::addRow("Cyrillic look-alike of a Latin name, as A-labels") << appleAlike << appleAlike;
    QTest::addRow("the same look-alike, in Unicode")
        << QStringLiteral("\u0430\u0440\u0440\u04CF\u0435.com") << appleAlike;
    // Only the second letter is Cyrillic. Punycode keeps the ASCII letters, pypal, before the last
    // hyphen and codes the odd letter's position and value after it.
    QTest::addRow("one Cyrillic letter among Latin ones")
        << QStringLiteral("p\u0430ypal.com") << QStringLiteral("xn--pypal-4ve.com");
    QTest::addRow("Greek omicrons among Latin letters")
        << QStringLiteral("g\u03BF\u03BFgle.com") << QStringLiteral("xn--ggle-0nda.com");
    QTest::addRow("Latin with an umlaut") << QStringLiteral("xn--bcher-kva.de") << QStringLiteral("b\u00FCcher.de");
    // Both labels are decoded, the top-level one included.
    QTest::addRow("a Cyrillic word that reads as none in Latin")
        << QStringLiteral("xn--e1afmkfd.xn--p1ai") << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444");
    QTest::addRow("Japanese: Han with katakana")
        << QStringLiteral("xn--eckwd4c7cu47r2wf.jp") << QStringLiteral("\u30C9\u30E1\u30A4\u30F3\u540D\u4F8B.jp");
    QTest::addRow("plain ASCII in capitals") << QStringLiteral("WWW.Example.COM") << QStringLiteral("www.example.com");
    QTest::addRow("IPv4") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::addRow("IPv6") << QStringLiteral("[::1]") << QStringLiteral("[::1]");
}

void DisplayHostTest::shownForm()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    QCOMPARE(displayHost(host), shown);
}

QTEST_GUILESS_MAIN(DisplayHostTest)
#include "displayhosttest.moc"
