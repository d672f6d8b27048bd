// The extension theme holder: colour parsing, which theme member gives the accent, the stored form
// read back as the same ARGB value, and resets by the owner only.
#include "extensions/extensionthemeservice.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using extensions::ExtensionThemeService;

// The tests share one prefs store, which the service reaches through the process-wide instance.
// Each test makes its own service objects, and a second service over the same store plays the
// browser after a restart.
class ExtensionThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and before each data row. Clearing the store keeps a
    // theme written by one row from being found by the next.
    void init()
    {
        platform::PrefsStore::setInstance(&m_prefs);
        m_prefs.clear();
    }
    // Runs after a failed test as well, so the global pointer does not stay set between tests.
    void cleanup() { platform::PrefsStore::setInstance(nullptr); }
    void colours_data();
    void colours();
    void accentMembers_data();
    void accentMembers();
    void storedRoundTrip();
    void resetByOwnerOnly();

private:
    platform::PrefsStore m_prefs;
};

void ExtensionThemeTest::colours_data()
{
    QTest::addColumn<QJsonValue>("value");
    // 64 bits wide because an opaque colour such as 0xFF112233 does not fit a signed 32-bit
    // number, and -1 must stay apart from every colour.
    QTest::addColumn<qint64>("argb"); // -1: none
    // In the short form each digit is doubled: 1, 2, 3 become 11, 22, 33, with full alpha in
    // front.
    QTest::newRow("#123") << QJsonValue(u"#123"_s) << qint64(0xFF112233);
    QTest::newRow("#abcdef trimmed, capitals") << QJsonValue(u"  #ABCDEF "_s) << qint64(0xFFABCDEF);
    // With eight digits the first pair is the alpha: 80 is the alpha here and FF the red.
    QTest::newRow("alpha first") << QJsonValue(u"#80FF0000"_s) << qint64(0x80FF0000);
    QTest::newRow("five digits") << QJsonValue(u"#12345"_s) << qint64(-1);
    QTest::newRow("not hex") << QJsonValue(u"#12345g"_s) << qint64(-1);
    // Half of 255 is 127.5, which rounds up to 128, or 0x80. The parts 10, 20 and 30 are 0A, 14
    // and 1E.
    QTest::newRow("rgba half") << QJsonValue(u"rgba(10, 20, 30, 0.5)"_s) << qint64(0x800A141E);
    // 300 is cut to 255 and -5 raised to 0, so the colour is kept and not refused; 20 is 0x14.
    QTest::newRow("rgb clamped") << QJsonValue(u"rgb(300, -5, 20)"_s) << qint64(0xFFFF0014);
    QTest::newRow("rgb without commas") << QJsonValue(u"rgb(255 0 0)"_s) << qint64(-1);
    // An alpha that does not read as a plain number makes the colour opaque; the colour itself is
    // kept.
    QTest::newRow("percent alpha counts as 1") << QJsonValue(u"rgba(1,2,3,50%)"_s) << qint64(0xFF010203);
    // Both brackets are there but in the wrong order, so looking for each one without comparing
    // their positions would not be enough.
    QTest::newRow("bracket first") << QJsonValue(u"rgb)1,2,3("_s) << qint64(-1);
    QTest::newRow("name") << QJsonValue(u"red"_s) << qint64(-1);
    QTest::newRow("hsl") << QJsonValue(u"hsl(0,100%,50%)"_s) << qint64(-1);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(-1);
}

void ExtensionThemeTest::colours()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, argb);
    const std::optional<QRgb> parsed = ExtensionThemeService::parseColor(value);
    // Checked before the value is read: the optional is opened below only when it holds a colour.
    QCOMPARE(parsed.has_value(), argb >= 0);
    if (parsed)
        QCOMPARE(qint64(*parsed), argb);
}

void ExtensionThemeTest::accentMembers_data()
{
    QTest::addColumn<QJsonObject>("colors");
    QTest::addColumn<qint64>("accent"); // -1: the override stays as it was (none)
    QTest::addColumn<qint64>("onAccent");
    QTest::newRow("frame only") << QJsonObject{{u"frame"_s, u"#123"_s}} << qint64(0xFF112233) << qint64(-1);
    // Three members at once: accentcolor is taken over frame, and textcolor gives the colour used
    // on top of the accent.
    QTest::newRow("accentcolor wins") << QJsonObject{{u"frame"_s, u"#111"_s}, {u"accentcolor"_s, u"#222"_s}, {u"textcolor"_s, u"#fff"_s}}
                                      << qint64(0xFF222222) << qint64(0xFFFFFFFF);
    QTest::newRow("unparsable accentcolor falls through") << QJsonObject{{u"accentcolor"_s, u"blue"_s}, {u"toolbar"_s, u"#333"_s}}
                                                          << qint64(0xFF333333) << qint64(-1);
    // A text colour has no effect without an accent: neither override is set and, as the test
    // checks, nothing is stored.
    QTest::newRow("text colour alone") << QJsonObject{{u"toolbar_text"_s, u"#fff"_s}} << qint64(-1) << qint64(-1);
}

void ExtensionThemeTest::accentMembers()
{
    QFETCH(QJsonObject, colors);
    QFETCH(qint64, accent);
    QFETCH(qint64, onAccent);
    ExtensionThemeService themes;
    themes.applyFromExtension(u"ext"_s, QJsonObject{{u"colors"_s, colors}});
    QCOMPARE(themes.accent().has_value(), accent >= 0);
    if (accent >= 0)
        QCOMPARE(qint64(*themes.accent()), accent);
    QCOMPARE(themes.onAccent().has_value(), onAccent >= 0);
    if (onAccent >= 0)
        QCOMPARE(qint64(*themes.onAccent()), onAccent);
    // init() emptied the store, so the key can only come from this call. It must be there exactly
    // when an accent was found.
    QCOMPARE(m_prefs.contains(QString::fromLatin1(ExtensionThemeService::kStoreKey)), accent >= 0);
}

void ExtensionThemeTest::storedRoundTrip()
{
    {
        // This service goes out of scope before the store is read, so what the second one knows
        // can come from the stored text alone.
        ExtensionThemeService themes;
        themes.applyFromExtension(u"ext"_s, QJsonObject{{u"colors"_s, QJsonObject{{u"frame"_s, u"#123456"_s}}}});
    }
    const QJsonObject stored =
        QJsonDocument::fromJson(m_prefs.getString(QString::fromLatin1(ExtensionThemeService::kStoreKey)).value().toUtf8()).object();
    // 0xFF123456 is 4279383126, beyond the range of int, so the number is read as a double, which
    // holds it exactly.
    QCOMPARE(qint64(stored.value(u"accent"_s).toDouble()), qint64(0xFF123456));
    QCOMPARE(stored.value(u"ext"_s).toString(), u"ext"_s);
    // A missing member would read as undefined, which differs from null; the stored form has to
    // name onAccent even when there is none.
    QCOMPARE(stored.value(u"onAccent"_s), QJsonValue(QJsonValue::Null));
    ExtensionThemeService restarted;
    QSignalSpy changed(&restarted, &ExtensionThemeService::changed);
    restarted.load();
    // Loading again brings in the same values, so it must not announce another change: one signal
    // for two loads.
    restarted.load();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(restarted.accent(), std::optional<QRgb>(0xFF123456));
    QCOMPARE(restarted.ext(), std::optional<QString>(u"ext"_s));
}

void ExtensionThemeTest::resetByOwnerOnly()
{
    ExtensionThemeService themes;
    themes.applyFromExtension(u"owner"_s, QJsonObject{{u"colors"_s, QJsonObject{{u"frame"_s, u"#123456"_s}}}});
    // A reset under another id leaves the accent as it was; the owner's reset below removes both
    // the accent and the stored key.
    themes.reset(u"other"_s);
    QCOMPARE(themes.accent(), std::optional<QRgb>(0xFF123456));
    themes.reset(u"owner"_s);
    QCOMPARE(themes.accent(), std::nullopt);
    QVERIFY(!m_prefs.contains(QString::fromLatin1(ExtensionThemeService::kStoreKey)));
    // Stored without an owner: any extension's reset clears it.
    m_prefs.setString(QString::fromLatin1(ExtensionThemeService::kStoreKey), u"{\"accent\": 4278190335}"_s);
    ExtensionThemeService loaded;
    loaded.reset(u"anyone"_s);
    QCOMPARE(loaded.accent(), std::nullopt);
}

QTEST_GUILESS_MAIN(ExtensionThemeTest)
#include "extensionthemetest.moc"
