#include "accounts/datatransferservice.h"
#include "accounts/passwordfiles.h"
#include "accounts/transferfiles.h"
#include "browser/browsinglibrary.h"
#include "platform/filepicker.h"
#include "platform/clock.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <quazip.h>
#include <quazipfile.h>

#include <malloc.h>

using namespace corvane;
using accounts::DataTransferService;
namespace TF = accounts::TransferFiles;
using testsupport::awaitTask;
using namespace Qt::StringLiterals;

namespace {

const QString kHistory = browser::BrowsingLibrary::historyKey;
const QString kBookmarks = browser::BrowsingLibrary::bookmarksKey;
const QString kCredentials = DataTransferService::kCredentialsKey.toString();

// A wall clock on the fourth of March 2025, 10:00 local time.
const QDateTime kNow(QDate(2025, 3, 4), QTime(10, 0));

struct Store {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    platform::FakeFilePicker picker;
    // The sheet its exports are shared in (one that shares).
    platform::FakeShareSheet sheet;
    DataTransferService service{secrets, prefs, picker, sheet};

    Store() { clock.setWallTime(kNow); }
    QJsonArray list(const QString &key) const
    {
        return QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).array();
    }
    void setList(const QString &key, const QByteArray &json) { prefs.setString(key, QString::fromUtf8(json)); }
};

// Every stored value, for "nothing changed".
QVariantMap snapshot(const platform::PrefsStore &prefs)
{
    QVariantMap out;
    for (const QString &key : prefs.keys())
        out.insert(key, prefs.value(key));
    return out;
}

QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto &[name, content] : members) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(content);
        file.close();
    }
    zip.close();
    return bytes;
}

QList<std::pair<QString, QByteArray>> unzip(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    QList<std::pair<QString, QByteArray>> out;
    if (!zip.open(QuaZip::mdUnzip))
        return out;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        out.append({zip.getCurrentFileName(), file.readAll()});
    }
    return out;
}

QByteArray historyOf(int count, int firstMinute)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        const QDateTime when = kNow.addSecs(-60 * (firstMinute + i));
        entries.append(QJsonObject{{u"url"_s, u"https://h.example/"_s + QString::number(i)},
                                   {u"title"_s, u"T"_s},
                                   {u"timestamp"_s, TF::localTimestamp(when)}});
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

} // namespace

class TransferFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void historyImport_data();
    void historyImport();
    void historyImportKeepsTheNewestInOrder();
    void historyImportCutsTitlesAndKeepsWithinItsSize();
    void unreadableFilesLeaveTheStoreAlone_data();
    void unreadableFilesLeaveTheStoreAlone();
    void settingsImport_data();
    void settingsImport();
    void netscapeLinesExact();
    void netscapeLinks_data();
    void netscapeLinks();
    void bookmarkImportAppendsOnlyNewAddresses();
    void backupRoundTrip();
    void filesNameNoAccount_data();
    void filesNameNoAccount();
    void restoreParts_data();
    void restoreParts();
    void restoreStoppedByItsOwner_data();
    void restoreStoppedByItsOwner();
    void aParseEndsOnceStopped_data();
    void aParseEndsOnceStopped();
    void aRestoreStoppedInItsHistoryLeavesNothing();
    void historyBytesReadAsTheirText_data();
    void historyBytesReadAsTheirText();
    void aHistoryReadStopsBeforeTheRestIsDecoded_data();
    void aHistoryReadStopsBeforeTheRestIsDecoded();
    void filesReadOffTheUiThread_data();
    void filesReadOffTheUiThread();
    void bookmarkImportStopsAtAFullList_data();
    void bookmarkImportStopsAtAFullList();
    void bookmarkFileToTheImportCap_data();
    void bookmarkFileToTheImportCap();
    void savedIntoTheDocumentsFolder();
    void shareCopyIsRemoved();
};

// history: the stored list; file: what is imported; added: the count answered; kept: the stored
// length after; first: the url that stands first after.
void TransferFilesTest::historyImport_data()
{
    QTest::addColumn<QByteArray>("history");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("first");
    const QByteArray three = historyOf(3, 5);
    QTest::addRow("our own export adds nothing") << three << QByteArray("own export") << 0 << 3 << u"https://h.example/0"_s;
    QTest::addRow("150 new into an empty history keep the newest 100")
        << QByteArray() << historyOf(150, 1) << 150 << 100 << u"https://h.example/0"_s;
    QTest::addRow("same url and timestamp once, another timestamp twice")
        << QByteArray()
        << QByteArray(R"({"entries":[{"url":"https://a.example/","timestamp":"2025-03-01T10:00:00.000"},)"
                      R"({"url":"https://a.example/","timestamp":"2025-03-01T10:00:00.000"},)"
                      R"({"url":"https://a.example/","timestamp":"2025-03-02T10:00:00.000"},)"
                      R"({"url":""},7,{"title":"no url"}]})")
        << 2 << 2 << u"https://a.example/"_s;
    QTest::addRow("no timestamp is now, so first")
        << three << QByteArray(R"([{"url":"https://undated.example/"}])") << 1 << 4 << u"https://undated.example/"_s;
    QTest::addRow("other values around the entries, brackets in their strings")
        << QByteArray()
        << QByteArray(R"( {"format":"x","meta":{"a":[1,{"b":"]}"}]},"tags":["[\"",2,[]],"entries":)"
                      R"([ {"url":"https://s.example/\"]}","timestamp":"2025-03-01T10:00:00.000"} , 7 ],"n":-1.5e3} )")
        << 1 << 1 << u"https://s.example/\"]}"_s;
}

void TransferFilesTest::historyImport()
{
    QFETCH(QByteArray, history);
    QFETCH(QByteArray, file);
    QFETCH(int, added);
    QFETCH(int, kept);
    QFETCH(QString, first);
    Store s;
    if (!history.isEmpty())
        s.setList(kHistory, history);
    const QString text = file == "own export" ? s.service.exportHistoryJson() : QString::fromUtf8(file);
    QCOMPARE(awaitTask(s.service.importHistoryJson(text)), added);
    const QJsonArray stored = s.list(kHistory);
    QCOMPARE(stored.size(), kept);
    QCOMPARE(stored.first().toObject().value(u"url"_s).toString(), first);
    // Taken as visited now, and a title left out is the url.
    if (qstrcmp(QTest::currentDataTag(), "no timestamp is now, so first") == 0) {
        QCOMPARE(stored.first().toObject().value(u"timestamp"_s).toString(), TF::localTimestamp(kNow));
        QCOMPARE(stored.first().toObject().value(u"title"_s).toString(), first);
    }
}

// Entries in no order and many at the same time: what is stored is the newest 100, newest first,
// those of one time in the file's order, as a sort of the whole file would give.
void TransferFilesTest::historyImportKeepsTheNewestInOrder()
{
    QJsonArray entries;
    QList<std::pair<qint64, QString>> expected;
    for (int i = 0; i < 400; ++i) {
        const QDateTime when = kNow.addSecs(-60 * ((i * 37) % 97));
        const QString url = u"https://o.example/"_s + QString::number(i);
        entries.append(QJsonObject{{u"url"_s, url}, {u"timestamp"_s, TF::localTimestamp(when)}});
        expected.append({when.toMSecsSinceEpoch(), url});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    Store s;
    QCOMPARE(awaitTask(s.service.importHistoryJson(QString::fromUtf8(QJsonDocument(entries).toJson()))), 400);
    QStringList stored;
    for (const QJsonValue &value : s.list(kHistory))
        stored << value.toObject().value(u"url"_s).toString();
    QStringList newest;
    for (qsizetype i = 0; i < 100; ++i)
        newest << expected.at(i).second;
    QCOMPARE(stored, newest);
}

// A file whose titles are hundreds of kilobytes and addresses tens: the titles are cut to a row's
// length and the stored history keeps its newest entries within its size, where it was held whole
// (and, past the store's cap, not stored at all although the import said 100 were added).
void TransferFilesTest::historyImportCutsTitlesAndKeepsWithinItsSize()
{
    QJsonArray entries;
    for (int i = 0; i < 100; ++i)
        entries.append(QJsonObject{{u"url"_s, u"https://long.example/%1?"_s.arg(i, 3, 10, QLatin1Char('0')) + QString(20 * 1024, u'q')},
                                   {u"title"_s, QString(200 * 1024, u't')},
                                   {u"timestamp"_s, TF::localTimestamp(kNow.addSecs(-60 * i))}});
    Store s;
    QCOMPARE(awaitTask(s.service.importHistoryJson(QString::fromUtf8(QJsonDocument(entries).toJson()))), 100);
    const QJsonArray stored = s.list(kHistory);
    QVERIFY(!stored.isEmpty());
    QVERIFY(stored.size() < 100);
    qsizetype chars = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QJsonObject entry = stored.at(i).toObject();
        QVERIFY(entry.value(u"url"_s).toString().startsWith(u"https://long.example/%1?"_s.arg(i, 3, 10, QLatin1Char('0'))));
        QCOMPARE(entry.value(u"title"_s).toString(), QString(browser::historyTitleChars, u't'));
        chars += entry.value(u"url"_s).toString().size() + entry.value(u"title"_s).toString().size();
    }
    QVERIFY(chars <= browser::BrowsingLibrary::historyChars);
    // The next entry would not have fitted.
    QVERIFY(chars + 20 * 1024 + browser::historyTitleChars > browser::BrowsingLibrary::historyChars);
}

void TransferFilesTest::unreadableFilesLeaveTheStoreAlone_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addRow("history: no JSON") << false << u"name,url\n"_s << QString();
    QTest::addRow("history: an object without entries") << false << u"{\"items\":[]}"_s << u"Unrecognised history JSON"_s;
    QTest::addRow("history: one value alone") << false << u"\"https://a.test/\""_s << u"Unrecognised history JSON"_s;
    QTest::addRow("history: the entries named twice")
        << false << u"{\"entries\":[],\"entries\":[{\"url\":\"https://a.test/\"}]}"_s << u"The file names its entries twice"_s;
    QTest::addRow("history: garbage after the entries") << false << u"[{\"url\":\"https://a.test/\"}] x"_s << QString();
    QTest::addRow("history: a broken value beside the entries")
        << false << u"{\"x\":[1,,2],\"entries\":[{\"url\":\"https://a.test/\"}]}"_s << QString();
    QTest::addRow("history: an entry cut short") << false << u"[{\"url\":\"https://a.test/\"},{\"url\":"_s << QString();
    QTest::addRow("history: a string never closed") << false << u"[{\"url\":\"https://a.test/}]"_s << QString();
    QTest::addRow("history: two values") << false << u"[{\"url\":\"https://a.test/\"}][]"_s << QString();
    QTest::addRow("settings: a list") << true << u"[1]"_s << u"Unrecognised settings JSON"_s;
    QTest::addRow("settings: cut short") << true << u"{\"prefs\":{"_s << QString();
    // Far under the import limit, but values that would take fifty times the file.
    const QString lists = u"[1],"_s.repeated(2'000'000);
    QTest::addRow("history: values past the tree cap") << false << u"{\"entries\":["_s + lists + u"{\"url\":\"https://a.test/\"}]}"_s
                                                       << u"The file's values would take more than 192 MiB"_s;
    QTest::addRow("settings: values past the tree cap") << true << u"{\"prefs\":{\"theme\":\"dark\"},\"x\":["_s + lists + u"1]}"_s
                                                        << u"The file's values would take more than 192 MiB"_s;
    QTest::addRow("settings: a record past its cap")
        << true << u"{\"prefs\":{\"junk\":\""_s + QString(DataTransferService::kMaxSettingsBytes, u'x') + u"\"}}"_s
        << u"The settings are larger than 1048576 bytes"_s;
}

void TransferFilesTest::unreadableFilesLeaveTheStoreAlone()
{
    QFETCH(bool, settings);
    QFETCH(QString, text);
    QFETCH(QString, error);
    Store s;
    s.setList(kHistory, historyOf(2, 1));
    s.prefs.setString(settings::BrowserPrefs::recordKey(), u"{\"httpsOnly\":true}"_s);
    const auto before = snapshot(s.prefs);
    const std::optional<QString> thrown = awaitTask([](DataTransferService *service, bool settings, QString text) -> QCoro::Task<std::optional<QString>> {
        try {
            if (settings)
                co_await service->importSettingsJson(text);
            else
                co_await service->importHistoryJson(text);
        } catch (const std::exception &thrown) {
            co_return QString::fromUtf8(thrown.what());
        }
        co_return std::nullopt;
    }(&s.service, settings, text));
    QVERIFY2(thrown, "the import took a file it cannot read");
    if (!error.isEmpty())
        QCOMPARE(*thrown, error);
    QCOMPARE(snapshot(s.prefs), before);
}

void TransferFilesTest::settingsImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("record");
    QTest::addRow("our export") << u"own export"_s << true << u"{\"theme\":\"dark\"}"_s;
    QTest::addRow("an empty prefs object") << u"{\"format\":\"corvane_settings\",\"prefs\":{}}"_s << false << u"{\"theme\":\"dark\"}"_s;
    QTest::addRow("a bare object is taken whole")
        << u"  {\"httpsOnly\":true,\"prefs\":3}\n"_s << true << u"{\"httpsOnly\":true,\"prefs\":3}"_s;
    QTest::addRow("an empty object") << u"{}"_s << false << u"{\"theme\":\"dark\"}"_s;
}

void TransferFilesTest::settingsImport()
{
    QFETCH(QString, file);
    QFETCH(bool, written);
    QFETCH(QString, record);
    Store s;
    const QString key = settings::BrowserPrefs::recordKey();
    s.prefs.setString(key, u"{\"theme\":\"dark\"}"_s);
    const QString text = file == u"own export"_s ? s.service.exportSettingsJson() : file;
    QCOMPARE(awaitTask(s.service.importSettingsJson(text)), written);
    QCOMPARE(QJsonDocument::fromJson(s.prefs.getString(key)->toUtf8()), QJsonDocument::fromJson(record.toUtf8()));
}

void TransferFilesTest::netscapeLinesExact()
{
    const QString frame = u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                          "<!-- This is an automatically generated file.\n"
                          "     It will be read and overwritten.\n"
                          "     DO NOT EDIT! -->\n"
                          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"_s;
    const QJsonArray bookmarks = QJsonDocument::fromJson(
                                     R"([{"title":"A <b> & C","url":"https://q.example/?a=\"x\"","added":"2025-03-01T10:00:00.000"},)"
                                     R"({"url":"https://untitled.example/","added":"not a date"},{"title":"no address"}])")
                                     .array();
    const qint64 added = QDateTime(QDate(2025, 3, 1), QTime(10, 0)).toSecsSinceEpoch();
    const QString now = QString::number(kNow.toSecsSinceEpoch());
    QCOMPARE(TF::bookmarksToNetscapeHtml(bookmarks, kNow),
             frame + u"<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"_s
                 + u"    <DT><A HREF=\"https://q.example/?a=&quot;x&quot;\" ADD_DATE=\""_s + QString::number(added)
                 + u"\">A &lt;b&gt; &amp; C</A>\n"_s
                 + u"    <DT><A HREF=\"https://untitled.example/\" ADD_DATE=\""_s + now + u"\">https://untitled.example/</A>\n"_s
                 + u"    <DT><A HREF=\"\" ADD_DATE=\""_s + now + u"\">no address</A>\n"_s + u"</DL><p>\n"_s);
    const QJsonArray history = QJsonDocument::fromJson(R"([{"title":"x"},{"url":"https://h.example/","title":""}])").array();
    QCOMPARE(TF::historyToNetscapeHtml(history, kNow),
             frame + u"<TITLE>History</TITLE>\n<H1>History</H1>\n<DL><p>\n"_s + u"    <DT><A HREF=\"https://h.example/\" ADD_DATE=\""_s
                 + now + u"\">https://h.example/</A>\n</DL><p>\n"_s);
    // What we write reads back the same.
    const QJsonArray read = TF::parseNetscapeHtml(TF::bookmarksToNetscapeHtml(QJsonArray{bookmarks.at(0)}, kNow), kNow);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0).toObject().value(u"url"_s).toString(), u"https://q.example/?a=&quot;x&quot;"_s);
    QCOMPARE(read.at(0).toObject().value(u"title"_s).toString(), u"A <b> & C"_s);
    QCOMPARE(read.at(0).toObject().value(u"added"_s).toString(), u"2025-03-01T10:00:00.000"_s);
}

// html: a bookmark file; links: url|title|added of each link read, in order.
void TransferFilesTest::netscapeLinks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("links");
    const QString now = TF::localTimestamp(kNow);
    QTest::addRow("javascript: in any letter case is dropped")
        << u"<a href=\"javascript:alert(1)\">a</a><A HREF=\"JavaScript:alert(2)\">b</A><A HREF=' JAVASCRIPT:x'>c</A>"
           "<A HREF=\"https://ok.example/\">ok</A>"_s
        << QStringList{u"https://ok.example/|ok|"_s + now};
    QTest::addRow("no ADD_DATE, a huge one, single quotes, entities, empty text")
        << u"<DL><DT><H3>Folder</H3><DL><DT><a  add_date=\"99999999999999999999\" href='https://a.example/'>"
           "  Tom &amp;amp; &#39;Jerry&#39; </a></DL>\n<A HREF = \"https://b.example/\" ADD_DATE=\"1700000000\"></A>"_s
        << QStringList{u"https://a.example/|Tom &amp; 'Jerry'|"_s + now,
                       u"https://b.example/|https://b.example/|"_s + TF::localTimestamp(QDateTime::fromSecsSinceEpoch(1700000000))};
    QTest::addRow("links without an address are skipped, the first quoted value counts")
        << u"<A NAME=\"x\">none</A><A HREF=\"\">empty</A><A HREF=\"  \">blank</A><A HREF=\"a\"b\">mixed</A>"_s
        << QStringList{u"a|mixed|"_s + now};
}

void TransferFilesTest::netscapeLinks()
{
    QFETCH(QString, html);
    QFETCH(QStringList, links);
    QStringList read;
    for (const QJsonValue &value : TF::parseNetscapeHtml(html, kNow)) {
        const QJsonObject link = value.toObject();
        read << link.value(u"url"_s).toString() + u'|' + link.value(u"title"_s).toString() + u'|' + link.value(u"added"_s).toString();
    }
    QCOMPARE(read, links);
}

void TransferFilesTest::bookmarkImportAppendsOnlyNewAddresses()
{
    Store s;
    s.setList(kBookmarks, R"([{"title":"Kept","url":"https://kept.example/"},{"title":"no url"}])");
    const QString html = u"<A HREF=\"https://kept.example/\">again</A><A HREF=\"https://Kept.example/\">other case</A>"
                         "<A HREF=\"https://new.example/\">new</A><A HREF=\"https://new.example/\">twice</A>"_s;
    QCOMPARE(awaitTask(s.service.importBookmarksHtml(html)).added, 2);
    const QJsonArray stored = s.list(kBookmarks);
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored.at(0).toObject().value(u"title"_s).toString(), u"Kept"_s);
    QCOMPARE(stored.at(2).toObject().value(u"url"_s).toString(), u"https://Kept.example/"_s);
    QCOMPARE(stored.at(3).toObject().value(u"title"_s).toString(), u"new"_s);
    const auto before = snapshot(s.prefs);
    QCOMPARE(awaitTask(s.service.importBookmarksHtml(u"<p>no links</p>"_s)).added, 0);
    QCOMPARE(snapshot(s.prefs), before);
}

void TransferFilesTest::backupRoundTrip()
{
    Store from;
    awaitTask(from.service.saveCredential(u"a.example"_s, u"ann"_s, u"p\"1"_s, u"https://a.example"_s));
    from.setList(kHistory, historyOf(3, 1));
    from.setList(kBookmarks, R"([{"title":"B","url":"https://b.example/","added":"2025-03-01T10:00:00.000"}])");
    from.prefs.setString(settings::BrowserPrefs::recordKey(), u"{\"theme\":\"dark\"}"_s);
    const QByteArray zip = awaitTask(from.service.buildFullBackupZip());
    const auto members = unzip(zip);
    QCOMPARE(members.size(), 4);
    QCOMPARE(members.at(0).first, u"passwords.json"_s);
    QCOMPARE(members.at(1).first, u"history.json"_s);
    QCOMPARE(members.at(2).first, u"bookmarks.html"_s);
    QCOMPARE(members.at(3).first, u"settings.json"_s);
    QCOMPARE(members.at(1).second, from.service.exportHistoryJson().toUtf8());

    Store to;
    const settings::RestoreSummary summary = awaitTask(to.service.restoreFullBackup(zip, {}));
    QVERIFY(summary.passwords);
    QCOMPARE(summary.passwords->added, 1);
    QVERIFY(summary.historyRestored && summary.bookmarksRestored && summary.settingsRestored);
    const QJsonObject login = awaitTask(to.service.loadCredentials()).value(u"a.example"_s).toObject();
    QCOMPARE(login.value(u"password"_s).toString(), u"p\"1"_s);
    QCOMPARE(to.list(kHistory), from.list(kHistory));
    QCOMPARE(to.list(kBookmarks), from.list(kBookmarks));
    QCOMPARE(to.prefs.getString(settings::BrowserPrefs::recordKey()), std::optional<QString>(u"{\"theme\":\"dark\"}"_s));

    // Bytes that are no archive fail the whole restore and change nothing.
    Store other;
    const auto before = snapshot(other.prefs);
    const bool threw = awaitTask([](DataTransferService *service) -> QCoro::Task<bool> {
        try {
            co_await service->restoreFullBackup("PK not really a zip", platform::CancelToken());
        } catch (const std::exception &) {
            co_return true;
        }
        co_return false;
    }(&other.service));
    QVERIFY(threw);
    QCOMPARE(snapshot(other.prefs), before);
}

// members: the archive's entries; parts: what the summary says came back (p h b s).
void TransferFilesTest::filesNameNoAccount_data()
{
    QTest::addColumn<QString>("road");
    QTest::addRow("history file") << u"history"_s;
    QTest::addRow("backup archive") << u"backup"_s;
    QTest::addRow("history file of an older version, which named it") << u"older"_s;
}

// A history whose entries name the account they belong to, as a signed-in device keeps it (one in
// a shape no version wrote, as a restored or edited store may hold): the files made of it name
// none, and what comes back in from them (or from the file of an older version, which did) is the
// importing device's own history, every entry shown.
void TransferFilesTest::filesNameNoAccount()
{
    QFETCH(QString, road);
    const QByteArray uid = "uid-7f3a9c2e41";
    Store from;
    from.setList(kHistory, R"([{"url":"https://a.example/","title":"A","timestamp":"2025-03-04T09:00:00.000Z","account":")" + uid
                               + R"("},{"url":"https://b.example/","title":"B","timestamp":"2025-03-04T08:00:00.000Z"},)"
                                 R"({"url":"https://c.example/","title":"C","timestamp":"2025-03-04T07:00:00.000Z","account":{"uid":")"
                               + uid
                               + R"("}}])");
    Store to;
    QByteArray file;
    if (road == u"backup") {
        const QByteArray zip = awaitTask(from.service.buildFullBackupZip());
        for (const auto &member : unzip(zip))
            file += member.second;
        QVERIFY(awaitTask(to.service.restoreFullBackup(zip, {})).historyRestored);
    } else {
        const QString text = road == u"older" ? TF::envelope(u"corvane_history"_s, u"entries"_s, from.list(kHistory), kNow)
                                              : from.service.exportHistoryJson();
        file = text.toUtf8();
        QCOMPARE(awaitTask(to.service.importHistoryJson(text)), 3);
    }
    QVERIFY(file.contains("https://a.example/") && file.contains("https://b.example/"));
    QCOMPARE(file.contains(uid), road == u"older");
    const browser::BrowsingLibrary library(to.prefs);
    QStringList shown;
    for (const QJsonValue &entry : library.history()) {
        QVERIFY2(!entry.toObject().contains(u"account"_s), qPrintable(road));
        shown.append(entry.toObject().value(u"url"_s).toString());
    }
    QCOMPARE(shown, (QStringList{u"https://a.example/"_s, u"https://b.example/"_s, u"https://c.example/"_s}));
}

void TransferFilesTest::restoreParts_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<bool>("corruptHistory");
    QTest::addColumn<QString>("padded");  // a member given trailing spaces...
    QTest::addColumn<qint64>("padBytes"); // ...this many
    const QStringList four{u"passwords.json"_s, u"history.json"_s, u"bookmarks.html"_s, u"settings.json"_s};
    QTest::addRow("members inside a folder")
        << QStringList{u"backup/"_s, u"backup/passwords.json"_s, u"backup/history.json"_s, u"backup/bookmarks.html"_s,
                       u"backup/settings.json"_s}
        << u"phbs"_s << false << QString() << qint64(0);
    QTest::addRow("a corrupt history.json leaves the other three") << four << u"pbs"_s << true << QString() << qint64(0);
    QTest::addRow("no settings.json") << QStringList{u"history.json"_s, u"bookmarks.html"_s} << u"hb"_s << false << QString()
                                      << qint64(0);
    QTest::addRow("none of the four")
        << QStringList{u"readme.txt"_s, u"xhistory.json"_s, u"history.json/"_s} << QString() << false << QString() << qint64(0);
    // A backup is read under the caps of the files it stands for: the passwords under the password
    // file's, every member under the import's, however far its few packed bytes inflate.
    QTest::addRow("passwords.json past the password file's cap leaves the other three")
        << four << u"hbs"_s << false << u"passwords.json"_s << qint64(accounts::PasswordFiles::kMaxJsonBytes);
    QTest::addRow("a member inflating past the import's cap leaves the other three")
        << four << u"phs"_s << false << u"bookmarks.html"_s << DataTransferService::kMaxImportBytes;
    // The settings member is held to its own, smaller cap: a few bytes of record padded past it
    // are refused as a record past the settings' cap is, before any of it is inflated.
    QTest::addRow("settings.json inflating past its own cap leaves the other three")
        << four << u"phb"_s << false << u"settings.json"_s << DataTransferService::kMaxSettingsFileBytes;
    QTest::addRow("settings.json padded within its cap is restored")
        << four << u"phbs"_s << false << u"settings.json"_s << DataTransferService::kMaxSettingsFileBytes - 4096;
}

void TransferFilesTest::restoreParts()
{
    QFETCH(QStringList, names);
    QFETCH(QString, parts);
    QFETCH(bool, corruptHistory);
    QFETCH(QString, padded);
    QFETCH(qint64, padBytes);
    Store from;
    awaitTask(from.service.saveCredential(u"a.example"_s, u"ann"_s, u"pw"_s));
    from.setList(kHistory, historyOf(2, 1));
    from.setList(kBookmarks, R"([{"title":"B","url":"https://b.example/"}])");
    from.prefs.setString(settings::BrowserPrefs::recordKey(), u"{\"theme\":\"dark\"}"_s);
    const auto own = unzip(awaitTask(from.service.buildFullBackupZip()));
    QList<std::pair<QString, QByteArray>> members;
    for (const QString &name : names) {
        QByteArray content = "text";
        for (const auto &[ownName, ownContent] : own) {
            if (name.endsWith(ownName))
                content = ownContent;
        }
        if (name.endsWith(u'/'))
            content.clear();
        if (corruptHistory && name == u"history.json"_s)
            content = "{\"entries\": [";
        if (name == padded)
            content += QByteArray(padBytes, ' ');
        members.append({name, content});
    }

    Store to;
    const QString settingsBefore = u"{\"theme\":\"light\"}"_s;
    to.prefs.setString(settings::BrowserPrefs::recordKey(), settingsBefore);
    if (names.contains(u"settings.json"_s) && !parts.contains(u's'))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"restore settings error: The settings are larger than 1048576 bytes"_s));
    const settings::RestoreSummary summary = awaitTask(to.service.restoreFullBackup(zipOf(members), {}));
    QCOMPARE(summary.passwords.has_value(), parts.contains(u'p'));
    QCOMPARE(summary.historyRestored, parts.contains(u'h'));
    QCOMPARE(summary.bookmarksRestored, parts.contains(u'b'));
    QCOMPARE(summary.settingsRestored, parts.contains(u's'));
    QCOMPARE(to.list(kHistory).size(), parts.contains(u'h') ? 2 : 0);
    QCOMPARE(to.list(kBookmarks).size(), parts.contains(u'b') ? 1 : 0);
    QCOMPARE(!awaitTask(to.service.loadCredentials()).isEmpty(), parts.contains(u'p'));
    QCOMPARE(*to.prefs.getString(settings::BrowserPrefs::recordKey()),
             parts.contains(u's') ? u"{\"theme\":\"dark\"}"_s : settingsBefore);
}

// A restore its owner stops ends where it is: stopped while its first member is read, nothing is
// written (its worker, let go later, reads no further member); stopped once the passwords were
// written, they stay whole and no later part is applied. Either way the summary says cancelled.
void TransferFilesTest::restoreStoppedByItsOwner_data()
{
    QTest::addColumn<bool>("whileRead");
    QTest::addRow("while the first member is read") << true;
    QTest::addRow("once the passwords are written") << false;
}

void TransferFilesTest::restoreStoppedByItsOwner()
{
    QFETCH(bool, whileRead);
    Store from;
    awaitTask(from.service.saveCredential(u"a.example"_s, u"ann"_s, u"pw"_s));
    from.setList(kHistory, historyOf(2, 1));
    from.setList(kBookmarks, R"([{"title":"B","url":"https://b.example/"}])");
    from.prefs.setString(settings::BrowserPrefs::recordKey(), u"{\"theme\":\"dark\"}"_s);
    const QByteArray zip = awaitTask(from.service.buildFullBackupZip());

    Store to;
    const auto before = snapshot(to.prefs);
    platform::CancelToken stop;
    std::optional<testsupport::HeldReads> held;
    if (whileRead)
        held.emplace();
    else
        connect(&to.service, &DataTransferService::credentialsChanged, &to.service, [stop]() mutable { stop.cancel(); });
    std::optional<settings::RestoreSummary> got;
    auto task = to.service.restoreFullBackup(zip, stop).then([&got](settings::RestoreSummary summary) { got = summary; });
    if (whileRead) {
        QTRY_COMPARE(held->started(), 1);
        QVERIFY(!got);
        stop.cancel();
    }
    QTRY_VERIFY(got);
    QVERIFY(got->cancelled);
    QVERIFY(!got->historyRestored && !got->bookmarksRestored && !got->settingsRestored);
    QCOMPARE(got->passwords.has_value(), !whileRead);
    if (held) {
        held->release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(held->started(), 1);
    }
    QCOMPARE(snapshot(to.prefs), before);
    const QJsonObject logins = awaitTask(to.service.loadCredentials());
    QCOMPARE(logins.size(), whileRead ? 0 : 1);
    if (!whileRead)
        QCOMPARE(logins.value(u"a.example"_s).toObject().value(u"password"_s).toString(), u"pw"_s);
}

// A restore's history and bookmark parse asks its stop before each entry (each link): a stop that
// comes while the parse is held at its 100th question, on a worker, ends it there, the rest of the
// file unread; a stop that never comes reads every entry.
void TransferFilesTest::aParseEndsOnceStopped_data()
{
    QTest::addColumn<bool>("bookmarks");
    QTest::addColumn<bool>("stopped");
    QTest::addRow("history, stopped") << false << true;
    QTest::addRow("history, never stopped") << false << false;
    QTest::addRow("bookmarks, stopped") << true << true;
    QTest::addRow("bookmarks, never stopped") << true << false;
}

void TransferFilesTest::aParseEndsOnceStopped()
{
    QFETCH(bool, bookmarks);
    QFETCH(bool, stopped);
    constexpr int kEntries = 5000;
    constexpr int kHeldAt = 100;
    QJsonArray links;
    for (int i = 0; i < kEntries; ++i)
        links.append(QJsonObject{{u"url"_s, u"https://b.example/"_s + QString::number(i)}, {u"title"_s, u"B"_s}});
    const QByteArray history = historyOf(kEntries, 1);
    const QByteArray html = TF::bookmarksToNetscapeHtml(links, kNow).toUtf8();

    testsupport::HeldGate gate;
    const std::function<void()> arrive = gate.arrival(1);
    std::atomic_bool stop{false};
    std::atomic_int asked{0};
    const std::function<bool()> isStopped = [&] {
        if (asked.fetch_add(1) + 1 == kHeldAt)
            arrive();
        return stop.load();
    };
    std::atomic_int read{0};
    std::atomic_bool ended{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        if (bookmarks) {
            TF::readNetscapeLinks(
                html, kNow, [&read](const QJsonObject &) { ++read; }, isStopped);
        } else {
            const auto file = TF::readHistoryFile(QJsonArray(), QString::fromUtf8(history), kNow, kEntries, isStopped);
            ended = !file.ok() && file.error().code == platform::Error::Code::Cancelled;
            read = file.ok() ? int(file->newest.size()) : 0;
        }
    }));
    worker->start();
    QTRY_COMPARE(gate.started(), 1);
    if (stopped)
        stop = true;
    gate.release();
    QVERIFY(worker->wait(QDeadlineTimer(60000)));
    if (stopped) {
        // Nothing more was asked, nor read, once the answer was stop.
        QCOMPARE(asked.load(), kHeldAt);
        QVERIFY(read.load() < kHeldAt);
        QCOMPARE(ended.load(), !bookmarks);
    } else {
        QVERIFY(asked.load() >= kEntries);
        QCOMPARE(read.load(), kEntries);
    }
}

// A restore reads its history member from the bytes as they are: what the member's text says is
// read, whatever marks or bad sequences the bytes carry.
void TransferFilesTest::historyBytesReadAsTheirText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addRow("plain") << QByteArray(R"([{"url":"https://a.test/","title":"A"}])") << u"A"_s;
    QTest::addRow("a byte-order mark and spaces")
        << QByteArray("\xef\xbb\xbf \n[{\"url\":\"https://a.test/\",\"title\":\"A\"}]\r\n") << u"A"_s;
    QTest::addRow("a bad sequence in a title")
        << QByteArray("[{\"url\":\"https://a.test/\",\"title\":\"A\xff\xfe\"}]") << QString::fromUtf8(QByteArray("A\xff\xfe"));
}

void TransferFilesTest::historyBytesReadAsTheirText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    const auto file = TF::readHistoryFile(QJsonArray(), QByteArrayView(bytes), kNow, 100, [] { return false; });
    QVERIFY2(file.ok(), file.ok() ? "" : qPrintable(file.error().message));
    QCOMPARE(file->newest.size(), 1);
    QCOMPARE(file->newest.first().value(u"title"_s).toString(), title);
    // As the same text read as a file is.
    const auto asText = TF::readHistoryFile(QJsonArray(), QString::fromUtf8(bytes), kNow, 100);
    QVERIFY(asText.ok());
    QCOMPARE(asText->newest, file->newest);
}

// A history file is decoded entry by entry as it is walked: a stop asked at its first entry ends the
// read there, before the rest of the file is decoded (a file broken at its end is not even found
// broken), and the read holds no more of the file than an entry.
void TransferFilesTest::aHistoryReadStopsBeforeTheRestIsDecoded_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray entries = historyOf(20000, 1);
    const QByteArray broken = entries.chopped(1) + R"(,{"url":)";
    QTest::addRow("a list of entries") << broken;
    QTest::addRow("our own form") << QByteArray(R"({"format":"corvane_history","entries":)") + broken;
}

void TransferFilesTest::aHistoryReadStopsBeforeTheRestIsDecoded()
{
    QFETCH(QByteArray, file);
    const QString text = QString::fromUtf8(file);
    // Never stopped, the file is found broken.
    const auto whole = TF::readHistoryFile(QJsonArray(), text, kNow, 100);
    QVERIFY(!whole.ok());
    QCOMPARE(whole.error().code, platform::Error::Code::Corrupt);
    int asked = 0;
    const auto stopped = TF::readHistoryFile(QJsonArray(), text, kNow, 100, [&asked] { return ++asked >= 1; });
    QVERIFY(!stopped.ok());
    QCOMPARE(stopped.error().code, platform::Error::Code::Cancelled);
    QCOMPARE(asked, 1);
}

// A backup, and a history, bookmark or settings file, is read on a worker: while its read is held
// there the UI thread turns its events (a timer fires) and nothing is written yet; let go, the
// file's parts are written as a read on the UI thread would have written them.
void TransferFilesTest::filesReadOffTheUiThread_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("backup") << u"backup"_s;
    QTest::addRow("history file") << u"history"_s;
    QTest::addRow("bookmark file") << u"bookmarks"_s;
    QTest::addRow("settings file") << u"settings"_s;
}

void TransferFilesTest::filesReadOffTheUiThread()
{
    QFETCH(QString, file);
    Store from;
    awaitTask(from.service.saveCredential(u"a.example"_s, u"ann"_s, u"pw"_s));
    from.setList(kHistory, historyOf(3, 1));
    from.setList(kBookmarks, R"([{"title":"B","url":"https://b.example/"},{"title":"C","url":"https://c.example/"}])");
    from.prefs.setString(settings::BrowserPrefs::recordKey(), u"{\"theme\":\"dark\"}"_s);
    const QByteArray zip = awaitTask(from.service.buildFullBackupZip());

    Store to;
    to.setList(kBookmarks, R"([{"title":"B","url":"https://b.example/"}])");
    const auto before = snapshot(to.prefs);
    testsupport::HeldReads held;
    std::optional<int> done;
    QCoro::Task<> reading = [](DataTransferService *service, QString file, QByteArray zip, QString history,
                               QString bookmarks, QString settings, std::optional<int> *done) -> QCoro::Task<> {
        if (file == u"backup"_s) {
            const settings::RestoreSummary summary = co_await service->restoreFullBackup(zip, platform::CancelToken());
            *done = int(summary.passwords.has_value()) + int(summary.historyRestored) + int(summary.bookmarksRestored)
                    + int(summary.settingsRestored);
        } else if (file == u"history"_s) {
            *done = co_await service->importHistoryJson(history);
        } else if (file == u"bookmarks"_s) {
            *done = (co_await service->importBookmarksHtml(bookmarks)).added;
        } else {
            *done = int(co_await service->importSettingsJson(settings));
        }
    }(&to.service, file, zip, from.service.exportHistoryJson(),
                                                                                              TF::bookmarksToNetscapeHtml(from.service.loadBookmarks(), kNow),
                                                                                              from.service.exportSettingsJson(), &done);
    QTRY_COMPARE(held.started(), 1);
    QVERIFY(held.thread() != QThread::currentThread());
    QTimer ticks;
    QSignalSpy ticked(&ticks, &QTimer::timeout);
    ticks.start(0);
    QTRY_VERIFY(ticked.count() >= 3);
    QVERIFY(!done);
    QCOMPARE(snapshot(to.prefs), before);
    held.release();
    QTRY_VERIFY(done);
    const QMap<QString, int> answered{{u"backup"_s, 4}, {u"history"_s, 3}, {u"bookmarks"_s, 1}, {u"settings"_s, 1}};
    QCOMPARE(*done, answered.value(file));
    QCOMPARE(to.list(kHistory).size(), file == u"backup"_s || file == u"history"_s ? 3 : 0);
    QCOMPARE(to.list(kBookmarks).size(), file == u"backup"_s || file == u"bookmarks"_s ? 2 : 1);
    QCOMPARE(to.prefs.getString(settings::BrowserPrefs::recordKey()).has_value(), file == u"backup"_s || file == u"settings"_s);
    // A backup's four members are read one after the other, each on a worker of its own.
    QCOMPARE(held.started(), file == u"backup"_s ? 4 : 1);
}

// A bookmark file (alone or in a backup) of more new links than the list has room for, imported
// over the program's preferences file: the list is filled to its cap and the rest left out and
// counted; a bookmark added while the file is read keeps its place, the join being made again on
// a worker against the list as it is then. A fresh start reads the full list back.
void TransferFilesTest::bookmarkImportStopsAtAFullList_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("addedMeanwhile");
    QTest::addRow("bookmark file") << false << false;
    QTest::addRow("bookmark file, one added meanwhile") << false << true;
    QTest::addRow("backup") << true << false;
    QTest::addRow("backup, one added meanwhile") << true << true;
}

void TransferFilesTest::bookmarkImportStopsAtAFullList()
{
    QFETCH(bool, backup);
    QFETCH(bool, addedMeanwhile);
    constexpr int cap = browser::BrowsingLibrary::bookmarksCap;
    const QString path = testsupport::makeScratchDir(u"bookmarkcap"_s) + u"/prefs.json"_s;
    platform::FakeClock clock;
    clock.setWallTime(kNow);
    // The stored list: cap - 10 bookmarks. The file: 5 of them again, then 25 new links.
    QJsonArray stored, links;
    for (int i = 0; i < cap - 10; ++i)
        stored.append(QJsonObject{{u"title"_s, u"S"_s}, {u"url"_s, u"https://s.example/%1"_s.arg(i)}});
    for (int i = 0; i < 5; ++i)
        links.append(stored.at(i));
    for (int i = 0; i < 25; ++i)
        links.append(QJsonObject{{u"title"_s, u"N"_s}, {u"url"_s, u"https://n.example/%1"_s.arg(i)}});
    const QString html = TF::bookmarksToNetscapeHtml(links, kNow);
    const QByteArray zip = zipOf({{u"bookmarks.html"_s, html.toUtf8()}});
    int added = -1, leftOut = -1;
    {
        platform::JsonFilePrefsStore prefs(path);
        QVERIFY(prefs.load());
        platform::FakeSecureStore secrets;
        platform::FakeFilePicker picker;
        platform::UnavailableShareSheet sheet;
        DataTransferService service(secrets, prefs, picker, sheet);
        browser::BrowsingLibrary library(prefs);
        prefs.setString(kBookmarks, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        testsupport::HeldReads held;
        std::optional<std::pair<int, int>> done;
        QCoro::Task<> importing = [](DataTransferService *service, bool backup, QString html, QByteArray zip,
                                     std::optional<std::pair<int, int>> *done) -> QCoro::Task<> {
            if (backup) {
                const settings::RestoreSummary summary = co_await service->restoreFullBackup(zip, platform::CancelToken());
                *done = {summary.bookmarksRestored ? -1 : -2, summary.bookmarksLeftOut};
            } else {
                const accounts::BookmarkJoin join = co_await service->importBookmarksHtml(html);
                *done = {join.added, join.leftOut};
            }
        }(&service, backup, html, zip, &done);
        QTRY_COMPARE(held.started(), 1);
        if (addedMeanwhile)
            QCOMPARE(library.addBookmark(u"https://meanwhile.example/"_s, u"M"_s, false), browser::BrowsingLibrary::BookmarkResult::Added);
        held.release();
        QTRY_VERIFY(done);
        // Made again on a worker when the list changed, never joined on the UI thread (a backup's
        // four members read first, each on its own).
        QCOMPARE(held.started(), (addedMeanwhile ? 2 : 1) + (backup ? 3 : 0));
        const int room = addedMeanwhile ? 9 : 10;
        added = done->first;
        leftOut = done->second;
        QCOMPARE(added, backup ? -1 : room);
        QCOMPARE(leftOut, 25 - room);
        QCOMPARE(library.bookmarks().size(), cap);
        QCOMPARE(library.addBookmark(u"https://one.more.example/"_s, u"O"_s, false), browser::BrowsingLibrary::BookmarkResult::ListFull);
        QVERIFY(prefs.flush());
    }
    platform::JsonFilePrefsStore reopened(path);
    QVERIFY(reopened.load());
    const QJsonArray after = browser::BrowsingLibrary(reopened).bookmarks();
    QCOMPARE(after.size(), cap);
    QCOMPARE(after.at(cap - 10).toObject().value(u"url"_s).toString(),
             addedMeanwhile ? u"https://meanwhile.example/"_s : u"https://n.example/0"_s);
    QCOMPARE(after.last().toObject().value(u"url"_s).toString(), u"https://n.example/%1"_s.arg(addedMeanwhile ? 8 : 9));
}

// A backup's bookmark file of just the import's cap is read whole, a piece at a time: no link is
// cut, whatever the case of its tags or what its attributes hold. One byte more is refused.
void TransferFilesTest::bookmarkFileToTheImportCap_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addRow("at the cap") << DataTransferService::kMaxImportBytes;
    QTest::addRow("one byte past it") << DataTransferService::kMaxImportBytes + 1;
}

void TransferFilesTest::bookmarkFileToTheImportCap()
{
    QFETCH(qint64, bytes);
    constexpr int links = 9000;
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    const qint64 each = (bytes - html.size() - 16) / links;
    // Each link fills its share (in an attribute the list does not keep) but for a few blanks, so
    // that the pieces' ends fall inside links.
    const QByteArray filler(each - 140, 't');
    for (int i = 0; i < links; ++i) {
        QByteArray line = i % 2 ? QByteArray("<DT><a href=\"https://p.example/%1?q=<x\" icon=\"%2\" add_date=\"1700000000\">P \xc3\xa9 %1</a>")
                                : QByteArray("<DT><A ICON=\"%2\" HREF=\"https://p.example/%1\">P %1</A>");
        line.replace("%1", QByteArray::number(i)).replace("%2", filler);
        html += line + QByteArray(each - line.size(), ' ');
    }
    html += QByteArray(bytes - html.size(), '\n');
    QCOMPARE(html.size(), bytes);
    Store s;
    if (bytes > DataTransferService::kMaxImportBytes)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"restore bookmarks error"_s));
    const settings::RestoreSummary summary = awaitTask(s.service.restoreFullBackup(zipOf({{u"bookmarks.html"_s, html}}), {}));
    html.clear();
    const QJsonArray stored = s.list(kBookmarks);
    if (bytes > DataTransferService::kMaxImportBytes) {
        QVERIFY(!summary.bookmarksRestored);
        QVERIFY(stored.isEmpty());
        return;
    }
    QVERIFY(summary.bookmarksRestored);
    QCOMPARE(summary.bookmarksLeftOut, 0);
    QCOMPARE(stored.size(), links);
    for (int i = 0; i < links; ++i) {
        const QJsonObject link = stored.at(i).toObject();
        QCOMPARE(link.value(u"url"_s).toString(), i % 2 ? u"https://p.example/%1?q=<x"_s.arg(i) : u"https://p.example/%1"_s.arg(i));
        QCOMPARE(link.value(u"title"_s).toString(), i % 2 ? u"P \u00e9 %1"_s.arg(i) : u"P %1"_s.arg(i));
    }
}

void TransferFilesTest::savedIntoTheDocumentsFolder()
{
    Store s;
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::Paths::setInstance(&paths);
    QStringList recorded;
    s.service.setSavedFileRecorder([&recorded](const QString &name, const QString &kind, const QString &path) {
        recorded << name << kind << path;
    });
    QCOMPARE(s.service.dateStamp(), u"2025-03-04"_s);
    const QString name = u"corvane_backup_"_s + s.service.dateStamp() + u".zip"_s;
    QFile old(paths.userDocumentsDir() + u'/' + name);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older backup that is longer");
    old.close();
    const std::optional<QString> path = awaitTask(s.service.saveToDevice("zip bytes", name));
    QVERIFY(path);
    QCOMPARE(*path, paths.userDocumentsDir() + u'/' + name);
    QFile saved(*path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("zip bytes"));
    QCOMPARE(saved.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(recorded, (QStringList{name, u"document"_s, *path}));
    // A name from elsewhere cannot leave the folder.
    const std::optional<QString> escaped = awaitTask(s.service.saveToDevice("x", u"../../outside.json"_s));
    QVERIFY(escaped);
    QCOMPARE(QFileInfo(*escaped).absolutePath(), QFileInfo(paths.userDocumentsDir()).absoluteFilePath());
    platform::Paths::setInstance(nullptr);
}

void TransferFilesTest::shareCopyIsRemoved()
{
    Store s;
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::Paths::setInstance(&paths);
    // This system's sheet: nothing shared, nothing written.
    platform::UnavailableShareSheet none;
    DataTransferService unshared{s.secrets, s.prefs, s.picker, none};
    QVERIFY(!awaitTask(unshared.shareFile("bytes", u"b.zip"_s, u"application/zip"_s, QRectF())));
    QVERIFY(QDir(paths.tempRoot().value()).isEmpty());

    platform::FakeShareSheet &sheet = s.sheet;
    QVERIFY(awaitTask(s.service.shareFile("bytes", u"b.zip"_s, u"application/zip"_s, QRectF())));
    QCOMPARE(sheet.requests.size(), 1);
    QCOMPARE(sheet.requests.at(0).files.size(), 1);
    QCOMPARE(sheet.requests.at(0).files.at(0).mimeType, u"application/zip"_s);
    QCOMPARE(sheet.requests.at(0).subject, u"b.zip"_s);
    QVERIFY(sheet.requests.at(0).files.at(0).path.startsWith(paths.tempRoot().value()));
    QVERIFY(!QFile::exists(sheet.requests.at(0).files.at(0).path));
    platform::Paths::setInstance(nullptr);
}

namespace {

// The process's resident memory in KiB, once the allocator has handed back what is free (-1: unread).
qint64 residentKiB()
{
    malloc_trim(0);
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// A restore stopped by its owner halfway through the entries of its backup's history: the read asks
// nothing more once stopped, the member it inflated (tens of megabytes) is handed back, and the
// profile is as it was, its history untouched and no later part applied.
void TransferFilesTest::aRestoreStoppedInItsHistoryLeavesNothing()
{
    // Entries of long titles: a member of some 30 MiB whose values the reader takes in.
    constexpr int kEntries = 20000;
    constexpr int kHeldAt = kEntries / 2;
    QByteArray history("[");
    const QByteArray stamp = TF::localTimestamp(kNow.addSecs(-60)).toUtf8();
    const QByteArray title(1500, 'T');
    for (int i = 0; i < kEntries; ++i)
        history += (i ? ",{\"url\":\"https://h.example/" : "{\"url\":\"https://h.example/") + QByteArray::number(i) + "\",\"title\":\""
                   + title + "\",\"timestamp\":\"" + stamp + "\"}";
    history += "]";
    const qint64 memberKiB = history.size() / 1024;
    const QJsonArray bookmark{QJsonObject{{u"url"_s, u"https://b.example/"_s}, {u"title"_s, u"B"_s}}};
    const QByteArray zip = zipOf({{u"history.json"_s, history},
                                  {u"bookmarks.html"_s, TF::bookmarksToNetscapeHtml(bookmark, kNow).toUtf8()},
                                  {u"settings.json"_s, "{\"theme\":\"dark\"}"}});
    history = QByteArray();

    Store to;
    to.setList(kHistory, historyOf(2, 1));
    const auto before = snapshot(to.prefs);
    testsupport::HeldGate gate;
    std::atomic_int asked{0};
    to.service.setRestoreHistoryEntryWatchForTests([arrive = gate.arrival(1), &asked] {
        if (asked.fetch_add(1) + 1 == kHeldAt)
            arrive();
    });
    const auto unwatch = qScopeGuard([&gate] { gate.release(); });
    const qint64 residentBefore = residentKiB();
    QVERIFY(residentBefore > 0);
    platform::CancelToken stop;
    std::optional<settings::RestoreSummary> got;
    auto task = to.service.restoreFullBackup(zip, stop).then([&got](settings::RestoreSummary summary) { got = summary; });
    QTRY_COMPARE(gate.started(), 1);
    // Held halfway: the inflated member is in memory.
    const qint64 residentHeld = residentKiB();
    QVERIFY2(residentHeld - residentBefore > memberKiB / 2,
             qPrintable(u"%1 KiB held of %2"_s.arg(residentHeld - residentBefore).arg(memberKiB)));
    QVERIFY(!got);
    stop.cancel();
    QTRY_VERIFY(got);
    QVERIFY(got->cancelled);
    QVERIFY(!got->historyRestored && !got->bookmarksRestored && !got->settingsRestored);
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // The read went no further than the entry it was held at.
    QCOMPARE(asked.load(), kHeldAt);
#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizer's allocator holds what was freed in quarantine, so only glibc's gives it back.)
    const qint64 residentAfter = residentKiB();
    QVERIFY2(residentAfter - residentBefore < memberKiB / 4,
             qPrintable(u"%1 KiB kept of %2"_s.arg(residentAfter - residentBefore).arg(memberKiB)));
#endif
    QCOMPARE(snapshot(to.prefs), before);
}

QTEST_GUILESS_MAIN(TransferFilesTest)
#include "transferfilestest.moc"
