/*
 * Tests the subtitle style service on both sides of the preferences store, then the style's own
 * drawing values. A table of stored maps is written to a store key by key, loaded, and compared
 * field by field, which fixes the clamping and the rule for wrongly typed values. The update test
 * goes the other way, from a style to the stored keys, and closes the circle by loading them into
 * a second service. Loading is a task, so the tests wait for it before they read the style.
 */
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "video/subtitlestyle.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;

Q_DECLARE_METATYPE(QVariantMap)

// The subtitle style: what loads from the stored keys, what an update writes, the edge shadows and
// the plate.
class SubtitleStyleTest : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void loadsOnce();
    void updateNotifiesAndWrites();
    void shadowsAndPlate();
};

void SubtitleStyleTest::load_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("edge");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("lyrics");
    QTest::addColumn<uint>("textColor");
    // The enums travel through the table as ints, so the columns need no metatype for them.
    const int bottom = int(SubtitlePosition::Bottom), top = int(SubtitlePosition::Top);
    const int none = int(SubtitleEdge::None), shadow = int(SubtitleEdge::Shadow), glow = int(SubtitleEdge::Glow);
    QTest::addRow("nothing stored: the default") << QVariantMap{} << 16.0 << 600 << bottom << shadow << 0.68 << true << 0xFFFFFFFFu;
    // Too large a number is clamped, not refused: 50 becomes 36. At the other end, a later row
    // shows 8 becoming 10.
    QTest::addRow("a font size of 50 loads as 36")
        << QVariantMap{{QStringLiteral("subtitle_font_size"), 50.0}} << 36.0 << 600 << bottom << shadow << 0.68 << true << 0xFFFFFFFFu;
    // Numbers past either end of an enum go to its nearest end. Top is the last position here,
    // whereas in the style sheet's pills it is the first.
    QTest::addRow("position 7 is top, edge -2 is none")
        << QVariantMap{{QStringLiteral("subtitle_position"), qint64(7)}, {QStringLiteral("subtitle_edge"), qint64(-2)}}
        << 16.0 << 600 << top << none << 0.68 << true << 0xFFFFFFFFu;
    // The weight is stored as an index, so 12 is cut to the last one and gives 900. The colour
    // needs a 64-bit integer, since 0xFFFEE440 does not fit a signed 32-bit one.
    QTest::addRow("weight index, opacity clamp, colour, lyrics")
        << QVariantMap{{QStringLiteral("subtitle_weight"), qint64(12)}, {QStringLiteral("subtitle_bg_opacity"), -0.5}, {QStringLiteral("subtitle_text_color"), qint64(0xFFFEE440)}, {QStringLiteral("subtitle_lyrics_fallback"), false}, {QStringLiteral("subtitle_edge"), qint64(3)}, {QStringLiteral("subtitle_font_size"), 8.0}}
        << 10.0 << 900 << bottom << glow << 0.0 << false << 0xFFFEE440u;
    // getDouble answers an integer too; the stored type is what counts.
    QTest::addRow("a font size held as an integer gives the whole default")
        << QVariantMap{{QStringLiteral("subtitle_font_size"), qint64(20)}, {QStringLiteral("subtitle_position"), qint64(2)}}
        << 16.0 << 600 << bottom << shadow << 0.68 << true << 0xFFFFFFFFu;
    // One value of the wrong type discards all the others: the edge of 0 stored beside it is a
    // proper integer, yet the shadow of the default style is expected.
    QTest::addRow("a colour held as text gives the whole default")
        << QVariantMap{{QStringLiteral("subtitle_text_color"), QStringLiteral("red")}, {QStringLiteral("subtitle_edge"), qint64(0)}}
        << 16.0 << 600 << bottom << shadow << 0.68 << true << 0xFFFFFFFFu;
}

void SubtitleStyleTest::load()
{
    QFETCH(QVariantMap, stored);
    QFETCH(double, fontSize);
    QFETCH(int, weight);
    QFETCH(int, position);
    QFETCH(int, edge);
    QFETCH(double, opacity);
    QFETCH(bool, lyrics);
    QFETCH(uint, textColor);
    platform::PrefsStore prefs;
    // Each value must go through the setter of its own type, because loading judges the stored
    // type. The rows write qint64 for this reason: a plain int matches none of the first three
    // branches and would be stored as text.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->typeId() == QMetaType::Double)
            prefs.setDouble(it.key(), it->toDouble());
        else if (it->typeId() == QMetaType::LongLong)
            prefs.setInt(it.key(), it->toLongLong());
        else if (it->typeId() == QMetaType::Bool)
            prefs.setBool(it.key(), it->toBool());
        else
            prefs.setString(it.key(), it->toString());
    }
    SubtitleStyleService service(&prefs);
    QSignalSpy changed(&service, &SubtitleStyleService::styleChanged);
    testsupport::awaitTask(service.load());
    // A load signals exactly once, even in the row where nothing is stored and the style stays the
    // default.
    QCOMPARE(changed.count(), 1);
    const SubtitleStyle &style = service.style();
    QCOMPARE(style.fontSize, fontSize);
    QCOMPARE(style.weight, weight);
    QCOMPARE(int(style.position), position);
    QCOMPARE(int(style.edge), edge);
    QCOMPARE(style.backgroundOpacity, opacity);
    QCOMPARE(style.lyricsFallbackEnabled, lyrics);
    QCOMPARE(uint(style.textColor), textColor);
}

void SubtitleStyleTest::loadsOnce()
{
    platform::PrefsStore prefs;
    SubtitleStyleService service(&prefs);
    testsupport::awaitTask(service.load());
    // 30 lies inside the accepted range, so a second load that read the store again would show 30
    // and not the 16 of the first load.
    prefs.setDouble(QStringLiteral("subtitle_font_size"), 30.0);
    testsupport::awaitTask(service.load());
    QCOMPARE(service.style().fontSize, 16.0);
}

void SubtitleStyleTest::updateNotifiesAndWrites()
{
    platform::PrefsStore prefs;
    SubtitleStyleService service(&prefs);
    QSignalSpy changed(&service, &SubtitleStyleService::styleChanged);
    SubtitleStyle style;
    style.weight = 300;
    style.fontSize = 22.0;
    style.position = SubtitlePosition::Middle;
    style.backgroundColor = 0xFF1E3A8A;
    style.lyricsFallbackEnabled = false;
    // Listeners hear of it before anything is written.
    connect(&service, &SubtitleStyleService::styleChanged, this,
            [&] { QVERIFY(!prefs.contains(QStringLiteral("subtitle_weight"))); });
    // The signal is delivered inside this call, so the check connected above runs while the update
    // is still under way and the store has no weight yet.
    service.update(style);
    QCOMPARE(changed.count(), 1);
    // Weight 300 is written as index 2. The expected variants carry their types too, since a size
    // written as an integer would make the next load fall back to the whole default.
    QCOMPARE(prefs.value(QStringLiteral("subtitle_weight")), QVariant(qint64(2)));
    QCOMPARE(prefs.value(QStringLiteral("subtitle_font_size")), QVariant(22.0));
    QCOMPARE(prefs.value(QStringLiteral("subtitle_position")), QVariant(qint64(1)));
    QCOMPARE(prefs.value(QStringLiteral("subtitle_bg_color")), QVariant(qint64(0xFF1E3A8A)));
    QCOMPARE(prefs.value(QStringLiteral("subtitle_lyrics_fallback")), QVariant(false));
    // Five fields were changed but eight keys are there: an update writes the whole style,
    // defaults included.
    QCOMPARE(prefs.keys().size(), 8);
    // What was written loads back as the same style.
    SubtitleStyleService again(&prefs);
    // A second service is needed, as it has no style of its own yet and must take everything from
    // the store.
    testsupport::awaitTask(again.load());
    QVERIFY(again.style() == style);
    // An index below the first gives the lightest weight, 100, and index 8 is the heaviest, 900.
    QCOMPARE(SubtitleStyleService::weightFromInt(-3), 100);
    QCOMPARE(SubtitleStyleService::weightFromInt(8), 900);
}

void SubtitleStyleTest::shadowsAndPlate()
{
    SubtitleStyle style;
    QCOMPARE(style.shadows(), (QList<SubtitleShadow>{{0xFF000000, 0, 0, 2}, {qRgba(0, 0, 0, 138), 0, 1, 4}}));
    style.edge = SubtitleEdge::Outline;
    QCOMPARE(style.shadows().size(), 4);
    QCOMPARE(style.shadows().first(), (SubtitleShadow{0xFF000000, -1, -1, 0}));
    style.edge = SubtitleEdge::None;
    QVERIFY(style.shadows().isEmpty());
    // The plate's colour is optional and may be dereferenced only while there is a plate. At the
    // default opacity its alpha is 0.68 * 255 = 173.4, rounded to 173.
    QCOMPARE(qAlpha(*style.plateColor()), qRound(0.68 * 255));
    style.backgroundOpacity = 0;
    QVERIFY(!style.plateColor());
    // A bottom subtitle drops by 96 when the controls hide.
    QCOMPARE(SubtitleStyleService::bottomOffset(true) - SubtitleStyleService::bottomOffset(false), 96.0);
}

QTEST_GUILESS_MAIN(SubtitleStyleTest)
#include "subtitlestyletest.moc"
