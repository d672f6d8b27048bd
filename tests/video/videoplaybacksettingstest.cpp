/*
 * Fills a fresh PrefsStore with raw values, lets VideoPlaybackSettings load them or write a
 * quality back, and compares both sides. Qt Test runs a slot once for each row of the slot with
 * the same name plus _data, and QFETCH finds a value by column name, so names and types must agree
 * in the two. In both tests the store is declared before the settings that are given its address,
 * so it is destroyed after them.
 */
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "video/videoplaybacksettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;

// The stored playback options: what loads, when loading stops, and setting the quality.
class VideoPlaybackSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void setQuality_data();
    void setQuality();
};

void VideoPlaybackSettingsTest::load_data()
{
    QTest::addColumn<QVariant>("quality");
    QTest::addColumn<QVariant>("rotate");
    QTest::addColumn<QString>("loadedQuality");
    QTest::addColumn<bool>("loadedRotate");
    // An invalid QVariant makes load() leave the key unwritten, so this row shows the defaults.
    QTest::addRow("nothing stored") << QVariant() << QVariant() << QStringLiteral("auto") << true;
    QTest::addRow("1080 and no rotation") << QVariant(QStringLiteral("1080")) << QVariant(false) << QStringLiteral("1080") << false;
    QTest::addRow("720 is not offered") << QVariant(QStringLiteral("720")) << QVariant() << QStringLiteral("auto") << true;
    // A value of another type ends the loading there: what follows keeps its default.
    QTest::addRow("a number for the quality stops before the rotation")
        << QVariant(qint64(2160)) << QVariant(false) << QStringLiteral("auto") << true;
    // The quality is read first, so 2160 has been taken before the text in place of a bool is met.
    QTest::addRow("text for the rotation") << QVariant(QStringLiteral("2160")) << QVariant(QStringLiteral("no"))
                                           << QStringLiteral("2160") << true;
}

void VideoPlaybackSettingsTest::load()
{
    QFETCH(QVariant, quality);
    QFETCH(QVariant, rotate);
    QFETCH(QString, loadedQuality);
    QFETCH(bool, loadedRotate);
    platform::PrefsStore prefs;
    // The value's own type picks the setter: the qint64 2160 goes in as a number under a key that
    // is read as text.
    if (quality.typeId() == QMetaType::QString)
        prefs.setString(QString(VideoPlaybackSettings::kQualityKey), quality.toString());
    else if (quality.isValid())
        prefs.setInt(QString(VideoPlaybackSettings::kQualityKey), quality.toLongLong());
    if (rotate.typeId() == QMetaType::Bool)
        prefs.setBool(QString(VideoPlaybackSettings::kAutoRotateKey), rotate.toBool());
    else if (rotate.isValid())
        prefs.setString(QString(VideoPlaybackSettings::kAutoRotateKey), rotate.toString());
    VideoPlaybackSettings settings(&prefs);
    // Watches from before the load, so the count of 0 below shows that even 1080 replacing auto is
    // not announced.
    QSignalSpy changed(&settings, &VideoPlaybackSettings::preferredQualityChanged);
    testsupport::awaitTask(settings.load());
    QVERIFY(settings.isLoaded());
    QCOMPARE(settings.preferredQuality(), loadedQuality);
    QCOMPARE(settings.autoRotate(), loadedRotate);
    QCOMPARE(changed.count(), 0);
    // Loaded once: later changes in the store change nothing.
    prefs.setString(QString(VideoPlaybackSettings::kQualityKey), QStringLiteral("1080"));
    // The opposite of what was loaded, so a second read would show in each row, also where 1080 is
    // the quality already.
    prefs.setBool(QString(VideoPlaybackSettings::kAutoRotateKey), !loadedRotate);
    testsupport::awaitTask(settings.load());
    QCOMPARE(settings.preferredQuality(), loadedQuality);
    QCOMPARE(settings.autoRotate(), loadedRotate);
}

void VideoPlaybackSettingsTest::setQuality_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addRow("2160") << QStringLiteral("2160") << QStringLiteral("2160");
    QTest::addRow("4k becomes auto") << QStringLiteral("4k") << QStringLiteral("auto");
}

void VideoPlaybackSettingsTest::setQuality()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    platform::PrefsStore prefs;
    VideoPlaybackSettings settings(&prefs);
    QSignalSpy changed(&settings, &VideoPlaybackSettings::preferredQualityChanged);
    // The listeners hear before the store is written.
    connect(&settings, &VideoPlaybackSettings::preferredQualityChanged, this,
            [&] { QVERIFY(!prefs.contains(QString(VideoPlaybackSettings::kQualityKey))); });
    testsupport::awaitTask(settings.setPreferredQuality(given));
    // Even 4k gives one signal, though it ends on auto, the same value an empty store loads.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings.preferredQuality(), stored);
    // A key that was not written reads as an empty string here, which matches neither row.
    QCOMPARE(prefs.getString(QString(VideoPlaybackSettings::kQualityKey)).value_or(QString()), stored);
}

QTEST_GUILESS_MAIN(VideoPlaybackSettingsTest)
#include "videoplaybacksettingstest.moc"
