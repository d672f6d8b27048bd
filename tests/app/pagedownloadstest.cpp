#include "installedbrowser.h"

#include "webview/webenginetestmain.h"

#include "browser/tablistmodel.h"
#include "downloadsui/install.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "desktop/pagesaver.h"
#include "i18n/browserwindowstrings.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"
#include "media/pagedownloadrecords.h"
#include "platform/notifier.h"
#include "settings/browserprefs.h"
#include "platform/messagebarhost.h"
#include "webview/cookiemirror.h"
#include "webview/quickwebviewcontroller.h"

#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using browser::BrowserTab;
using browser::PlatformBrowserPageState;

namespace {

// A one-second H.264 clip made with ffmpeg, its bytes in clip (false when it could not be made).
bool makeClip(const QTemporaryDir &dir, QByteArray &clip)
{
    if (!runFfmpeg(dir.path(), {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=1"_s, u"-c:v"_s,
                                u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-movflags"_s,
                                u"+faststart"_s, u"clip.mp4"_s}))
        return false;
    QFile file(dir.filePath(u"clip.mp4"_s));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    clip = file.readAll();
    return true;
}

QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The records stored under "activeDownloads", as the preferences hold them.
QJsonArray storedRecords(const platform::PrefsStore &prefs)
{
    return QJsonDocument::fromJson(prefs.getString(u"activeDownloads"_s).value_or(QString()).toUtf8()).array();
}

QStringList namesOf(const QJsonArray &records)
{
    QStringList out;
    for (const QJsonValue &record : records)
        out << record.toObject().value("name"_L1).toString();
    return out;
}

} // namespace

// A page's downloads in the browser as the program installs it: judged by the tab that asked, asked
// about in turn, page-made files held until the answer, private ones unrecorded, cookies by site.
// The site answers a case remembers stay for the run: those cases come last.
class PageDownloadsTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init() { reset(); }
    void cleanup() { closePage(); }
    void typedAddressIsNoGestureForThePage();
    void typedFileAddressIsTheUsersOwnRequest();
    void pageMadeFilesWaitInTurnAndGoWhenRefused();
    void allowedPageMadeFileReachesTheProductFolder();
    void crossSitePillDownloadCarriesNoLaxOrStrictCookie_data();
    void crossSitePillDownloadCarriesNoLaxOrStrictCookie();
    void backgroundTabDownloadNamesItsOwnHost();
    void closedTabsDownloadGoesToNoOtherTab();
    void privateTabDownloadLeavesNoRecord();
    void pillAddsThePageToTheChosenPlaylist();
    void clearDownloadsDropsTheFinishedRecordsOnly();
    void recordLeftRunningIsFailedAtTheNextStart();
    // Last: the pages it saves stay in the product folder, which the cases above expect empty.
    void savedPageReachesTheSavedFiles();
};

// Three downloads the page started: one complete, one failed, one still running. The browser
// menu's "Clear downloads" leaves only the running one's record in "activeDownloads"; the queue
// keeps all three tasks, the running one goes on and the saved file stays.
void PageDownloadsTest::clearDownloadsDropsTheFinishedRecordsOnly()
{
    settings::BrowserPrefs::instance().setDownloadHostPolicy(u"127.0.0.1"_s, u"allow"_s);
    const QByteArray done = "%PDF-1.4\n" + ScriptedHttpServer::makeBody(20000, 7);
    m_server.serve("/files/done.pdf", ScriptedResponse::ok(done, "application/pdf"));
    // The engine's own request is answered; the queue's is refused.
    m_server.enqueue("/files/broken.pdf", ScriptedResponse::ok("%PDF-1.4\n" + ScriptedHttpServer::makeBody(20000, 8), "application/pdf"));
    m_server.serve("/files/broken.pdf", ScriptedResponse::withStatus(404, "gone"));
    // The engine's request is answered; the queue's stops after a few bytes until the gate opens.
    const QByteArray big = ScriptedHttpServer::makeBody(300000, 9);
    m_server.enqueue("/files/running.bin", ScriptedResponse::ok(big));
    auto held = ScriptedResponse::ok(big);
    held.stallAfterBytes = 4096;
    held.gate = std::make_shared<corvane::testsupport::ResponseGate>();
    m_server.serve("/files/running.bin", held);
    const auto release = qScopeGuard([gate = held.gate] { gate->open(); });
    m_server.serve("/three", ScriptedResponse::ok(html("Three", "<a id='done' href='/files/done.pdf' download>d</a>"
                                                                "<a id='broken' href='/files/broken.pdf' download>b</a>"
                                                                "<a id='running' href='/files/running.bin' download>r</a>"),
                                                  "text/html"));
    QVERIFY(openPage(url("/three")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Three"_s));
    media::PageDownloadRecordList *records = downloads()->records();
    QVERIFY(records);
    // What earlier runs of the page left finished is not this case's.
    records->clearFinished();
    const QStringList before = namesOf(storedRecords(*m_prefs));

    QSignalSpy started(downloads(), &media::PageDownloadCoordinator::taskStarted);
    QStringList ids;
    for (const char *link : {"done", "broken", "running"}) {
        evaluate(viewOf(tab), u"document.getElementById('%1').click(); true"_s.arg(QLatin1StringView(link)));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), int(ids.size()) + 1, 15000);
        ids << started.last().first().toString();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(ids[0])->status, downloads::DownloadStatus::Complete, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(ids[1])->status, downloads::DownloadStatus::Failed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount("/files/running.bin") >= 2, 15000);
    QVERIFY(m_queue->taskById(ids[2])->isActive());
    const QString saved = m_queue->taskById(ids[0])->savedPath.value_or(QString());
    QVERIFY(QFile::exists(saved));
    // The records follow their tasks, and are stored as they change.
    const QStringList three = before + QStringList{u"done.pdf"_s, u"broken.pdf"_s, u"running.bin"_s};
    QTRY_COMPARE(namesOf(storedRecords(*m_prefs)), three);
    const auto outcomes = [&] {
        const QJsonArray stored = storedRecords(*m_prefs);
        const QJsonObject first = stored.at(before.size()).toObject();
        const QJsonObject second = stored.at(before.size() + 1).toObject();
        return first.value("isComplete"_L1).toBool() && second.value("isFailed"_L1).toBool();
    };
    QTRY_VERIFY(outcomes());
    const QJsonObject running = storedRecords(*m_prefs).at(before.size() + 2).toObject();
    QCOMPARE(running.value("url"_L1).toString(), url("/files/running.bin"));
    QVERIFY(!running.value("isComplete"_L1).toBool() && !running.value("isFailed"_L1).toBool());

    // The tile, in the browser menu the toolbar's button opens.
    QVERIFY(clickItem(itemNamed(u"browserMenuButton"_s)));
    QQuickItem *tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = itemNamed(u"tile-clear_downloads"_s)) && tile->width() > 0, 15000);
    // The menu scrolls the tile into view, as a user would.
    for (QQuickItem *up = tile->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const double y = tile->mapToItem(up->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        up->setProperty("contentY", std::max(0.0, y - up->height() / 2));
        break;
    }
    QTRY_VERIFY(QRectF(QPointF(0, 0), m_window->size()).contains(tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2))));
    QVERIFY(clickItem(tile));
    const QStringList one = before + QStringList{u"running.bin"_s};
    QTRY_COMPARE(namesOf(storedRecords(*m_prefs)), one);
    QCOMPARE(records->records().size(), before.size() + 1);
    // The queue, the running download and the saved file are as they were.
    for (const QString &id : std::as_const(ids))
        QVERIFY(m_queue->taskById(id));
    QCOMPARE(m_queue->taskById(ids[0])->status, downloads::DownloadStatus::Complete);
    QCOMPARE(m_queue->taskById(ids[1])->status, downloads::DownloadStatus::Failed);
    QVERIFY(m_queue->taskById(ids[2])->isActive());
    QVERIFY(QFile::exists(saved));
    // The running one ends; its record follows it.
    held.gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(ids[2])->status, downloads::DownloadStatus::Complete, 20000);
    QTRY_VERIFY(storedRecords(*m_prefs).last().toObject().value("isComplete"_L1).toBool());
}

// A record still running when the program stopped is failed when the next start reads the list,
// and stored so; the finished ones are read as they were.
void PageDownloadsTest::recordLeftRunningIsFailedAtTheNextStart()
{
    downloads::DownloadItem running;
    running.name = u"left.bin"_s;
    running.url = url("/files/left.bin");
    running.progress = 40;
    downloads::DownloadItem done;
    done.name = u"kept.pdf"_s;
    done.url = url("/files/kept.pdf");
    done.progress = 100;
    done.isComplete = true;
    const QString home = m_root.filePath(u"restart"_s);
    {
        platform::JsonFilePrefsStore prefs(home + u"/prefs.json"_s);
        QVERIFY(prefs.load());
        QVERIFY(media::PageDownloadRecords::save(prefs, {running, done}));
        QVERIFY(prefs.flush());
    }
    // The next start, over the same folder.
    platform::JsonFilePrefsStore prefs(home + u"/prefs.json"_s);
    QVERIFY(prefs.load());
    const media::PageDownloadRecordList list(prefs, *m_queue);
    const QList<downloads::DownloadItem> read = list.records();
    QCOMPARE(read.size(), 2);
    QVERIFY(read[0].isFailed);
    QCOMPARE(read[0].progress, 40);
    QCOMPARE(read[1], done);
    const QJsonArray stored = storedRecords(prefs);
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored[0].toObject().value("isFailed"_L1).toBool());
    QVERIFY(!stored[1].toObject().value("isFailed"_L1).toBool());
}

// The page save: the engine writes the page in the chosen format, the saved files keep it under the
// page's title in the documents folder, and nothing is left in the temporary folder. A page save
// never reaches the download queue.
void PageDownloadsTest::savedPageReachesTheSavedFiles()
{
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    desktop::PageSaver &saver = m_commands.pageSaver;
    QStringList notices;
    saver.setServices({
        .saveFile = [this](QString path, QString name) { return m_storage->saveFile(path, name); },
        .notify = [&notices](const QString &text, const QString &, bool, std::function<void()>) { notices << text; },
        .openDownloads = {},
        .tempRoot = [this] { return m_paths->tempRoot(); },
    });
    struct Case {
        QString format;
        QString name;
        QByteArray marker;
        QByteArray absent;
    };
    const QList<Case> cases{
        {u"complete"_s, u"Plain.mhtml"_s, "multipart/related", ""},
        {u"html_only"_s, u"Plain.html"_s, "<title>Plain</title>", "multipart/related"},
        {u"text"_s, u"Plain.txt"_s, "plain page", "<p>"},
    };
    const qsizetype queued = m_queue->tasks().size();
    for (const Case &c : cases) {
        notices.clear();
        QVERIFY(saver.saveCurrentPage(page()));
        saver.choose(c.format);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 20000);
        QCOMPARE(notices.first(), u"Saving page\u2026"_s);
        QCOMPARE(notices.last(), c.name);
        const QString saved = QDir(m_paths->documentsDir()).filePath(c.name);
        QVERIFY2(m_storage->downloadedFiles().contains(saved), qPrintable(m_storage->downloadedFiles().join(u' ')));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray body = file.readAll();
        QVERIFY2(body.contains(c.marker), c.format.toUtf8());
        if (!c.absent.isEmpty())
            QVERIFY2(!body.contains(c.absent), c.format.toUtf8());
    }
    QCOMPARE(m_queue->tasks().size(), queued);
    QTRY_VERIFY(filesUnder(m_paths->tempRoot().valueOr({})).filter(u"page-"_s).isEmpty());
    saver.setServices({});
}

// strip credits no tab; a press in the page credits that page's tab.
void PageDownloadsTest::typedAddressIsNoGestureForThePage()
{
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    QSignalSpy asked(downloads(), &media::PageDownloadCoordinator::strictPromptRequested);
    typeAddress(url("/autodl"));
    QVERIFY(waitForPage(tab, u"Auto"_s));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    QCOMPARE(asked.first().at(0).toString(), u"127.0.0.1"_s);
    QCOMPARE(asked.first().at(1).toString(), u"report.pdf"_s);
    QVERIFY(!page()->hadRecentUserGesture(tab->id()));
    QVERIFY(itemNamed(u"strictFileName"_s));
    QVERIFY(m_queue->tasks().isEmpty() || m_queue->tasks().first().fileName != u"report.pdf"_s);
    // The dialog's Block, pressed: nothing is queued.
    QVERIFY(clickItem(itemNamed(u"strictBlock"_s)));
    QTRY_VERIFY(!downloads()->strictPromptShown());

    BrowserTab *second = page()->pageTabs()->addNewTab(url("/plain"));
    QVERIFY(waitForPage(second, u"Plain"_s));
    auto *strip = m_page->findChild<QQuickItem *>(u"newTabButton"_s);
    QVERIFY(clickItem(strip));
    QTRY_COMPARE(page()->tabs()->count(), 3);
    for (const BrowserTab *t : page()->tabs()->tabs())
        QVERIFY2(!page()->hadRecentUserGesture(t->id()), "a press on the tab strip credited a tab");
    page()->pageTabs()->switchTab(1);
    QVERIFY(clickInPage(second, u"p"_s));
    QTRY_VERIFY(page()->hadRecentUserGesture(second->id()));
    QVERIFY(!page()->hadRecentUserGesture(tab->id()));
}

// A file's own address typed into the address bar (directly, or a link the server redirects to a
// file) is asked for as plainly as a press on its link: it goes to the queue without the question.
// A file the page then asks for is still the page's, even one the user typed before.
void PageDownloadsTest::typedFileAddressIsTheUsersOwnRequest()
{
    m_server.serve("/files/typed.bin", ScriptedResponse::ok(ScriptedHttpServer::makeBody(40000, 5)));
    m_server.serve("/files/typed-after.bin", ScriptedResponse::ok(ScriptedHttpServer::makeBody(30000, 6)));
    m_server.serve("/go/typed", ScriptedResponse::redirect(url("/files/typed-after.bin").toUtf8()));
    m_server.serve("/again", ScriptedResponse::ok(html("Again", "<a id='f' href='/files/typed.bin' download>t</a>"
                                                                "<script>setTimeout(function () {"
                                                                " document.getElementById('f').click(); }, 500);</script>"),
                                                  "text/html"));
    const auto queued = [this](const QString &name) {
        for (const auto &task : m_queue->tasks()) {
            if (task.fileName == name)
                return true;
        }
        return false;
    };
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    QSignalSpy asked(downloads(), &media::PageDownloadCoordinator::strictPromptRequested);

    typeAddress(url("/files/typed.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(queued(u"typed.bin"_s), 10000);
    typeAddress(url("/go/typed"));
    QTRY_VERIFY_WITH_TIMEOUT(queued(u"typed-after.bin"_s), 10000);
    QCOMPARE(asked.size(), 0);
    QVERIFY(!downloads()->strictPromptShown());

    // The page the user typed then asks for typed.bin itself: that is the page asking, not the user.
    typeAddress(url("/again"));
    QVERIFY(waitForPage(tab, u"Again"_s));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    QVERIFY2(asked.first().at(1).toString().startsWith(u"typed"_s), qPrintable(asked.first().at(1).toString()));
    auto *explainer = itemNamed(u"strictExplainer"_s);
    QVERIFY(explainer);
    QVERIFY(explainer->property("text").toString().contains(u"Allow this one?"_s));
    QVERIFY(clickItem(itemNamed(u"strictBlock"_s)));
    QTRY_VERIFY(!downloads()->strictPromptShown());

    // The two typed files are saved; the cases after this one start from empty folders.
    QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_paths->productDir()).size(), 2, 20000);
    for (const QString &file : filesUnder(m_paths->productDir()))
        QVERIFY(QFile::remove(file));
}

// the host of the tab on top, which the user allowed.
void PageDownloadsTest::backgroundTabDownloadNamesItsOwnHost()
{
    settings::BrowserPrefs::instance().setDownloadHostPolicy(u"localhost"_s, u"allow"_s);
    QVERIFY(openPage(url("/plain", u"localhost"_s)));
    BrowserTab *front = page()->activeTab();
    QVERIFY(waitForPage(front, u"Plain"_s));
    BrowserTab *back = page()->pageTabs()->openChildTab(url("/bgdl"), front, false);
    QVERIFY(back);
    QVERIFY(waitForPage(back, u"Background"_s));
    QCOMPARE(page()->activeTab(), front);
    // The user presses in the page on top, then the background page acts.
    QVERIFY(clickInPage(front, u"p"_s));
    QTRY_VERIFY(page()->hadRecentUserGesture(front->id()));
    QSignalSpy asked(downloads(), &media::PageDownloadCoordinator::strictPromptRequested);
    evaluate(viewOf(back), u"document.getElementById('f').click(); true"_s);
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    QCOMPARE(asked.first().at(0).toString(), u"127.0.0.1"_s);
    QCOMPARE(asked.first().at(1).toString(), u"bg.pdf"_s);
    QVERIFY(m_queue->tasks().isEmpty() || m_queue->tasks().first().fileName != u"bg.pdf"_s);
    // "Remember" belongs to the asking site.
    QVERIFY(clickItem(itemNamed(u"strictRemember"_s)));
    QVERIFY(clickItem(itemNamed(u"strictBlock"_s)));
    QTRY_VERIFY(!downloads()->strictPromptShown());
    QCOMPARE(settings::BrowserPrefs::instance().getDownloadHostPolicy(u"127.0.0.1"_s), u"block"_s);
    QCOMPARE(settings::BrowserPrefs::instance().getDownloadHostPolicy(u"localhost"_s), u"allow"_s);
}

// A file whose answer comes only after its tab has closed is refused: the tab left open, on another
// site and the one the user presses in, never gets it, and nothing is saved.
void PageDownloadsTest::closedTabsDownloadGoesToNoOtherTab()
{
    auto late = ScriptedResponse::ok("%PDF-1.4\n" + ScriptedHttpServer::makeBody(20000, 5), "application/pdf");
    late.gate = std::make_shared<corvane::testsupport::ResponseGate>();
    m_server.serve("/files/late.pdf", late);
    m_server.serve("/latedl", ScriptedResponse::ok(html("Late", "<a id='f' href='/files/late.pdf' download>l</a>"), "text/html"));
    QVERIFY(openPage(url("/plain", u"localhost"_s)));
    BrowserTab *front = page()->activeTab();
    QVERIFY(waitForPage(front, u"Plain"_s));
    BrowserTab *back = page()->pageTabs()->openChildTab(url("/latedl"), front, false);
    QVERIFY(back);
    QVERIFY(waitForPage(back, u"Late"_s));
    evaluate(viewOf(back), u"document.getElementById('f').click(); true"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/files/late.pdf"), 1, 10000);

    QPointer<webview::QuickWebViewController> closing = viewOf(back);
    page()->pageTabs()->closeTab(page()->tabs()->indexOf(back));
    QTRY_VERIFY(!closing);
    QVERIFY(clickInPage(front, u"p"_s));
    QTRY_VERIFY(page()->hadRecentUserGesture(front->id()));
    static bool refused = false;
    refused = false;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.contains(u"no tab asked for"_s))
            refused = true;
    });
    QSignalSpy asked(downloads(), &media::PageDownloadCoordinator::strictPromptRequested);
    QSignalSpy started(downloads(), &media::PageDownloadCoordinator::taskStarted);
    late.gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(refused, 20000);
    qInstallMessageHandler(previous);
    QCOMPARE(asked.size(), 0);
    QCOMPARE(started.size(), 0);
    const auto tasks = m_queue->tasks();
    QVERIFY(std::none_of(tasks.cbegin(), tasks.cend(), [](const auto &task) { return task.fileName.startsWith(u"late"_s); }));
    QVERIFY(filesUnder(m_paths->productDir()).filter(u"late"_s).isEmpty());
}

// the temp root is empty again.
void PageDownloadsTest::pageMadeFilesWaitInTurnAndGoWhenRefused()
{
    QVERIFY(openPage(url("/blobs")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Blobs"_s));
    QTRY_COMPARE_WITH_TIMEOUT(downloads()->strictFileName(), u"evil.desktop"_s, 10000);
    // The page makes its second file once the question about the first is up, so the two reach the
    // program in that order however busy the machine is (a timer in the page did not ensure it).
    evaluate(viewOf(tab), u"second(); true"_s);
    QTRY_COMPARE_WITH_TIMEOUT(downloads()->strictWaiting(), 1, 10000);
    // The second arrived while the first was shown: the question is still about the first.
    QCOMPARE(downloads()->strictFileName(), u"evil.desktop"_s);
    QCOMPARE(downloads()->strictHost(), u"127.0.0.1"_s);
    const QString temp = m_paths->tempRoot().valueOr({});
    QTRY_COMPARE_WITH_TIMEOUT(QDir(temp).entryList({u"page_*"_s}, QDir::Files).size(), 2, 10000);
    QVERIFY(filesUnder(m_paths->productDir()).isEmpty());

    QVERIFY(clickItem(itemNamed(u"strictBlock"_s)));
    QTRY_COMPARE(downloads()->strictFileName(), u"second.sh"_s);
    QCOMPARE(downloads()->strictWaiting(), 0);
    QVERIFY(clickItem(itemNamed(u"strictBlock"_s)));
    QTRY_VERIFY(!downloads()->strictPromptShown());
    QTRY_VERIFY(QDir(temp).entryList({u"page_*"_s}, QDir::Files).isEmpty());
    QVERIFY(filesUnder(m_paths->productDir()).isEmpty());
    QVERIFY(m_queue->tasks().isEmpty() || !m_queue->tasks().first().fileName.endsWith(u".sh"_s));
}

// left clean.
void PageDownloadsTest::allowedPageMadeFileReachesTheProductFolder()
{
    QVERIFY(openPage(url("/note")));
    QVERIFY(waitForPage(page()->activeTab(), u"Note"_s));
    QTRY_COMPARE_WITH_TIMEOUT(downloads()->strictFileName(), u"note.txt"_s, 10000);
    QVERIFY(filesUnder(m_paths->productDir()).isEmpty());
    QSignalSpy started(downloads(), &media::PageDownloadCoordinator::taskStarted);
    QQuickItem *allow = itemNamed(u"strictAllow"_s);
    QVERIFY(allow);
    QCOMPARE(allow->property("text").toString(), i18n::BrowserExtraStrings::get(u"strict_download_allow"_s));
    QVERIFY(clickItem(allow));
    QTRY_COMPARE(started.size(), 1);
    // The page's notice reaches the app's message bar.
    QTRY_COMPARE(platform::MessageBarHost::instance().text(), i18n::BrowserUIStrings::get(u"download_started"_s));
    const QString id = started.first().first().toString();
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(id)->status, downloads::DownloadStatus::Complete, 20000);
    const QString saved = m_queue->taskById(id)->savedPath.value_or(QString());
    QVERIFY2(saved.startsWith(m_paths->documentsDir()), qPrintable(saved));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("hello blob"));
    // The saved file announces itself with the download-complete toast.
    platform::FakeNotifier *notices = &m_desktop.notifier;
    const auto toastShown = [notices, name = QFileInfo(saved).fileName()] {
        return std::any_of(notices->shown.cbegin(), notices->shown.cend(), [&name](const platform::Notice &n) {
            return n.title == u"Download complete"_s && n.body == name && n.payload.contains(u"\"downloads\""_s);
        });
    };
    QTRY_VERIFY(toastShown());
    QVERIFY(QDir(m_paths->tempRoot().valueOr({})).entryList({u"page_*"_s}, QDir::Files).isEmpty());
}

// Referer) into the stored task records; an ordinary one is recorded.
void PageDownloadsTest::privateTabDownloadLeavesNoRecord()
{
    settings::BrowserPrefs::instance().setDownloadHostPolicy(u"127.0.0.1"_s, u"allow"_s);
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    QSignalSpy started(downloads(), &media::PageDownloadCoordinator::taskStarted);
    BrowserTab *secret = page()->pageTabs()->addNewTab(url("/privdl?secret-page"), true);
    QVERIFY(secret->isIncognito());
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 15000);
    const QString privateId = started.first().first().toString();
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(privateId)->status, downloads::DownloadStatus::Complete, 20000);
    QCOMPARE(m_queue->taskById(privateId)->headers.value(u"Referer"_s), url("/privdl?secret-page"));
    QVERIFY(QFile::exists(m_queue->taskById(privateId)->savedPath.value_or(QString())));

    page()->pageTabs()->addNewTab(url("/ordinarydl"));
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 15000);
    const QString ordinaryId = started.last().first().toString();
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(ordinaryId)->status, downloads::DownloadStatus::Complete, 20000);
    QVERIFY(m_prefs->flush());
    QFile file(m_prefs->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The ordinary task's address is there; the private one's address and page are not (its saved
    // file, which the storage service lists, is the user's).
    QVERIFY(text.contains("/files/ordinary-report.pdf"));
    QVERIFY2(!text.contains("/files/private-report.pdf"), text.constData());
    QVERIFY2(!text.contains("secret-page"), text.constData());
}

void PageDownloadsTest::crossSitePillDownloadCarriesNoLaxOrStrictCookie_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addRow("a file") << false;
    QTest::addRow("a stream: its playlist and segments") << true;
}

// A page on one site downloads media of another where the user is signed in: the download's
// requests carry only the cookies the other site set for cross-site use: not Strict, not Lax, not
// one set without the attribute (the server's log). A stream's playlist and segments follow the
// same rule as a file.
void PageDownloadsTest::crossSitePillDownloadCarriesNoLaxOrStrictCookie()
{
    QFETCH(bool, stream);
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    QTemporaryDir fixtures;
    QByteArray clip;
    QVERIFY(makeClip(fixtures, clip));
    ScriptedHttpServer media;
    QVERIFY(media.listen());
    auto login = ScriptedResponse::ok(html("Signed in", "<p>in</p>"), "text/html");
    login.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "strict_sid=s; Path=/; SameSite=Strict"));
    login.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "lax_sid=l; Path=/; SameSite=Lax"));
    login.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "plain_sid=p; Path=/"));
    media.serve("/login", login);
    QByteArray mediaPath = "/media/clip.mp4";
    media.serve(mediaPath, ScriptedResponse::ok(clip, "video/mp4"));
    if (stream) {
        // A media playlist of one-second segments cut from a generated clip.
        QVERIFY(runFfmpeg(fixtures.path(), {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=2"_s,
                                            u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                                            u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s, u"-hls_list_size"_s, u"0"_s,
                                            u"-hls_segment_filename"_s, u"seg%d.ts"_s, u"live.m3u8"_s}));
        for (const QString &name : QDir(fixtures.path()).entryList({u"*.ts"_s, u"*.m3u8"_s}, QDir::Files)) {
            QFile file(fixtures.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const bool playlist = name.endsWith(u".m3u8"_s);
            media.serve("/media/" + name.toUtf8(),
                        ScriptedResponse::ok(file.readAll(), playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"));
        }
        mediaPath = "/media/live.m3u8";
    }
    m_server.serve("/video", ScriptedResponse::ok(html("Video", "<video muted src='" + media.url(mediaPath).toEncoded()
                                                                    + "'></video>"),
                                                  "text/html"));
    QVERIFY(openPage(media.url("/login").toString()));
    QVERIFY(waitForPage(page()->activeTab(), u"Signed in"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!page()->activeTab()->controller()->cookieMirror()->cookiesForUrl(media.url("/")).isEmpty(), 5000);
    page()->navigation()->navigateCurrentTab(url("/video", u"localhost"_s));
    QVERIFY(waitForPage(page()->activeTab(), u"Video"_s));
    media::MediaPillController *pill = downloads()->pill();
    QTRY_VERIFY_WITH_TIMEOUT(pill->isVisible(), 15000);
    QQuickItem *pillItem = itemNamed(u"mediaPill"_s);
    QVERIFY(pillItem);
    auto *download = pillItem->property("downloadButton").value<QQuickItem *>();
    QTRY_VERIFY(download && download->isVisible() && pillItem->property("pill").value<QQuickItem *>()->opacity() > 0.99);
    QVERIFY(clickItem(download));
    QTRY_COMPARE_WITH_TIMEOUT(downloads()->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::Ready, 5000);
    const qsizetype engineFetches = media.requests().size();
    QSignalSpy started(downloads(), &media::PageDownloadCoordinator::taskStarted);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = itemNamed(u"confirmButton"_s)) != nullptr);
    QVERIFY(clickItem(confirm));
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
    const QString id = started.first().first().toString();
    QTRY_VERIFY_WITH_TIMEOUT(!m_queue->taskById(id)->isActive(), 30000);
    const QList<RecordedRequest> fetched = media.requests().mid(engineFetches);
    QStringList paths;
    for (const RecordedRequest &r : fetched) {
        paths.append(QString::fromUtf8(r.path));
        QVERIFY2(r.header("Cookie").isEmpty(), r.path + ": " + r.header("Cookie"));
    }
    QVERIFY2(paths.contains(QString::fromUtf8(mediaPath)), qPrintable(paths.join(u' ')));
    if (stream)
        QVERIFY2(paths.contains(u"/media/seg0.ts"_s), qPrintable(paths.join(u' ')));
    const auto first = std::find_if(fetched.begin(), fetched.end(), [&](const RecordedRequest &r) { return r.path == mediaPath; });
    QCOMPARE(first->header("Referer"), url("/video", u"localhost"_s).toUtf8());
}

// The pill's add-to-playlist on a page playing an mp4: the chooser offers the playlists and a new
// one; the tab's address and title go into the one chosen, once however often it is added.
void PageDownloadsTest::pillAddsThePageToTheChosenPlaylist()
{
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    QTemporaryDir fixtures;
    QByteArray clip;
    QVERIFY(makeClip(fixtures, clip));
    m_server.serve("/media/clip.mp4", ScriptedResponse::ok(clip, "video/mp4"));
    m_server.serve("/watch", ScriptedResponse::ok(html("Cats on video", "<video muted src='/media/clip.mp4'></video>"), "text/html"));
    downloadsui::OnlineVideoPlaylistService &store = *m_videoPlaylists;
    downloadsui::installVideoPlaylists(store, {});
    const std::optional<QString> older = store.createPlaylist(u"Older"_s);
    QVERIFY(older);

    QVERIFY(openPage(url("/watch")));
    QVERIFY(waitForPage(page()->activeTab(), u"Cats on video"_s));
    media::MediaPillController *pill = downloads()->pill();
    QTRY_VERIFY_WITH_TIMEOUT(pill->isVisible(), 15000);
    QVERIFY(pill->hasAddToPlaylist());
    const auto addFromPill = [&] {
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = itemNamed(u"addToPlaylistButton"_s)) != nullptr);
        QTRY_VERIFY(itemNamed(u"mediaPill"_s)->property("pill").value<QQuickItem *>()->opacity() > 0.99);
        QVERIFY(clickItem(button));
        QTRY_VERIFY(itemNamed(u"newPlaylistRow"_s));
    };

    // A new playlist, named in the second dialog.
    addFromPill();
    QVERIFY(itemNamed(u"playlistRow_0"_s));
    QVERIFY(clickItem(itemNamed(u"newPlaylistRow"_s)));
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = itemNamed(u"playlistNameField"_s)) != nullptr);
    // The dialog empties its field once it has opened (after its opening transition): typing goes
    // in from then on.
    QTRY_VERIFY(field->hasActiveFocus());
    field->setProperty("text", u"  Cats  "_s);
    QSignalSpy notices(page(), &PlatformBrowserPageState::noticeRequested);
    QVERIFY(clickItem(itemNamed(u"saveName"_s)));
    QTRY_COMPARE(store.playlists().size(), 2);
    const downloadsui::OnlineVideoPlaylist cats = store.playlists().first();
    QCOMPARE(cats.name, u"Cats"_s);
    QCOMPARE(cats.entries.size(), 1);
    QCOMPARE(cats.entries.first().url, url("/watch"));
    QCOMPARE(cats.entries.first().title, u"Cats on video"_s);
    QVERIFY(!cats.entries.first().yt);
    QCOMPARE(notices.last().first().toString(), i18n::BrowserExtraStrings::get(u"vid_lp_added_to_playlist_toast"_s));

    // The same page into that playlist again: still one entry (once the name dialog has gone, as the
    // modal dialog takes every press while it closes).
    QTRY_VERIFY(!field->isVisible());
    addFromPill();
    QVERIFY(clickItem(itemNamed(u"playlistRow_0"_s)));
    QTRY_COMPARE(notices.size(), 2);
    QCOMPARE(store.playlists().first().entries.size(), 1);
    QVERIFY(store.playlists().last().entries.isEmpty());
    // The chooser has gone (it closes with a transition) before the next case looks for it.
    QTRY_VERIFY(!itemNamed(u"newPlaylistRow"_s));

    // On a page with no web address the pill's error shows and no chooser opens.
    page()->navigation()->navigateCurrentTab(u"about:blank"_s);
    QTRY_COMPARE(page()->activeTab()->url(), u"about:blank"_s);
    page()->media()->pillAddToPlaylist();
    QCOMPARE(notices.last().first().toString(), i18n::BrowserUIStrings::get(u"could_not_detect_media"_s));
    QVERIFY(!itemNamed(u"newPlaylistRow"_s));
    for (const downloadsui::OnlineVideoPlaylist &playlist : store.playlists())
        store.deletePlaylist(playlist.id);
}

CORVANE_WEBENGINE_TEST_MAIN(PageDownloadsTest)
#include "pagedownloadstest.moc"
