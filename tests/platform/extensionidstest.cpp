/*
 * Checks three things against each other: isExtensionId(), which judges a bare id,
 * extensionIdOfHost(), which takes the id out of an origin host, and the pattern text in
 * kExtensionIdForm. The first two run from data tables, and the last is a single comparison.
 */
#include "platform/extensionids.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

// The shape of an extension id, as the extension server, the browser page and the search bar read it.
class ExtensionIdsTest : public QObject {
    Q_OBJECT
private slots:
    void isId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("id");
        const QString id = u"abcdefghijklmnopabcdefghijklmnop"_s;
        QTest::addRow("32 letters a to p") << id << true;
        QTest::addRow("all a") << QString(32, u'a') << true;
        // Some copies matched without regard to case; callers that accept any case lower-case first.
        QTest::addRow("upper case") << id.toUpper() << false;
        // 31 letters plus one keep the length at 32, so the last character alone decides the
        // result. The digit row works the same way.
        QTest::addRow("a letter past p") << QString(31, u'a') + u'q' << false;
        QTest::addRow("a digit") << QString(31, u'a') + u'1' << false;
        QTest::addRow("31 letters") << QString(31, u'a') << false;
        QTest::addRow("33 letters") << QString(33, u'a') << false;
        QTest::addRow("empty") << QString() << false;
    }

    void isId()
    {
        QFETCH(QString, text);
        QFETCH(bool, id);
        QCOMPARE(isExtensionId(text), id);
    }

    void ofHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<std::optional<QString>>("id");
        // 16 and 16 make the 32 letters, and p is the last letter allowed.
        const QString id = QString(16, u'b') + QString(16, u'p');
        QTest::addRow("origin host") << id + u".localhost"_s << std::optional<QString>(id);
        // toUpper() raises both the id and the suffix, and the expected id is the lower-case one.
        QTest::addRow("any case, lower-cased") << (id + u".LocalHost"_s).toUpper() << std::optional<QString>(id);
        // An empty optional means that the host holds no id, which differs from an optional
        // holding an empty string.
        QTest::addRow("bare id") << id << std::optional<QString>();
        QTest::addRow("other suffix") << id + u".localhost.test"_s << std::optional<QString>();
        QTest::addRow("a name under it") << u"a."_s + id + u".localhost"_s << std::optional<QString>();
        QTest::addRow("letter past p") << QString(32, u'z') + u".localhost"_s << std::optional<QString>();
        QTest::addRow("localhost") << u"localhost"_s << std::optional<QString>();
    }

    void ofHost()
    {
        QFETCH(QString, host);
        QFETCH(std::optional<QString>, id);
        QCOMPARE(extensionIdOfHost(host), id);
    }

    void formMatchesTheCheck()
    {
        // Pins the pattern to the range and length that the isId() rows test by hand.
        QCOMPARE(kExtensionIdForm, QLatin1StringView("[a-p]{32}"));
    }
};

QTEST_GUILESS_MAIN(ExtensionIdsTest)
#include "extensionidstest.moc"
