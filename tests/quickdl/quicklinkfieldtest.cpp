/*
 * The screen around the field is replaced by callbacks that write each request as a short text
 * into m_asked, so a test compares one list to see what was set off and in which order. The
 * callbacks read the fixture's members when they are called, which lets a test choose whether the
 * screen is still there and which link is on show. Delays pass by advancing the fake clock, not by
 * waiting. The history tests use the same clipboard and preferences but need no screen.
 */
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "quickdl/quickdownloadhistory.h"
#include "quickdl/quicklinkfield.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvane;
using quickdl::QuickDownloadHistory;
using quickdl::QuickLinkField;

// The link field and the history of the quick-download screen on their own, over a fake clipboard and
// preferences in virtual time: what a typed, pasted or copied link sets off, and the history's list,
// cap and actions.
class QuickLinkFieldTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the preferences written here out of the user's own settings by moving Qt's standard
    // locations to test folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();
    void typedText_data();
    void typedText();
    void clipboard_data();
    void clipboard();
    void submitted_data();
    void submitted();
    void historyKeepsNewestFirstWithinItsCap();
    void historyActions();

private:
    QuickLinkField::Screen screen();

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClipboard> m_clipboard;
    platform::HttpClient m_http;
    bool m_mounted = true;
    QString m_resultSource;
    // What the field asked of the screen, in order.
    QStringList m_asked;
};

void QuickLinkFieldTest::init()
{
    // A new clock per test, made before any field exists, so a delay started in one test cannot
    // run on into the next.
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_clipboard = std::make_unique<platform::FakeClipboard>();
    // One object runs all tests and data rows, so the values a row changes have to be put back
    // here.
    m_mounted = true;
    m_resultSource.clear();
    m_asked.clear();
}

void QuickLinkFieldTest::cleanup()
{
    platform::PrefsStore::setInstance(nullptr);
    m_clock.reset();
}

QuickLinkField::Screen QuickLinkFieldTest::screen()
{
    // The callbacks are given by position, so their order must match the members of Screen.
    return QuickLinkField::Screen{
        [this] { return m_mounted; },
        [this] { m_asked.append(u"analyse"_s); },
        [this](std::optional<QString> text) { m_asked.append(u"browser "_s + text.value_or(u"(field)"_s)); },
        [this] { return m_resultSource; },
        [this](const QString &, bool isSuccess) { m_asked.append(isSuccess ? u"toast ok"_s : u"toast failed"_s); },
    };
}

void QuickLinkFieldTest::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("resultSource");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("asked"); // after the wait
    QTest::addRow("a video link") << u"https://vimeo.com/123"_s << QString() << true << true << true
                                  << QStringList{u"analyse"_s};
    // The link equals the source of the result on show: the wait still starts, but at its end
    // nothing is analysed again.
    QTest::addRow("the link on show") << u"https://vimeo.com/123"_s << u"https://vimeo.com/123"_s << true << true << true
                                      << QStringList{};
    // A home page is no link to analyse: the field waits for the user to submit it.
    QTest::addRow("a home page") << u"https://www.instagram.com/"_s << QString() << true << false << false << QStringList{};
    QTest::addRow("words") << u"cats playing piano"_s << QString() << true << false << false << QStringList{};
    // The link is valid and the wait begins, but with the screen gone there is neither a preview
    // nor an analysis.
    QTest::addRow("screen gone") << u"https://vimeo.com/123"_s << QString() << false << true << false << QStringList{};
}

void QuickLinkFieldTest::typedText()
{
    QFETCH(QString, text);
    QFETCH(QString, resultSource);
    QFETCH(bool, mounted);
    QFETCH(bool, valid);
    QFETCH(bool, preview);
    QFETCH(QStringList, asked);
    m_resultSource = resultSource;
    m_mounted = mounted;
    QuickLinkField field(m_http, screen(), *m_clipboard);
    QSignalSpy changed(&field, &QuickLinkField::changed);
    field.edit(text);
    QCOMPARE(field.text(), text);
    QCOMPARE(field.isValidUrl(), valid);
    QCOMPARE(field.hasLinkPreview(), preview);
    // The number of signals is left open; what matters is that the change is announced at all.
    QVERIFY(changed.size() >= 1);
    // A wait is pending exactly when the text is a valid link, even in the rows where nothing is
    // asked in the end.
    QCOMPARE(field.autoSearchPending(), valid);
    QCOMPARE(m_asked, QStringList{}); // nothing before the wait
    // Moves time by exactly the delay, so an analysis that came later than promised would be
    // missing from the list.
    m_clock->advance(QuickLinkField::kAutoSearchMs);
    QCOMPARE(m_asked, asked);
    QVERIFY(!field.autoSearchPending());
}

void QuickLinkFieldTest::clipboard_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("fieldText"); // the field's text before
    QTest::addColumn<bool>("shakes");       // on the check
    QTest::addColumn<QStringList>("pasteAsks");
    QTest::addRow("a link, empty field") << u"https://vimeo.com/9"_s << QString() << true << QStringList{u"toast ok"_s};
    // A field in use is not shaken for attention, yet pasting still replaces its text with the
    // copied link.
    QTest::addRow("a link, field in use") << u"https://vimeo.com/9"_s << u"https://vimeo.com/1"_s << false
                                          << QStringList{u"toast ok"_s};
    // A home page is a link but nothing to analyse, so pasting opens the browser and shows no
    // toast.
    QTest::addRow("a home page") << u"https://www.instagram.com/"_s << QString() << false
                                 << QStringList{u"browser (field)"_s};
    QTest::addRow("not a link") << u"hello"_s << QString() << false << QStringList{u"toast failed"_s};
}

void QuickLinkFieldTest::clipboard()
{
    QFETCH(QString, clip);
    QFETCH(QString, fieldText);
    QFETCH(bool, shakes);
    QFETCH(QStringList, pasteAsks);
    m_clipboard->setText(clip);
    QuickLinkField checked(m_http, screen(), *m_clipboard);
    checked.setText(fieldText);
    checked.checkClipboard();
    QCOMPARE(checked.shaking(), shakes);
    m_clock->advance(QuickLinkField::kShakeMs);
    QVERIFY(!checked.shaking());
    // Moving the clock may have let the first field ask for something; the list is emptied so that
    // it holds only what the paste sets off.
    m_asked.clear();

    // A second field keeps the paste apart from the state the clipboard check left in the first.
    QuickLinkField pasted(m_http, screen(), *m_clipboard);
    pasted.setText(fieldText);
    pasted.paste();
    QCOMPARE(m_asked, pasteAsks);
    // The text is replaced and the search waits only after a successful paste, so the other rows
    // stop at the list of requests.
    if (pasteAsks == QStringList{u"toast ok"_s}) {
        QCOMPARE(pasted.text(), clip);
        QVERIFY(pasted.autoSearchPending());
    }
}

void QuickLinkFieldTest::submitted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("submitAsks");
    QTest::addColumn<QStringList>("analyseAsks");
    QTest::addRow("a video link") << u" https://vimeo.com/5 "_s << QStringList{u"analyse"_s} << QStringList{u"analyse"_s};
    // Both ways lead to the browser, but submitting hands over the text while analysing passes
    // none.
    QTest::addRow("a home page") << u"https://www.instagram.com/"_s << QStringList{u"browser https://www.instagram.com/"_s}
                                 << QStringList{u"browser (field)"_s};
    // Submitted words go to the browser as they are, whereas the analyse action takes them to the
    // analysis.
    QTest::addRow("words") << u"cats"_s << QStringList{u"browser cats"_s} << QStringList{u"analyse"_s};
    // Submitting an empty field does nothing, but the analyse action still passes the request on.
    QTest::addRow("empty") << QString() << QStringList{} << QStringList{u"analyse"_s};
}

void QuickLinkFieldTest::submitted()
{
    QFETCH(QString, text);
    QFETCH(QStringList, submitAsks);
    QFETCH(QStringList, analyseAsks);
    QuickLinkField field(m_http, screen(), *m_clipboard);
    field.setText(text);
    field.submit();
    QCOMPARE(m_asked, submitAsks);
    m_asked.clear();
    field.analyse();
    QCOMPARE(m_asked, analyseAsks);
}

void QuickLinkFieldTest::historyKeepsNewestFirstWithinItsCap()
{
    // Fills the stored list exactly to the cap, so that a single new link has to push one out.
    QStringList old;
    for (int i = 0; i < QuickDownloadHistory::kCap; ++i)
        old.append(u"https://vimeo.com/%1"_s.arg(i));
    m_prefs->setStringList(QuickDownloadHistory::key, old);
    QuickDownloadHistory history({}, *m_clipboard);
    history.load();
    QCOMPARE(history.urls(), old);
    // Before the list is expanded only its first ten entries are shown.
    QCOMPARE(history.shown(), old.mid(0, 10));
    QSignalSpy changed(&history, &QuickDownloadHistory::changed);
    // A link already listed is neither moved to the front nor announced, and text that is no link
    // is refused just as quietly.
    history.add(old.at(7)); // listed already
    history.add(u"not a link"_s);
    QCOMPARE(changed.size(), 0);
    history.add(u"https://vimeo.com/new"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(history.urls().size(), QuickDownloadHistory::kCap);
    QCOMPARE(history.urls().first(), u"https://vimeo.com/new"_s);
    // The old entries end with number 49, so after the new link is put in front, 49 has dropped
    // out and 48 is last.
    QCOMPARE(history.urls().last(), u"https://vimeo.com/48"_s);
    // Each addition is written to the preferences at once, with no separate save.
    QCOMPARE(m_prefs->getStringList(QuickDownloadHistory::key).value_or(QStringList{}), history.urls());
}

void QuickLinkFieldTest::historyActions()
{
    QStringList stored;
    // The body never suspends, so the outcome is there as soon as store() returns and can be
    // checked without an event loop. A link containing "refused" plays the failing case.
    QuickDownloadHistory history([&stored](QString url, QString title) -> QCoro::Task<bool> {
        stored.append(url + u'|' + title);
        co_return !url.contains(u"refused"_s);
    },
                                 *m_clipboard);
    QSignalSpy toasts(&history, &QuickDownloadHistory::toastRequested);
    history.add(u"https://vimeo.com/1"_s);
    history.setExpanded(true);
    QVERIFY(history.expanded());
    history.collapse();
    QVERIFY(!history.expanded());
    history.copy(u"https://vimeo.com/1"_s);
    QCOMPARE(m_clipboard->text(), u"https://vimeo.com/1"_s);
    history.store(u"https://vimeo.com/1"_s);
    history.store(u"https://vimeo.com/refused"_s);
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.first().startsWith(u"https://vimeo.com/1|"_s));
    history.clear();
    QVERIFY(history.urls().isEmpty());
    // Clearing removes the key itself and does not store an empty list.
    QVERIFY(!m_prefs->contains(QuickDownloadHistory::key));
    QList<bool> outcomes;
    for (const QList<QVariant> &toast : std::as_const(toasts))
        outcomes.append(toast.at(1).toBool());
    // Four toasts in order: the copy, the accepted store, the refused store and the clearing.
    // Adding a link and expanding the list show none.
    QCOMPARE(outcomes, (QList<bool>{true, true, false, true}));
}

QTEST_GUILESS_MAIN(QuickLinkFieldTest)
#include "quicklinkfieldtest.moc"
