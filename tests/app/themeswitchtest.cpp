#include "programhome.h"
#include "programhook.h"
#include "support/programprocess.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The built program's theme switched in its settings as a user switches it: the screens open at the
// time (the settings page, the hub under it, the start screen under both) are drawn again in the
// new theme at once, without a restart.
class ThemeSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void openScreensTakeTheNewThemeAtOnce();
};

namespace {

// Past the welcome, in the light theme.
const QByteArray lightHome = R"("corvane_first_launch_v1":{"type":"bool","value":false},"theme_mode":{"type":"int","value":1})";

// The program's shown window as the display draws it (null while it shows none).
QImage windowShot(const QProcess &program)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(program.processId())});
    if (!search.waitForFinished(10000))
        return {};
    const QStringList windows = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (windows.isEmpty())
        return {};
    return QGuiApplication::primaryScreen()->grabWindow(WId(windows.last().trimmed().toULongLong())).toImage();
}

double luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// The luminance of what the window shows most (its screen's ground), or -1 with no window.
double groundLuminance(const QProcess &program)
{
    const QImage shot = windowShot(program);
    if (shot.width() < 200 || shot.height() < 200)
        return -1;
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            ++counts[shot.pixel(x, y) | 0xFF000000];
    return luminance(std::max_element(counts.cbegin(), counts.cend()).key());
}

} // namespace

void ThemeSwitchTest::openScreensTakeTheNewThemeAtOnce()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(lightHome));
    corvane::testsupport::ProgramProcess program;
    QVERIFY(program.start(QStringLiteral(CORVANE_PROGRAM), home.withHook()));
    ProgramHook hook(home);
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("startPage"), 60000);
    const auto light = [&] { return groundLuminance(program.process) > 0.5; };
    const auto dark = [&] {
        const double shown = groundLuminance(program.process);
        return shown >= 0 && shown < 0.1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(light(), 30000);
    // The settings, as a user opens them: the more sheet, its settings, the hub's appearance.
    QVERIFY2(hook.clickOnceReady("moreButton", 30000), hook.why(program.process).constData());
    QVERIFY2(hook.clickOnceReady("moreSettings", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("settingsPage"), 30000);
    QVERIFY2(hook.clickOnceReady("appearanceTile", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("appearancePage"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(light(), 30000);
    // Dark chosen: the page the user is on turns dark in place.
    QVERIFY2(hook.clickOnceReady("themeButton_dark", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(dark(), 30000);
    QVERIFY(hook.shows("appearancePage"));
    // The hub and the start screen under it were open all along: each shows dark once back in front.
    QVERIFY2(hook.clickOnceReady("backButton", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(!hook.shows("appearancePage") && hook.shows("settingsPage"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(dark(), 30000);
    QVERIFY2(hook.clickOnceReady("hubBack", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(!hook.shows("settingsPage") && hook.shows("startPage"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(dark(), 30000);
    // The same program, still running: no restart came between.
    QCOMPARE(program.process.state(), QProcess::Running);
}

QTEST_MAIN(ThemeSwitchTest)
#include "themeswitchtest.moc"
