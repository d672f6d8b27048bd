/*
 * Drives a HomeBackgroundNotifier through downloads, solid colours, light and dark slots,
 * adjustments and rotation, then checks its state, the files on disk and the stored preferences.
 * The tests that need a notifier build one through make(), with its own preferences object and
 * scratch directory, while one loopback server serves the whole run. initTestCase() comes first
 * and points the catalogue's hosts at that server. Download tests script a path on the server,
 * apply a theme whose picture has that address and wait for the task. The timed tests set a
 * FakeClock before they build the notifier, so half an hour passes without real waiting.
 */
#include "home/bgtheme.h"
#include "home/homebackgroundnotifier.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using home::BgTheme;
using home::HomeBackgroundNotifier;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// The home background: downloads into place, the slots per brightness, reset, the adjustments and
// rotation in virtual time, all against a loopback server.
class HomeBackgroundNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void applyGoesThroughPartThenRenames();
    void shortBodyKeepsTheOldChoice_data();
    void shortBodyKeepsTheOldChoice();
    void secondApplySendsNoRequest();
    void slotsAndReset();
    void adjustmentsAreClamped();
    void tickBeforeTheIntervalDoesNothing();
    void rotationSkipsWhatItMayNotPick_data();
    void rotationSkipsWhatItMayNotPick();
    void rotationYieldsToTheUsersChoice();

private:
    // The notifier holds pointers to prefs and http. Members are destroyed in reverse order, so bg
    // must stay last: it then goes while both still exist.
    struct Fixture {
        platform::PrefsStore prefs;
        platform::HttpClient http;
        QString dir;
        std::unique_ptr<HomeBackgroundNotifier> bg;
    };
    std::unique_ptr<Fixture> make(const QString &name, bool dark = false);
    BgTheme imageTheme(const QByteArray &path) const;

    ScriptedHttpServer m_server;
};

void HomeBackgroundNotifierTest::initTestCase()
{
    // Test mode sends the standard locations to test directories, so a run does not touch the
    // user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_server.listen());
    // Every catalogue host is the loopback server, before the catalogue is first built.
    for (const QLatin1StringView service : {home::BgHosts::stockPhoto, home::BgHosts::stockPhotoWeb,
                                            home::BgHosts::placeholderPhoto, home::BgHosts::gradientPhoto,
                                            home::BgHosts::pinImages, home::BgHosts::pinVideos})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), m_server.url("/"));
    // Answers with a 2048-byte picture, so a rotation that lands on an image theme nobody scripted
    // still gets a reply.
    m_server.setHandler([](const testsupport::RecordedRequest &) {
        return std::optional<ScriptedResponse>(ScriptedResponse::ok(ScriptedHttpServer::makeBody(2048), "image/jpeg"));
    });
    // More than two entries leave rotation something to look at once the default and the current
    // theme are set aside.
    QVERIFY(home::kAllBgThemes().size() > 2);
}

std::unique_ptr<HomeBackgroundNotifierTest::Fixture> HomeBackgroundNotifierTest::make(const QString &name, bool dark)
{
    // The fixture lives on the heap because the notifier is given the addresses of its members.
    // Returning the pointer moves only the pointer, so those addresses stay valid.
    auto f = std::make_unique<Fixture>();
    f->dir = testsupport::makeScratchDir(name);
    HomeBackgroundNotifier::Services services{.http = &f->http};
    services.prefs = &f->prefs;
    services.documentsDir = f->dir;
    // Captured by value, as the notifier calls this after make() has returned and its parameter is
    // gone.
    services.platformDark = [dark] { return dark; };
    f->bg = std::make_unique<HomeBackgroundNotifier>(services);
    return f;
}

BgTheme HomeBackgroundNotifierTest::imageTheme(const QByteArray &path) const
{
    // A copy of the catalogue entry in which only the address changes. The id stays tex_silk,
    // which is what the tests compare after an apply.
    BgTheme theme = home::bgThemeById(QStringLiteral("tex_silk"));
    theme.imageUrl = m_server.url(path).toString();
    return theme;
}

void HomeBackgroundNotifierTest::applyGoesThroughPartThenRenames()
{
    auto f = make(QStringLiteral("bg-part"));
    const QByteArray body = ScriptedHttpServer::makeBody(8192);
    ScriptedResponse slow = ScriptedResponse::ok(body, "image/jpeg");
    // The server pauses for 300 ms after 4096 of the 8192 bytes. Without the pause the download
    // could finish before the checks on the half-written state get to run.
    slow.stallAfterBytes = 4096;
    slow.stallMs = 300;
    m_server.serve("/part.jpg", slow);
    const BgTheme theme = imageTheme("/part.jpg");
    const QString target = f->bg->targetFor(theme);

    // The task is kept rather than awaited, so the next checks see the download under way.
    // QTRY_VERIFY runs the event loop while it waits, which lets the transfer go on.
    auto task = f->bg->applyMedia(theme, true, true);
    QTRY_VERIFY(QFile::exists(target + QStringLiteral(".part")));
    QVERIFY(!QFile::exists(target));
    QVERIFY(f->bg->isDownloading());
    const platform::Status result = testsupport::awaitTask(std::move(task));
    QVERIFY(result);
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing the whole body catches a file that was cut off or joined wrongly at the stall,
    // which its mere existence would not show.
    QCOMPARE(file.readAll(), body);
    QCOMPARE(f->bg->themeId(), QStringLiteral("tex_silk"));
    QCOMPARE(f->bg->localFileFor(false), target);
    QCOMPARE(f->prefs.getString(QStringLiteral("home_bg_local_path")), std::optional<QString>(target));
    QVERIFY(!f->bg->isDownloading());
}

void HomeBackgroundNotifierTest::shortBodyKeepsTheOldChoice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    // 512 bytes count as empty just as 0 bytes do, so the notifier has a minimum size above 512
    // and does not only look for a missing body.
    QTest::addRow("512 bytes") << 200 << 512 << "Downloaded wallpaper is empty";
    QTest::addRow("empty") << 200 << 0 << "Downloaded wallpaper is empty";
    // The body here is 4096 bytes, a size secondApplySendsNoRequest() sees accepted, so it is the
    // status that makes this row fail.
    QTest::addRow("not found") << 404 << 4096 << "The server answered 404";
}

void HomeBackgroundNotifierTest::shortBodyKeepsTheOldChoice()
{
    QFETCH(int, status);
    QFETCH(int, size);
    QFETCH(QString, message);
    auto f = make(QStringLiteral("bg-short"));
    // Sets a choice that can be lost. Had the failed apply taken effect, themeId() would read
    // tex_silk afterwards.
    f->bg->applySolid(home::bgThemeById(QStringLiteral("sol_midnight")), true, true);
    ScriptedResponse response = ScriptedResponse::withStatus(status, ScriptedHttpServer::makeBody(size));
    m_server.serve("/short.jpg", response);
    const BgTheme theme = imageTheme("/short.jpg");
    const platform::Status result = testsupport::awaitTask(f->bg->applyMedia(theme, true, true));
    QVERIFY(!result);
    // error() may be read here only because the check above has shown that the result is a
    // failure.
    QCOMPARE(result.error().message, message);
    QCOMPARE(f->bg->themeId(), QStringLiteral("sol_midnight"));
    QVERIFY(!QFile::exists(f->bg->targetFor(theme)));
    QVERIFY(!QFile::exists(f->bg->targetFor(theme) + QStringLiteral(".part")));
    QVERIFY(!f->bg->isDownloading());
}

void HomeBackgroundNotifierTest::secondApplySendsNoRequest()
{
    auto f = make(QStringLiteral("bg-again"));
    m_server.serve("/again.jpg", ScriptedResponse::ok(ScriptedHttpServer::makeBody(4096), "image/jpeg"));
    const BgTheme theme = imageTheme("/again.jpg");
    QVERIFY(testsupport::awaitTask(f->bg->applyMedia(theme, true, true)));
    QCOMPARE(m_server.requestCount("/again.jpg"), 1);
    // Choosing a solid colour in between means tex_silk is no longer current, so the second apply
    // has a real change to make. The request count staying at 1 shows that the first download's
    // picture was reused.
    f->bg->applySolid(home::bgThemeById(QStringLiteral("sol_midnight")), true, true);
    QVERIFY(testsupport::awaitTask(f->bg->applyMedia(theme, true, true)));
    QCOMPARE(m_server.requestCount("/again.jpg"), 1);
    QCOMPARE(f->bg->themeId(), QStringLiteral("tex_silk"));
}

void HomeBackgroundNotifierTest::slotsAndReset()
{
    auto f = make(QStringLiteral("bg-slots"));
    HomeBackgroundNotifier &bg = *f->bg;
    QVERIFY(!bg.hasBackground());
    // A new notifier has one slot for both brightnesses, so a single apply gives light and dark a
    // background.
    bg.applySolid(home::bgThemeById(QStringLiteral("sol_midnight")), true, true);
    QVERIFY(bg.hasBackgroundFor(true));
    QVERIFY(bg.hasBackgroundFor(false));

    // Separate slots start as copies of the shared one; each apply then reaches only its slot.
    bg.setUseSameForBoth(false);
    QCOMPARE(bg.lightThemeId(), QStringLiteral("sol_midnight"));
    QCOMPARE(bg.darkThemeId(), QStringLiteral("sol_midnight"));
    // With separate slots the flags false, true write the light slot and leave the dark one at
    // sol_midnight.
    bg.applySolid(home::bgThemeById(QStringLiteral("sol_cream")), false, true);
    QCOMPARE(bg.themeFor(false).id, QStringLiteral("sol_cream"));
    QCOMPARE(bg.themeFor(true).id, QStringLiteral("sol_midnight"));

    // Clears the dark slot alone. hasBackground() stays true until the light slot is reset too,
    // since one filled slot is enough.
    bg.resetMode(true);
    QCOMPARE(bg.themeFor(true).id, QStringLiteral("default"));
    QCOMPARE(bg.themeFor(false).id, QStringLiteral("sol_cream"));
    QVERIFY(bg.hasBackground());
    bg.resetMode(false);
    QVERIFY(!bg.hasBackground());
    QCOMPARE(bg.themeId(), QStringLiteral("default"));

    // Back to one slot: the dark choice wins when there is one.
    bg.applySolid(home::bgThemeById(QStringLiteral("sol_cream")), false, true);
    bg.applySolid(home::bgThemeById(QStringLiteral("sol_teal")), true, false);
    bg.setUseSameForBoth(true);
    QCOMPARE(bg.themeFor(false).id, QStringLiteral("sol_teal"));

    // Both adjustments are made non-zero first, so the zeros below prove that resetToDefault()
    // clears them along with the theme.
    bg.setBlur(5);
    bg.setOverlayOpacity(0.3);
    bg.resetToDefault();
    QVERIFY(!bg.hasBackground());
    QCOMPARE(bg.blur(), 0.0);
    QCOMPARE(bg.overlayOpacity(), 0.0);

    // What was written comes back in a new notifier.
    bg.applySolid(home::bgThemeById(QStringLiteral("sol_teal")), true, true);
    // The second notifier shares only the services with the first, so the theme can reach it
    // through nothing but the stored preferences and load().
    HomeBackgroundNotifier::Services services{.http = &f->http};
    services.prefs = &f->prefs;
    services.documentsDir = f->dir;
    HomeBackgroundNotifier again(services);
    testsupport::awaitTask(again.load());
    QCOMPARE(again.themeId(), QStringLiteral("sol_teal"));
}

void HomeBackgroundNotifierTest::adjustmentsAreClamped()
{
    auto f = make(QStringLiteral("bg-adjust"));
    // Blur is held between 0 and 15: 20 becomes 15 and -3 becomes 0. The preference is read as
    // well, to show that the limited value is the one written.
    f->bg->setBlur(20);
    QCOMPARE(f->bg->blur(), 15.0);
    QCOMPARE(f->prefs.getDouble(QStringLiteral("home_bg_blur")), std::optional<double>(15));
    f->bg->setBlur(-3);
    QCOMPARE(f->bg->blur(), 0.0);
    // The opacity stops at 0.7, so 0.9 is stored as 0.7.
    f->bg->setOverlayOpacity(0.9);
    QCOMPARE(f->prefs.getDouble(QStringLiteral("home_bg_overlay_opacity")), std::optional<double>(0.7));
}

void HomeBackgroundNotifierTest::tickBeforeTheIntervalDoesNothing()
{
    // Declared before the fixture. Locals are destroyed in reverse order, so the clock outlives
    // the notifier that runs by it.
    platform::FakeClock clock;
    clock.setWallTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL));
    auto f = make(QStringLiteral("bg-tick"));
    const qint64 start = clock.now().toMSecsSinceEpoch();
    // The preferences must be written before load(), which reads them. With the last rotation at
    // start and an interval of 30 minutes, the next one is due at start + 1,800,000 ms.
    f->prefs.setString(QStringLiteral("home_bg_theme_id"), QStringLiteral("sol_midnight"));
    f->prefs.setBool(QStringLiteral("home_bg_auto_rotate_enabled"), true);
    f->prefs.setInt(QStringLiteral("home_bg_auto_rotate_minutes"), 30);
    f->prefs.setInt(QStringLiteral("home_bg_auto_rotate_last_ms"), start);
    testsupport::awaitTask(f->bg->load());
    QCOMPARE(f->bg->themeId(), QStringLiteral("sol_midnight"));

    // 1,740,000 ms have passed, one minute short, so neither the theme nor the stamp may change.
    clock.advance(29 * 60000);
    QCOMPARE(f->bg->themeId(), QStringLiteral("sol_midnight"));
    QCOMPARE(f->bg->autoRotateLastMs(), start);

    // This reaches exactly 30 minutes, so a rotation is due at the interval itself and not only
    // after it.
    clock.advance(60000);
    QTRY_VERIFY(f->bg->themeId() != QStringLiteral("sol_midnight"));
    // The theme can change before the rotation has finished its work, so the stamp is read only
    // once rotating() is false.
    QTRY_VERIFY(!f->bg->rotating());
    QCOMPARE(f->bg->autoRotateLastMs(), start + 30 * 60000);
}

void HomeBackgroundNotifierTest::rotationSkipsWhatItMayNotPick_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("current");
    QTest::addRow("light, from a solid") << false << "sol_midnight";
    QTest::addRow("dark, from an image") << true << "tex_silk";
}

void HomeBackgroundNotifierTest::rotationSkipsWhatItMayNotPick()
{
    QFETCH(bool, dark);
    QFETCH(QString, current);
    const qsizetype n = home::kAllBgThemes().size();
    // Runs through more moments than the catalogue has themes, so a pick that depends on the time
    // gets the chance to go round the whole list and start again.
    for (qint64 now = 0; now < n + 5; ++now) {
        const BgTheme *next = HomeBackgroundNotifier::nextAutoTheme(current, dark, now);
        QVERIFY(next);
        QVERIFY(next->id != current);
        QVERIFY(!next->isDefault());
        QVERIFY(!next->isCustom());
        // In the dark a light-only theme is barred, in the light a dark-only one. On failure the
        // message names the theme picked.
        QVERIFY2(dark ? !next->isLightOnly() : !next->isDarkOnly(), qPrintable(next->id));
    }
}

void HomeBackgroundNotifierTest::rotationYieldsToTheUsersChoice()
{
    platform::FakeClock clock;
    // A moment at which rotation picks a picture that must be downloaded.
    qint64 now = 1'700'000'000'000LL;
    while (HomeBackgroundNotifier::nextAutoTheme(QStringLiteral("default"), false, now)->kind() != BgTheme::Kind::Image)
        ++now;
    // The clock stands still at the moment found above. The notifier also starts from the default
    // theme in light mode, so it makes the same pick when it rotates.
    clock.setWallTime(QDateTime::fromMSecsSinceEpoch(now));
    const BgTheme *picked = HomeBackgroundNotifier::nextAutoTheme(QStringLiteral("default"), false, now);
    // The server is scripted by path, so the host is dropped from the picture's address.
    const QByteArray path = QUrl(picked->imageUrl).path().toUtf8();
    ScriptedResponse slow = ScriptedResponse::ok(ScriptedHttpServer::makeBody(4096), "image/jpeg");
    // Holding back the headers for 300 ms keeps the rotation waiting while the user's choice is
    // applied.
    slow.headerDelayMs = 300;
    m_server.serve(path, slow);

    auto f = make(QStringLiteral("bg-yield"));
    testsupport::awaitTask(f->bg->load());
    f->bg->setAutoRotateEnabled(true); // rotates at once
    QVERIFY(f->bg->rotating());
    f->bg->applySolid(home::bgThemeById(QStringLiteral("sol_teal")), true, true);
    // Waits until the rotation has run out by itself, so a late write over the user's choice would
    // show in the checks below.
    QTRY_VERIFY(!f->bg->rotating());
    // One request proves that the download had really begun, and so that the two choices did
    // compete.
    QCOMPARE(m_server.requestCount(path), 1);
    QCOMPARE(f->bg->themeId(), QStringLiteral("sol_teal"));
    QCOMPARE(f->prefs.getString(QStringLiteral("home_bg_theme_id")), std::optional<QString>(QStringLiteral("sol_teal")));
    // A rotation that gave way leaves no stamp: the time stays 0.
    QCOMPARE(f->bg->autoRotateLastMs(), 0);
}

QTEST_GUILESS_MAIN(HomeBackgroundNotifierTest)
#include "homebackgroundnotifiertest.moc"
