/*
 * Drives a RatingDialogManager through virtual time and fake stores to pin down when the rating
 * prompt may appear, what an answer stores and how the QML prompt behaves. Each test builds its
 * own Rig. The rules are read from shouldShowRatingDialog; where an answer matters, showAndAnswer
 * starts the check, replies through the manager and then waits for the task. The last test replies
 * with mouse clicks in a window instead.
 */
#include "accounts/ratingdialogmanager.h"
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "support/gatedialogs.h"
#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>


using namespace corvane;
using accounts::RatingDialogManager;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 24LL * 3600 * 1000;

// The manager works on prefs and launcher and on a lambda that captures this, so it is declared
// last: members are built in order and destroyed in reverse, and the manager goes before what it
// uses.
struct Rig {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::FakeLauncher launcher;
    // Read anew at each call of the manager's lambda, so a test can change the chance after
    // construction. 0.0 falls within the limit that lets the prompt through.
    double draw = 0.0;
    RatingDialogManager manager{prefs, launcher, [this] { return draw; }};

    Rig()
    {
        clock.setWallTime(QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
        manager.setProductPage(QUrl(u"https://corvane.test/apps/corvane/index.html"_s));
    }
    void downloads(int n)
    {
        for (int i = 0; i < n; ++i)
            manager.recordSuccessfulDownload();
    }
    // Shows the prompt if allowed and answers it: 0 is "Not now".
    bool showAndAnswer(int stars)
    {
        // The spy has to exist before the check starts. The prompt is expected within the call
        // itself, so an empty spy right after it means the prompt was refused.
        QSignalSpy asked(&manager, &RatingDialogManager::promptRequested);
        auto task = manager.checkAndShowRatingDialog();
        if (asked.isEmpty())
            return false;
        // The answer comes before the wait because the task stays open until the prompt is
        // answered; awaiting it first would leave nothing to reply.
        if (stars == 0)
            manager.dismiss();
        else
            manager.submit(stars);
        testsupport::awaitTask(std::move(task));
        return true;
    }
};

} // namespace

class RatingDialogManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    }

    void noPromptBeforeTheThirdDownload()
    {
        Rig r;
        r.downloads(2);
        QVERIFY(!r.manager.shouldShowRatingDialog());
        r.downloads(1);
        QVERIFY(r.manager.shouldShowRatingDialog());
        QCOMPARE(r.manager.sessionDownloads(), 3);
        QCOMPARE(r.prefs.getInt(u"rating_session_downloads"_s), std::optional<qint64>(3));
        // Clearing the session count leaves the stored total at 3. From here the draw decides,
        // with the limit itself included: 0.3 passes and 0.31 does not.
        r.manager.resetSessionDownloads();
        QCOMPARE(r.prefs.getInt(u"rating_total_downloads"_s), std::optional<qint64>(3));
        // About three checks in ten.
        r.draw = 0.3;
        QVERIFY(r.manager.shouldShowRatingDialog());
        r.draw = 0.31;
        QVERIFY(!r.manager.shouldShowRatingDialog());
    }

    void threeDaysApartAndNeverAfterTheThirdNotNow()
    {
        Rig r;
        r.downloads(3);
        // Each round dismisses the prompt and then probes the wait on both sides: one millisecond
        // short of three days is refused, the full three days is enough. After the dismissal in
        // round 2, the third, round < 2 is false and the prompt stays away even then.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(r.showAndAnswer(0));
            r.clock.advance(3 * kDay - 1);
            QVERIFY(!r.manager.shouldShowRatingDialog());
            r.clock.advance(1);
            QCOMPARE(r.manager.shouldShowRatingDialog(), round < 2);
        }
        r.clock.advance(300 * kDay);
        QVERIFY(!r.manager.shouldShowRatingDialog());
    }

    void submitCountsAndOpensThePageForFourOrFive_data()
    {
        QTest::addColumn<int>("stars");
        QTest::addColumn<bool>("opened");
        QTest::addRow("one star") << 1 << false;
        QTest::addRow("three stars") << 3 << false;
        QTest::addRow("four stars") << 4 << true;
        QTest::addRow("five stars") << 5 << true;
    }

    void submitCountsAndOpensThePageForFourOrFive()
    {
        QFETCH(int, stars);
        QFETCH(bool, opened);
        Rig r;
        r.downloads(3);
        QVERIFY(r.showAndAnswer(stars));
        QCOMPARE(r.launcher.launched.size(), opened ? 1 : 0);
        if (opened)
            QVERIFY(r.launcher.launched.first().path().endsWith(u"/apps/corvane/index.html"_s));
        QVERIFY(r.prefs.getString(u"rating_last_shown_date"_s));
        // Thirty days is well past the three-day wait, so the refusal here comes from the rating
        // already given.
        r.clock.advance(30 * kDay);
        QVERIFY(!r.manager.shouldShowRatingDialog());
    }

    void aDateAheadOrUnreadableKeepsThePromptAway()
    {
        Rig r;
        r.downloads(3);
        // The stored date lies two days ahead. Four days on, only two have passed since it, so the
        // prompt is refused; one more day makes three and it is allowed.
        const QDateTime ahead = r.clock.now().addDays(2);
        r.prefs.setString(u"rating_last_shown_date"_s, ahead.toString(Qt::ISODateWithMs));
        r.clock.advance(4 * kDay);
        QVERIFY(!r.manager.shouldShowRatingDialog());
        r.clock.advance(1 * kDay);
        QVERIFY(r.manager.shouldShowRatingDialog());
        // The same moment allowed the prompt just before, so it is the text that does not parse as
        // a date that blocks it.
        r.prefs.setString(u"rating_last_shown_date"_s, u"last tuesday"_s);
        QVERIFY(!r.manager.shouldShowRatingDialog());
    }

    // The prompt under Xvfb: Submit waits for a star, the last star tapped counts, a tap outside
    // does not close it.
    void promptInTheDialogHost()
    {
        Rig r;
        r.downloads(3);
        const testsupport::OwnGateDialogs dialogs({.rating = &r.manager});
        QQmlEngine engine;
        dialogs.attachTo(engine);
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 600; height: 600; visible: true\n"
                          "  Loader { anchors.fill: parent; source: 'qrc:/Corvane/Accounts/qml/SensitiveGateDialogs.qml' } }\n",
                          QUrl(u"qrc:/ratingtest.qml"_s));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The host's dialogs are made when they are first asked for, not with the host.
        QTRY_VERIFY(root->findChild<QObject *>(u"sensitiveGateDialogs"_s));
        for (const QString &name : {u"ratingDialog"_s, u"sensitivePinDialog"_s, u"sensitiveSetupDialog"_s, u"cardPicker"_s})
            QVERIFY2(!root->findChild<QObject *>(name), qPrintable(name));
        bool closed = false;
        auto task = r.manager.checkAndShowRatingDialog();
        auto continuation = task.then([&] { closed = true; });
        QQuickItem *submit = nullptr;
        QTRY_VERIFY((submit = testsupport::findItem(window->contentItem(), u"ratingSubmit"_s)) && submit->isVisible());
        QTRY_COMPARE(testsupport::findItem(window->contentItem(), u"ratingTitle"_s)->property("text").toString(),
                     u"Enjoying Corvane?"_s);
        QVERIFY(!submit->isEnabled());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(submit->isVisible());
        testsupport::click(window, testsupport::findItem(window->contentItem(), u"ratingStar2"_s));
        testsupport::click(window, testsupport::findItem(window->contentItem(), u"ratingStar0"_s));
        QTRY_VERIFY(submit->isEnabled());
        testsupport::click(window, submit);
        QTRY_VERIFY(closed);
        QVERIFY(r.launcher.launched.isEmpty());
        QCOMPARE(r.prefs.getBool(u"rating_has_rated"_s), std::optional<bool>(true));
        // Takes the window down while the task and the flag its continuation writes still exist;
        // at scope end those later locals would be destroyed before root.
        root.reset();
    }
};

QTEST_MAIN(RatingDialogManagerTest)
#include "ratingdialogmanagertest.moc"
