/*
 * Checks what the account page tells the user, with a real account service on the fixture's cloud,
 * clipboard and launcher. Calls such as syncNow() and signInGoogle() raise busy() at once and
 * report later through a signal, so the flag is checked straight away and the outcome is polled.
 * In each test the page is declared after the fixture and so is destroyed before the service it
 * was given.
 */
#include "accounts/browseraccountpagestate.h"
#include "accountsfixture.h"
#include "i18n/applocale.h"
#include "platform/clipboard.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using accounts::BrowserAccountPageState;
using accountstest::AccountsFixture;

// The account page's state: its messages, its busy flag and where it sends the user.
class BrowserAccountPageStateTest : public QObject {
    Q_OBJECT
private slots:
    // Messages are compared as English text, so the language is set for the whole class.
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }

    void syncNowSaysWhetherItWorked()
    {
        AccountsFixture f;
        f.initialize();
        f.signInWithGoogle(QStringLiteral("g-page"));
        BrowserAccountPageState page(*f.service, f.clipboard);
        QSignalSpy messages(&page, &BrowserAccountPageState::messageRequested);
        QCOMPARE(page.lastSyncedText(), QStringLiteral("Not synced yet"));

        // Only the next commit fails; the second syncNow() further down gets through.
        f.cloud.failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
        // Both warnings are required as well as kept quiet: Qt Test fails a test when a message it
        // was told to ignore never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("push error")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("syncNow error")));
        page.syncNow();
        QVERIFY(page.busy());
        page.syncNow(); // ignored while busy
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Sync failed. Check your connection and try again."));
        // Polled apart from the message, because the flag may fall only after the message is out.
        QTRY_VERIFY(!page.busy());
        QCOMPARE(page.lastSyncedText(), QStringLiteral("Not synced yet"));

        page.syncNow();
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.last().first().toString(), QStringLiteral("Sync complete"));
        // The time of day varies, so only its form is matched, and the open end leaves room for
        // what may follow the minutes.
        QVERIFY(QRegularExpression(QStringLiteral("^Last synced \\d{1,2}:\\d{2}")).match(page.lastSyncedText()).hasMatch());
    }

    // The restore code is a secret: copied, it leaves the clipboard when the program quits.
    void copiedCodeLeavesTheClipboardAtTheQuit()
    {
        AccountsFixture f;
        f.initialize();
        QCoro::waitFor(f.service->createAnonymousAccount());
        QVERIFY(f.service->anonCode());
        BrowserAccountPageState page(*f.service, f.clipboard);
        page.copyCode();
        QCOMPARE(f.clipboard.text(), f.service->anonCode().value());
        // Emits the signal by hand without ending the program. The direct connection makes the
        // call return only when the signal has been emitted, so the clipboard can be read right
        // after it.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(f.clipboard.text().isEmpty());
    }

    void upgradeSignInClosesThePage_data()
    {
        // The flag decides only whether the page closes; the sign-in itself must succeed in both
        // rows.
        QTest::addColumn<bool>("isUpgrade");
        QTest::addRow("connect card of the signed-in view") << true;
        QTest::addRow("sign-in view") << false;
    }

    void upgradeSignInClosesThePage()
    {
        QFETCH(bool, isUpgrade);
        AccountsFixture f;
        f.initialize();
        QCoro::waitFor(f.service->createAnonymousAccount());
        // The write of the new code has to be over before commits are counted below, or it would
        // pass for part of the sync after the sign-in.
        QTRY_VERIFY(f.cloud.document(QStringLiteral("anonCodes/") + f.service->anonCode().value()));
        BrowserAccountPageState page(*f.service, f.clipboard);
        QSignalSpy closed(&page, &BrowserAccountPageState::closeRequested);
        // An anonymous account counts as signed in here, so both rows start from the same view.
        QVERIFY(page.showsSignedInView());
        page.signInGoogle(isUpgrade);
        QVERIFY(page.busy());
        QVERIFY(page.googleBusy());
        QVERIFY(!page.appleBusy());
        page.signInApple(isUpgrade); // one sign-in at a time from the page
        QTRY_COMPARE(f.launcher.launched.size(), 1);
        const QUrl start = f.launcher.launched.first();
        const int commits = f.cloud.requestCount(QStringLiteral("commit"));
        // The test plays the browser. The launched address carries the port that awaits the
        // callback and a state value, which has to be sent back. Reading it from the query decodes
        // it, so it is encoded again.
        const accountstest::RawReply posted = accountstest::send(
            quint16(start.port()), "POST",
            "/callback?state=" + QUrl::toPercentEncoding(QUrlQuery(start).queryItemValue(QStringLiteral("state"))),
            QByteArray(R"({"idToken":"g-up"})"));
        QCOMPARE(posted.status, 200);
        QTRY_VERIFY(!page.busy());
        f.waitForFirstSync(commits);
        QCOMPARE(closed.size(), isUpgrade ? 1 : 0);
        // Still one launch, so the Apple call made while busy opened nothing.
        QCOMPARE(f.launcher.launched.size(), 1);
        QVERIFY(page.showsSignedInView());
    }

    void rowsFollowTheAccountKind()
    {
        AccountsFixture f;
        f.initialize();
        BrowserAccountPageState page(*f.service, f.clipboard);
        QVERIFY(!page.showsSignedInView());
        f.signInWithGoogle(QStringLiteral("g-rows"));
        // One switch is turned off so that the rows are seen to follow the stored choice and not
        // just a default.
        QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_history"), false));
        const QVariantList rows = page.syncRows();
        QCOMPARE(rows.size(), 8);
        QStringList keys;
        for (const QVariant &row : rows)
            keys.append(row.toMap().value(QStringLiteral("labelKey")).toString());
        // The order matters to the checks below, which find history at 1 and private browsing at
        // 5.
        QCOMPARE(keys, (QStringList{QStringLiteral("account_sync_bookmarks"), QStringLiteral("account_sync_history"),
                                    QStringLiteral("account_sync_tabs"), QStringLiteral("account_sync_library"),
                                    QStringLiteral("account_sync_play_history"), QStringLiteral("account_sync_private"),
                                    QStringLiteral("account_sync_passwords"), QStringLiteral("ext_title")}));
        const QVariantMap history = rows.at(1).toMap();
        QVERIFY(history.value(QStringLiteral("hasSwitch")).toBool());
        QVERIFY(!history.value(QStringLiteral("value")).toBool());
        // The subtitle stays the same although the switch of this row is off.
        QCOMPARE(history.value(QStringLiteral("subtitleKey")).toString(), QStringLiteral("account_status_synced"));
        QVERIFY(!rows.at(5).toMap().value(QStringLiteral("value")).toBool()); // private browsing: off
        QCOMPARE(page.accountColor(false), QColor(0x42, 0x85, 0xF4));
    }
};

QTEST_GUILESS_MAIN(BrowserAccountPageStateTest)
#include "browseraccountpagestatetest.moc"
