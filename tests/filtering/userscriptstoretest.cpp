// The user-script store: the record's stored form, versions, the duplicate collapse, the install
// lock, the visible list, events, history, declared pages, loading with its repairs, and the
// local changes (switching, private tabs, removal).
#include "extensionfixture.h"

#include "platform/datawipe.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/lifecycle.h"
#include "platform/offthreadwatch.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/heldreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QSemaphore>
#include <QScopeGuard>
#include <QThread>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

using namespace corvane;
using namespace corvane::filteringtest;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// Thirty-two letters, the shape of a Chromium extension id. It serves both as the folder name on
// disk and as the middle part of the entry ids. Tests that need a second extension swap one letter
// for another, which keeps the length.
const QString kId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

// Turns single quotes into double ones so that JSON can stand in a C++ literal without escapes.
// The text therefore cannot hold an apostrophe of its own. Text that does not parse gives an empty
// object, not an error.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object(); }

// Builds one part of an extension. Parts with the same id and different n form one group: n = 0
// gives "crx_<id>_0" named "Ext", n = 2 gives "crx_<id>_2" named "Ext [2]".
UserScript extensionEntry(const QString &id, int n, const QString &name = QStringLiteral("Ext"))
{
    UserScript entry{.id = QStringLiteral("crx_%1_%2").arg(id).arg(n), .name = n ? QStringLiteral("%1 [%2]").arg(name).arg(n) : name};
    entry.sourceType = QStringLiteral("crx");
    // There is a body after the header on purpose: an entry holding only a header is what loading
    // rebuilds from the manifest, as loadRebasesAndRebuildsExtensions shows.
    entry.content = QStringLiteral("// ==UserScript==\n// @name x\n// ==/UserScript==\n\nbody();\n");
    return entry;
}

QString storedText(const UserScript &entry) { return QString::fromUtf8(entry.toJson()); }

QStringList ids(const QList<UserScript> &list)
{
    QStringList out;
    for (const UserScript &entry : list)
        out.append(entry.id);
    return out;
}

// Writes the list straight into the preferences, past the service, as if an earlier run had left
// it there. It has to come before load(), which is what reads the key. The array is joined as text
// so that each record keeps the exact form toJson() gave it; an empty list becomes "[]".
void storeList(platform::PrefsStore &prefs, const QList<UserScript> &list)
{
    QStringList items;
    for (const UserScript &entry : list)
        items.append(storedText(entry));
    prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot named with _data fills a table, and
// the slot of the same name without it then runs once per row. Tests that need a store make their
// own ExtensionFixture, so none of them builds on the list another one left.
class UserScriptStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to its test locations before the first test runs, so that paths taken
    // from it do not point into the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void recordIsWrittenInMemberOrder_data();
    void recordIsWrittenInMemberOrder();
    void recordIsReadLeniently_data();
    void recordIsReadLeniently();
    void versionsCompare_data();
    void versionsCompare();
    void duplicatesCollapse_data();
    void duplicatesCollapse();
    void installLockQueuesOneKey();
    void visibleListHasOneEntryPerGroup();
    void eventsArriveAfterTheFiringCall();
    void historyKeepsSixtyFourNewestFirst();
    void runAtNormalises_data();
    void runAtNormalises();
    void declaredPagesResolveOnDisk_data();
    void declaredPagesResolveOnDisk();
    void loadRepairs_data();
    void loadRepairs();
    void loadKeepsUnreadableText_data();
    void loadKeepsUnreadableText();
    void largeListSavesOffTheUIThread();
    void saveBeforeAWipeIsNotWrittenBack();
    void loadRebasesAndRebuildsExtensions();
    void switchingActsOnTheWholeGroup();
    void removalClearsFolderAndKeys();
    void removalNeverDeletesAFolderElsewhere();
};

void UserScriptStoreTest::recordIsWrittenInMemberOrder_data()
{
    QTest::addColumn<UserScript>("entry");
    QTest::addColumn<QString>("json");
    // Thirteen keys that both rows share; sourceUrl, added by each row, is the fourteenth and is
    // written even when it is null. The comparison is on text, so a new member or a changed order
    // in toJson() has to be followed here.
    const QString head = QStringLiteral(R"({"id":"s","name":"N","description":"","version":"1.0","author":"","namespace":"",)"
                                        R"("content":"c","matchPatterns":[],"excludePatterns":[],"grants":[],)"
                                        R"("runAt":"document-idle","sourceType":"userscript","enabled":true,)");
    QTest::addRow("defaults: the first fourteen keys, source null")
        << UserScript{.id = QStringLiteral("s"), .name = QStringLiteral("N"), .content = QStringLiteral("c")}
        << head + QStringLiteral(R"("sourceUrl":null})");
    // Gives each optional member a value other than its default, since the first row shows that
    // defaults are left out. The resources hold a single key, so the order within that map plays
    // no part.
    UserScript full{.id = QStringLiteral("s"), .name = QStringLiteral("N"), .content = QStringLiteral("c")};
    full.sourceUrl = QStringLiteral("https://x.test/");
    full.extensionDir = QStringLiteral("/e");
    full.resources = {{QStringLiteral("r"), QStringLiteral("t")}};
    full.dnrRules = {object("{'id':1}")};
    full.allFrames = true;
    full.allowedInPrivate = true;
    full.incognitoMode = QStringLiteral("not_allowed");
    QTest::addRow("optional keys in member order")
        << full
        << head + QStringLiteral(R"("sourceUrl":"https://x.test/","extensionDir":"/e","resources":{"r":"t"},)"
                                 R"("dnrRules":[{"id":1}],"allFrames":true,"allowedInPrivate":true,"incognitoMode":"not_allowed"})");
}

void UserScriptStoreTest::recordIsWrittenInMemberOrder()
{
    QFETCH(UserScript, entry);
    QFETCH(QString, json);
    QCOMPARE(storedText(entry), json);
    // And back again, unchanged.
    const auto read = UserScript::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    QVERIFY(read.ok());
    // QJsonObject keeps its keys sorted by name, so the order of the text is lost while reading.
    // Getting the same text again shows that the order comes from toJson() and not from the input.
    QCOMPARE(storedText(*read), json);
}

void UserScriptStoreTest::recordIsReadLeniently_data()
{
    // The rows draw the line between what is forgiven and what rejects the whole record. A wrong
    // type in resources, dnrRules or connectHosts is dropped, while a wrong type in id, name,
    // enabled, matchPatterns or grants fails the read.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("resources");
    QTest::addColumn<int>("rules");
    QTest::addRow("no name: Unnamed, enabled") << "{'id':'a'}" << true << "Unnamed" << true << 0 << 0;
    QTest::addRow("resources as a list are ignored") << "{'id':'a','name':'n','resources':['x']}" << true << "n" << true << 0 << 0;
    // The key is kept with empty text, hence a count of one resource and not zero.
    QTest::addRow("null resource value is empty text") << "{'id':'a','resources':{'k':null}}" << true << "Unnamed" << true << 1 << 0;
    // Of the three items only the object {'id':2} is a rule, so one is left and the record is
    // still read.
    QTest::addRow("non-object rules dropped") << "{'id':'a','dnrRules':[1,{'id':2},'x']}" << true << "Unnamed" << true << 0 << 1;
    QTest::addRow("switched off") << "{'id':'a','enabled':false}" << true << "Unnamed" << false << 0 << 0;
    QTest::addRow("connectHosts not a list is ignored") << "{'id':'a','connectHosts':'h'}" << true << "Unnamed" << true << 0 << 0;
    // From here on the reading fails. The last four columns are only filler to complete the row,
    // because the test returns before it looks at them.
    QTest::addRow("no id") << "{'name':'n'}" << false << "" << true << 0 << 0;
    QTest::addRow("numeric id") << "{'id':7}" << false << "" << true << 0 << 0;
    QTest::addRow("matchPatterns as one text") << "{'id':'a','matchPatterns':'*://*/*'}" << false << "" << true << 0 << 0;
    QTest::addRow("a pattern that is a number") << "{'id':'a','grants':[1]}" << false << "" << true << 0 << 0;
    QTest::addRow("enabled as text") << "{'id':'a','enabled':'yes'}" << false << "" << true << 0 << 0;
    QTest::addRow("name as a number") << "{'id':'a','name':3}" << false << "" << true << 0 << 0;
}

void UserScriptStoreTest::recordIsReadLeniently()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    const auto read = UserScript::fromJson(object(json.toUtf8().constData()));
    QCOMPARE(read.ok(), ok);
    // A failed read has no record behind it, so the result must not be dereferenced past this
    // point.
    if (!ok)
        return;
    QTEST(read->name, "name");
    QTEST(read->enabled, "enabled");
    QTEST(int(read->resources.size()), "resources");
    QTEST(int(read->dnrRules.size()), "rules");
    // None of the rows gives a version or a content, so these two lines check the defaults for
    // absent keys.
    QCOMPARE(read->version, QStringLiteral("1.0"));
    QCOMPARE(read->content, QString());
}

void UserScriptStoreTest::versionsCompare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // Digit runs compare as numbers: 2 is less than 10, although as text "1.2" would come after
    // "1.10".
    QTest::addRow("1.2 < 1.10") << "1.2"
                                << "1.10" << -1;
    QTest::addRow("release newer than beta") << "2.0"
                                             << "2.0-beta" << 1;
    QTest::addRow("beta older than release") << "2.0-beta"
                                             << "2.0" << -1;
    // A missing run counts as zero, so the numbers are equal: 1, 0, 0 on both sides. Only then do
    // the texts decide, and "1.0" sorts before "1.0.0" because it is its beginning.
    QTest::addRow("1.0 vs 1.0.0: the texts decide") << "1.0"
                                                    << "1.0.0" << -1;
    // When one side has no digits the expected sign is 1 whichever side that is. Swapping the
    // arguments does not flip the sign here, as it does in the two beta rows.
    QTest::addRow("no digits on the left") << "beta"
                                           << "1.0" << 1;
    QTest::addRow("no digits on the right") << "1.0"
                                            << "beta" << 1;
    QTest::addRow("equal") << "3.1.4"
                           << "3.1.4" << 0;
    // The runs are 1, 0, 1 against 1, 0 and an assumed 0, so the third run decides and the texts
    // are not consulted.
    QTest::addRow("missing run counts as zero") << "1.0.1"
                                                << "1.0" << 1;
    // Neither second run fits a 64-bit integer, so converting them would overflow. The run of
    // nines has fewer digits and is the smaller number, while a plain text comparison would put it
    // last because 9 sorts after 1.
    QTest::addRow("runs longer than 64 bits") << "1.99999999999999999999"
                                              << "1.100000000000000000000" << -1;
}

void UserScriptStoreTest::versionsCompare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int order = UserScriptService::compareExtensionVersions(a, b);
    // Only the sign is compared, so the size of the returned number is not something callers may
    // rely on.
    QCOMPARE(order < 0 ? -1 : (order > 0 ? 1 : 0), sign);
}

void UserScriptStoreTest::duplicatesCollapse_data()
{
    QTest::addColumn<QList<UserScript>>("list");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("names");
    auto plain = [](const char *id, const char *name) { return UserScript{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name)}; };
    // What makes an entry a legacy install here is the source type "crx" together with an id whose
    // middle part is a time in milliseconds. The source then tells which installs belong together.
    auto legacy = [](const char *id, const char *name, const char *source) {
        UserScript entry{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name)};
        entry.sourceType = QStringLiteral("crx");
        entry.sourceUrl = QString::fromLatin1(source);
        return entry;
    };
    // The names column is needed because the ids alone could not tell which of the two x entries
    // stayed. The survivor also keeps its own late place in the list, after y.
    QTest::addRow("x y x: the last x survives")
        << QList<UserScript>{plain("x", "first"), plain("y", "y"), plain("x", "second")} << QStringList{u"y"_s, u"x"_s}
        << QStringList{u"y"_s, u"second"_s};
    // The three sources differ only in a fragment and a trailing slash and count as one. The
    // entries of time 1700000000000 both go, part 0 and part 1, because 1710000000000 is the later
    // install.
    QTest::addRow("older legacy install of one source goes")
        << QList<UserScript>{legacy("crx_1700000000000_0", "A", "file:///a.crx#x"), legacy("crx_1700000000000_1", "A [1]", "file:///a.crx"),
                             legacy("crx_1710000000000_0", "A", "file:///a.crx/")}
        << QStringList{u"crx_1710000000000_0"_s} << QStringList{u"A"_s};
    // This source is the same text for different extensions, so the name has to tell them apart.
    // "Foo [1]" without its number matches "foo" in any letter case, and the later time wins;
    // "Bar" is another identity and stays despite its older time.
    QTest::addRow("about:xpi: names without their number are one identity")
        << QList<UserScript>{legacy("crx_1700000000000_1", "Foo [1]", "about:xpi"), legacy("crx_1710000000000_0", "foo", "about:xpi"),
                             legacy("crx_1700000000000_0", "Bar", "about:xpi")}
        << QStringList{u"crx_1710000000000_0"_s, u"crx_1700000000000_0"_s} << QStringList{u"foo"_s, u"Bar"_s};
    // The ids look like install times, but the source type is the default for user scripts, so the
    // equal names do not make them duplicates.
    QTest::addRow("user scripts with time ids are not legacy installs")
        << QList<UserScript>{plain("crx_1700000000000_0", "a"), plain("crx_1710000000000_0", "a")}
        << QStringList{u"crx_1700000000000_0"_s, u"crx_1710000000000_0"_s} << QStringList{u"a"_s, u"a"_s};
}

void UserScriptStoreTest::duplicatesCollapse()
{
    QFETCH(QList<UserScript>, list);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, names);
    ExtensionFixture f;
    storeList(f.prefs, list);
    // Loading runs the collapse; the built-ins join at the top.
    f.store->load();
    QList<UserScript> after = f.store->scripts();
    // Drops the two built-ins that loading put at the head. The rows hold none of their own, so
    // what is left is exactly the collapsed list.
    after.erase(after.begin(), after.begin() + 2);
    QCOMPARE(ids(after), kept);
    QStringList afterNames;
    for (const UserScript &entry : after)
        afterNames.append(entry.name);
    QCOMPARE(afterNames, names);
    // The collapse has to settle in one pass: a second run over its own result finds nothing more
    // to remove.
    QCOMPARE(f.store->collapseDuplicateScriptIds(), 0);
}

// The locks are moved out of the callbacks into optionals that live in the test. A lock left in
// the callback would be given back as soon as that callback returned, and nothing would queue
// behind it.
void UserScriptStoreTest::installLockQueuesOneKey()
{
    ExtensionFixture f;
    QStringList order;
    auto first = f.store->acquireExtensionInstallLock(QStringLiteral("k"));
    std::optional<filtering::InstallLock> held;
    auto a = first.then([&](filtering::InstallLock lock) { held = std::move(lock); order.append(QStringLiteral("first")); });
    // A free key is granted at once, so the callback has already run here without a turn of the
    // event loop.
    QVERIFY(held);
    std::optional<filtering::InstallLock> second;
    auto b = f.store->acquireExtensionInstallLock(QStringLiteral("k")).then([&](filtering::InstallLock lock) {
        second = std::move(lock);
        order.append(QStringLiteral("second"));
    });
    std::optional<filtering::InstallLock> other;
    auto c = f.store->acquireExtensionInstallLock(QStringLiteral("other")).then([&](filtering::InstallLock lock) {
        other = std::move(lock);
        order.append(QStringLiteral("other"));
    });
    f.settle();
    // "second" is missing because "k" is still held, while "other" went through although it was
    // asked for later. Waiting is per key.
    QCOMPARE(order, (QStringList{u"first"_s, u"other"_s}));
    held->release();
    held->release(); // twice: nothing further
    QTRY_VERIFY(second);
    QCOMPARE(order.last(), QStringLiteral("second"));
    // A third waits for the second; dropping the second lets it in.
    bool third = false;
    auto d = f.store->acquireExtensionInstallLock(QStringLiteral("k")).then([&](filtering::InstallLock) { third = true; });
    f.settle();
    QVERIFY(!third);
    // Destroying the lock gives the key back just as release() does, so an install that ends early
    // cannot leave its key locked.
    second.reset();
    QTRY_VERIFY(third);
}

// Six entries are in the store, two built-ins and the four stored here, and four are visible. The
// three parts of the extension show as its part 0, at the place where that part stands.
void UserScriptStoreTest::visibleListHasOneEntryPerGroup()
{
    ExtensionFixture f;
    storeList(f.prefs, {extensionEntry(kId, 0), UserScript{.id = QStringLiteral("script_1"), .name = QStringLiteral("S")},
                        extensionEntry(kId, 1), extensionEntry(kId, 2)});
    f.store->load();
    const QList<UserScript> visible = f.store->visibleScripts();
    QCOMPARE(ids(visible), (QStringList{u"__builtin_video_enhancer__"_s, u"__builtin_cookie_blocker__"_s, QStringLiteral("crx_%1_0").arg(kId),
                                        u"script_1"_s}));
    QVERIFY(visible.at(2).enabled);
    // A change in place is seen: the event drops the cached list.
    f.store->setEnabled(QStringLiteral("crx_%1_2").arg(kId), false);
    QVERIFY(!f.store->visibleScripts().at(2).enabled);
}

void UserScriptStoreTest::eventsArriveAfterTheFiringCall()
{
    ExtensionFixture f;
    f.store->load();
    // The change count moves with each change at once: the request filter reads it before the
    // events come.
    const quint64 changes = f.store->changeCount();
    f.store->setEnabled(QStringLiteral("__builtin_video_enhancer__"), false);
    QCOMPARE(f.store->changeCount(), changes + 1);
    f.store->setEnabled(QStringLiteral("__builtin_video_enhancer__"), true);
    QCOMPARE(f.store->changeCount(), changes + 2);
    // An extension the engine comes to run itself leaves the emulated rules: a change too.
    f.store->setNativeExtension(QStringLiteral("crx_native"), true);
    // Setting the state that already holds is not a change, so the two calls raise the count by
    // one only.
    f.store->setNativeExtension(QStringLiteral("crx_native"), true);
    QCOMPARE(f.store->changeCount(), changes + 3);
    f.store->setNativeExtension(QStringLiteral("crx_native"), false);
    QCOMPARE(f.store->changeCount(), changes + 4);
    // Nothing has been delivered yet, not even the event of load(). Listeners run only once the
    // event loop turns, so a caller is not re-entered in the middle of its own change.
    QVERIFY(f.events.isEmpty());
    f.settle();
    QStringList kinds;
    for (const auto &event : f.events)
        kinds.append(event.toString());
    // Three events for five counted steps: loading and the two switches are announced, while
    // marking an extension as native moves the count without an event.
    QCOMPARE(kinds, (QStringList{u"UserScriptEvent(kind=reloaded script=-)"_s, u"UserScriptEvent(kind=disabled script=Video Speed & Controls)"_s,
                                 u"UserScriptEvent(kind=enabled script=Video Speed & Controls)"_s}));
}

void UserScriptStoreTest::historyKeepsSixtyFourNewestFirst()
{
    ExtensionFixture f;
    // One more than the list keeps. The entry for 1 falls off the end, so the newest is 65 and the
    // oldest left is 2. The blanks around URL and name are there to be trimmed.
    for (int i = 1; i <= 65; ++i)
        f.store->recordInstallHistory(QStringLiteral(" https://s.test/%1 ").arg(i), QStringLiteral(" S%1 ").arg(i));
    QList<QJsonObject> history = f.store->getInstallHistory();
    QCOMPARE(history.size(), 64);
    QCOMPARE(history.first().value(u"url"_s).toString(), QStringLiteral("https://s.test/65"));
    QCOMPARE(history.first().value(u"name"_s).toString(), QStringLiteral("S65"));
    QCOMPARE(history.last().value(u"url"_s).toString(), QStringLiteral("https://s.test/2"));
    // Recording a URL already there moves it to the top with a new time; a blank URL records nothing.
    f.clock.advance(5000);
    f.store->recordInstallHistory(QStringLiteral("https://s.test/10"), QStringLiteral("again"));
    f.store->recordInstallHistory(QStringLiteral("  "), QStringLiteral("nothing"));
    // Read back as stored, through a new store.
    filtering::UserScriptService fresh{testsupport::quietHttp()};
    history = fresh.getInstallHistory();
    // Still 64, since the repeated URL moved and did not add an entry; the count below makes sure
    // that the old one is gone.
    QCOMPARE(history.size(), 64);
    QCOMPARE(history.first().value(u"name"_s).toString(), QStringLiteral("again"));
    // JSON numbers are doubles, which hold a time in milliseconds exactly. The expected value
    // comes from the fixture's clock, so it does not depend on how long the test takes.
    QCOMPARE(qint64(history.first().value(u"ts"_s).toDouble()), f.clock.now().toMSecsSinceEpoch());
    QCOMPARE(std::count_if(history.cbegin(), history.cend(),
                           [](const QJsonObject &r) { return r.value(u"url"_s).toString() == u"https://s.test/10"_s; }),
             1);
}

void UserScriptStoreTest::runAtNormalises_data()
{
    // An optional, so that a script without any run-at value can be told from one with an unusual
    // value. Letter case and underscores are evened out first; what is then still unknown, such as
    // "context-menu", falls back to "document-idle".
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QString>("runAt");
    QTest::addRow("Document_End") << std::optional<QString>(u"Document_End"_s) << "document-end";
    QTest::addRow("document_start") << std::optional<QString>(u"document_start"_s) << "document-start";
    QTest::addRow("context-menu") << std::optional<QString>(u"context-menu"_s) << "document-idle";
    QTest::addRow("missing") << std::optional<QString>() << "document-idle";
}

void UserScriptStoreTest::runAtNormalises()
{
    QFETCH(std::optional<QString>, value);
    QTEST(UserScriptService::normaliseRunAt(value), "runAt");
}

void UserScriptStoreTest::declaredPagesResolveOnDisk_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("resolved"); // relative to the folder; "-" for none
    QTest::addRow("leading slash dropped") << "/popup.html"
                                           << "popup.html";
    // A name without an ending may mean a folder or a page. "pages" is a folder holding
    // popup.html, so that file is taken, while "settings" further down exists only with .html
    // added.
    QTest::addRow("a folder holding only popup.html") << "pages"
                                                      << "pages/popup.html";
    // With neither form on disk the declared path comes back as it is. A result is therefore no
    // proof that the file exists.
    QTest::addRow("nothing on disk: the candidate") << "ui/options"
                                                    << "ui/options";
    QTest::addRow("an .html that is missing stays") << "gone.html"
                                                    << "gone.html";
    QTest::addRow("name without ending") << "settings"
                                         << "settings.html";
    // The path returned carries the letter case found on disk, not the declared one, so it also
    // opens on a case-sensitive file system.
    QTest::addRow("letter case differs on disk") << "Popup/Index.HTML"
                                                 << "popup/index.html";
    QTest::addRow("backslashes") << "\\pages\\popup.html"
                                 << "pages/popup.html";
    // No page at all, in contrast to a merely missing file: a path that climbs out of the folder
    // is refused whether or not something is there.
    QTest::addRow("dot-dot segment") << "../x.html"
                                     << "-";
    QTest::addRow("empty") << ""
                           << "-";
    QTest::addRow("only slashes") << "///"
                                  << "-";
}

void UserScriptStoreTest::declaredPagesResolveOnDisk()
{
    QFETCH(QString, declared);
    QFETCH(QString, resolved);
    ExtensionFixture f;
    const QString folder = writeTree(f.extensionsDir() + QLatin1Char('/') + kId,
                                     {{u"popup.html"_s, "p"}, {u"pages/popup.html"_s, "p"}, {u"settings.html"_s, "s"}, {u"popup/index.html"_s, "i"}});
    UserScript entry = extensionEntry(kId, 0);
    // The stored folder ends in a slash here, and the expected path below has just one between
    // folder and page, so the two must not simply be joined.
    entry.extensionDir = folder + QLatin1Char('/');
    const auto page = entry.resolveDeclaredExtensionPage(declared);
    QCOMPARE(page.value_or(u"-"_s), resolved == u"-"_s ? resolved : folder + QLatin1Char('/') + resolved);
    // A stored folder that is not one of the extension folders names no page at all.
    entry.extensionDir = f.root;
    QVERIFY(!entry.resolveDeclaredExtensionPage(declared));
}

void UserScriptStoreTest::loadRepairs_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QStringList>("ids");
    // Whether loading writes the list back. It has to do so when a repair changed the list and
    // must leave the text alone otherwise.
    QTest::addColumn<bool>("saved");
    const QString builtins = QStringLiteral("__builtin_video_enhancer__,__builtin_cookie_blocker__");
    // With nothing stored the cookie blocker comes first, whereas merging into a stored list, even
    // an empty one, puts the video enhancer at the top. The two orders are both fixed by these
    // rows.
    QTest::addRow("nothing stored: the built-ins in their order")
        << std::optional<QString>() << QStringList{u"__builtin_cookie_blocker__"_s, u"__builtin_video_enhancer__"_s} << true;
    QTest::addRow("empty list: merged, video speed first") << std::optional<QString>(u"[]"_s) << builtins.split(u',') << true;
    QTest::addRow("a number and an entry without id dropped")
        << std::optional<QString>(QStringLiteral(R"([1,{"name":"x"},{"id":"script_9","name":"kept"}])"))
        << (builtins + u",script_9"_s).split(u',') << true;
    // The missing built-in is put in at the top, and the one that is there keeps its place ahead
    // of "s".
    QTest::addRow("a removed built-in returns")
        << std::optional<QString>(QStringLiteral(R"([{"id":"__builtin_cookie_blocker__","name":"c","enabled":false},{"id":"s","name":"s"}])"))
        << QStringList{u"__builtin_video_enhancer__"_s, u"__builtin_cookie_blocker__"_s, u"s"_s} << true;
    // These records lack most of the keys toJson() writes, and that alone is no reason to store
    // them again.
    QTest::addRow("a healthy list is not written again")
        << std::optional<QString>(QStringLiteral(R"([{"id":"__builtin_video_enhancer__","name":"v"},{"id":"__builtin_cookie_blocker__","name":"c"}])"))
        << builtins.split(u',') << false;
    QStringList expressions;
    // Runs up to and including the limit, so it makes one expression more than is allowed, the
    // smallest list that is refused.
    for (qsizetype i = 0; i <= UserScriptService::kMaxPageExpressions; ++i)
        expressions.append(u"\"/x%1/\""_s.arg(i));
    QTest::addRow("a script of too many page expressions is kept out, the others stay")
        << std::optional<QString>(uR"([{"id":"__builtin_video_enhancer__","name":"v"},{"id":"__builtin_cookie_blocker__","name":"c"},)"_s
                                  + uR"({"id":"wide","name":"w","excludePatterns":[%1]},{"id":"s","name":"s"}])"_s.arg(expressions.join(u',')))
        << (builtins + u",s"_s).split(u',') << false;
}

void UserScriptStoreTest::loadRepairs()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QStringList, ids);
    QFETCH(bool, saved);
    ExtensionFixture f;
    const QString key = QString::fromLatin1(UserScriptService::kStoreKey);
    if (stored)
        f.prefs.setString(key, *stored);
    f.store->load();
    // The column fetched above hides the helper of the same name, hence the leading colons.
    QCOMPARE(::ids(f.store->scripts()), ids);
    // Compares optionals, so the row with nothing stored counts as saved once any text is there.
    QCOMPARE(f.prefs.getString(key) != stored, saved);
    if (saved)
        QCOMPARE(f.storedIds(), ids);
    f.settle();
    // One load gives one event without a script, however many repairs it made.
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events.first().kind, QStringLiteral("reloaded"));
    QVERIFY(!f.events.first().script);
}

void UserScriptStoreTest::loadKeepsUnreadableText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addRow("not JSON") << "[{\"id\":";
    QTest::addRow("empty text") << "";
    QTest::addRow("a JSON object") << "{\"id\":\"x\"}";
}

void UserScriptStoreTest::loadKeepsUnreadableText()
{
    QFETCH(QString, stored);
    ExtensionFixture f;
    const QString key = QString::fromLatin1(UserScriptService::kStoreKey);
    const QString backup = QString::fromLatin1(UserScriptService::kCorruptBackupKey);
    f.prefs.setString(key, stored);
    f.store->load();
    // The store goes on with the built-ins alone, in the same order as when nothing was stored.
    QCOMPARE(ids(f.store->scripts()), (QStringList{u"__builtin_cookie_blocker__"_s, u"__builtin_video_enhancer__"_s}));
    // The fallback list must not be saved over the unreadable text, or the user's scripts would be
    // lost for good. The text stays where it is and is also copied to the backup key, except when
    // it is empty and there is nothing to copy.
    QCOMPARE(f.prefs.getString(key), std::optional<QString>(stored));
    QCOMPARE(f.prefs.getString(backup), stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    f.settle();
    QCOMPARE(f.events.size(), 1);
}

// A list holding a script of megabytes is put into its stored form on a worker while the UI thread
// goes on. Of two saves in a row the later is stored, whichever worker ends first, and one still on
// its worker as the application quits is stored before the preferences are written out, as is any
// save after that: a reopen over the same folder finds the last change.
void UserScriptStoreTest::largeListSavesOffTheUIThread()
{
    ExtensionFixture f;
    platform::FakeLifecycle lifecycle;
    f.store->storeAtTheEndOf(lifecycle);
    const QString file = QDir(f.root).filePath(u"prefs.json"_s);
    // A store backed by a real file replaces the fixture's preferences, because the end of the
    // test opens the same file again.
    auto prefs = std::make_unique<platform::JsonFilePrefsStore>(file);
    QVERIFY(prefs->load().ok());
    platform::PrefsStore::setInstance(prefs.get());
    // Declared after prefs and so run before it is destroyed. Without it, a check that fails and
    // returns early would leave the global instance pointing at a deleted object.
    const auto back = qScopeGuard([&f] { platform::PrefsStore::setInstance(&f.prefs); });
    f.store->load();
    // Installs a comment-only script of the given length and returns its id, or an empty text on
    // failure, which the check after the two calls catches.
    const auto install = [&](const QString &name, qsizetype chars) {
        const filtering::InstallResult installed =
            testsupport::awaitTask(f.store->installContent(u"// "_s + QString(chars, u'x') + u"\n"_s, {{u"name"_s, {name}}}));
        return installed.ok() ? installed.value().id : QString();
    };
    // This one script is enough to bring the list to the size that is saved on a worker. The small
    // one needs no size of its own, since the list is saved as a whole.
    const QString big = install(u"Big"_s, UserScriptService::kSaveOnWorkerChars);
    const QString small = install(u"Small"_s, 10);
    QVERIFY(!big.isEmpty() && !small.isEmpty());
    // The stored switch of each of the two (absent: not stored).
    using Switches = QMap<QString, bool>;
    // Reads the preferences and not the service, so it shows what has really been saved and not
    // what the list in memory already says.
    const auto stored = [&] {
        Switches found;
        const QString text = platform::PrefsStore::instance().getString(QString::fromLatin1(UserScriptService::kStoreKey)).value_or(QString());
        for (const QJsonValue &item : QJsonDocument::fromJson(text.toUtf8()).array()) {
            const QString id = item.toObject().value(u"id"_s).toString();
            if (id == big || id == small)
                found.insert(id, item.toObject().value(u"enabled"_s).toBool());
        }
        return found;
    };
    QTRY_COMPARE(stored(), (Switches{{big, true}, {small, true}}));

    // The first and third saves wait on their workers until let go; the second runs through.
    struct Gate {
        std::atomic_int started{0};
        std::atomic<QThread *> thread{nullptr};
        QSemaphore held;
    };
    // Shared, because a worker may still be inside the callback when this function has moved on.
    const auto gate = std::make_shared<Gate>();
    platform::setOffThreadReadWatchForTests([gate] {
        gate->thread.store(QThread::currentThread());
        // fetch_add returns the count before the increase: 0 for the first save, which waits, 1
        // for the second, which passes, and 2 for the third, which waits again.
        if (gate->started.fetch_add(1) != 1)
            gate->held.acquire();
    });
    const auto unwatch = qScopeGuard([gate] {
        // The order matters if a check fails early: waiting workers have to be let go before
        // waitForDone(), which would otherwise block for ever. Sixteen permits are more than the
        // saves that can be waiting here.
        gate->held.release(16);
        platform::setOffThreadReadWatchForTests({});
        QThreadPool::globalInstance()->waitForDone();
    });
    f.store->setEnabled(big, false);
    QTRY_COMPARE(gate->started.load(), 1);
    QVERIFY(gate->thread.load() != QThread::currentThread());
    QCOMPARE(stored(), (Switches{{big, true}, {small, true}}));
    f.store->remove(small);
    // The second save overtakes the first, which still waits. It was made from the later list, so
    // it holds both changes: big switched off and small gone.
    QTRY_COMPARE(stored(), (Switches{{big, false}}));
    // The first ends after the second: what it made is older, and is dropped.
    gate->held.release(1);
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    // The worker being done is not enough: its result still has to reach this thread. Checking
    // without these turns could pass simply because the older text had not arrived yet.
    f.settle();
    f.settle();
    QCOMPARE(stored(), (Switches{{big, false}}));

    // The third is still on its worker as the application quits: it is stored then.
    f.store->setEnabled(big, true);
    QTRY_COMPARE(gate->started.load(), 3);
    // The gate stays closed, so the worker cannot have delivered. The value checked next must have
    // been stored by the quit itself, before quit() returns.
    lifecycle.quit();
    QCOMPARE(stored(), (Switches{{big, true}}));
    // What the teardown changes after that is stored at once.
    f.store->setEnabled(big, false);
    QCOMPARE(stored(), (Switches{{big, false}}));
    // Still three, so the last save did not go to a worker, where nobody would be left to take its
    // result.
    QCOMPARE(gate->started.load(), 3);
    // The store goes first, then the global instance moves to the fixture's preferences, and only
    // then is the file store destroyed. The third worker is let go after that, so it ends with its
    // store already gone.
    f.store.reset();
    platform::PrefsStore::setInstance(&f.prefs);
    prefs.reset();
    gate->held.release(16);
    QThreadPool::globalInstance()->waitForDone();

    prefs = std::make_unique<platform::JsonFilePrefsStore>(file);
    QVERIFY(prefs->load().ok());
    platform::PrefsStore::setInstance(prefs.get());
    f.store = std::make_unique<UserScriptService>(testsupport::quietHttp());
    f.store->load();
    QCOMPARE(stored(), (Switches{{big, false}}));
}

// A save still on its worker when "Delete all data" empties the preferences writes nothing back,
// neither when its worker ends nor as the application quits.
void UserScriptStoreTest::saveBeforeAWipeIsNotWrittenBack()
{
    ExtensionFixture f;
    platform::FakeLifecycle lifecycle;
    f.store->storeAtTheEndOf(lifecycle);
    f.store->load();
    const QString key = QString::fromLatin1(UserScriptService::kStoreKey);
    // Holds the saves on their workers until passOne() lets one go on, so that the wipe falls
    // between the start of a save and its end.
    testsupport::HeldReads held;
    const auto installBigThenWipe = [&](const QString &name) {
        const filtering::InstallResult installed = testsupport::awaitTask(
            f.store->installContent(u"// "_s + QString(UserScriptService::kSaveOnWorkerChars, u'x'), {{u"name"_s, {name}}}));
        QVERIFY(installed.ok());
        // The key is emptied before the announcement, as the save under way still carries the list
        // from before. The service learns only from announce() that this list must not be stored
        // any more.
        f.prefs.remove(key);
        platform::DataWipe::instance().announce();
    };
    installBigThenWipe(u"First"_s);
    QTRY_COMPARE(held.started(), 1);
    // Lets the worker finish after the wipe. As in the test before, the pool has to be idle and
    // the event loop has to turn before an absent key means anything.
    held.passOne();
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    f.settle();
    f.settle();
    QVERIFY(!f.prefs.contains(key));

    installBigThenWipe(u"Second"_s);
    // The count goes on from the first round, so two means that the second save is now waiting. A
    // quit normally stores such a save, and here the wipe has to outweigh that.
    QTRY_COMPARE(held.started(), 2);
    lifecycle.quit();
    QVERIFY(!f.prefs.contains(key));
}

void UserScriptStoreTest::loadRebasesAndRebuildsExtensions()
{
    ExtensionFixture f;
    const QString folder = f.extensionsDir() + QLatin1Char('/') + kId;
    // Three content script blocks, matched by position with the parts 0, 1 and 2 of the extension.
    const QJsonObject manifest = object("{'name':'E','content_scripts':[{'js':['a.js'],'css':['s.css','missing.css','../up.css']},"
                                        "{'js':['b.js']},{'js':['c.js']}]}");
    // The script is named a.js in the manifest and A.JS on disk, and c.js holds two bytes that are
    // not valid UTF-8.
    writeTree(folder, {{u"manifest.json"_s, QJsonDocument(manifest).toJson()}, {u"A.JS"_s, "a();"}, {u"s.css"_s, "p{}"}, {u"b.js"_s, "b();"}, {u"c.js"_s, "\xff\xfe"}});
    writeTree(f.root, {{u"Documents/up.css"_s, "up"}});
    // A header with nothing after it is the sign that the body is missing and has to be rebuilt
    // from the files.
    const QString emptyBody = QStringLiteral("// ==UserScript==\n// @name E\n// ==/UserScript==\n");
    UserScript first = extensionEntry(kId, 0);
    first.extensionDir = QStringLiteral("/old/container/Documents/corvane_extensions/") + kId; // moved with the documents
    first.content = emptyBody;
    // This entry has a body, so it must come through unchanged although b.js is there and could be
    // read.
    UserScript second = extensionEntry(kId, 1);
    second.content = QStringLiteral("// ==UserScript==\n// ==/UserScript==\n\nkeep();");
    UserScript third = extensionEntry(kId, 2);
    third.content = emptyBody;
    storeList(f.prefs, {first, second, third});
    f.store->load();
    const QList<UserScript> loaded = f.store->scripts();
    // Position 2, as the two built-ins stand before the stored entries. Only the part in front of
    // the extensions folder was out of date; the folder name is the same.
    QCOMPARE(loaded.at(2).extensionDir, std::optional<QString>(folder));
    // Styles first, then scripts; the missing file and the ".." path are left out; the file's own
    // letter case on disk does not matter.
    QCOMPARE(loaded.at(2).content, emptyBody.chopped(1) + QStringLiteral("\n\nGM_addStyle(\"p{}\");\n/* --- a.js --- */\na();\n\n"));
    QCOMPARE(loaded.at(3).content, second.content);
    // A body that is not UTF-8 ends that extension's repair; what was rebuilt stays.
    QCOMPARE(loaded.at(4).content, emptyBody);
    // The new folder has to be in the stored text as well, or the same repair would be due at each
    // start.
    QCOMPARE(UserScript::fromJson(QJsonDocument::fromJson(f.prefs.getString(u"corvane_userscripts_v1"_s)->toUtf8()).array().at(2).toObject())
                 ->extensionDir,
             std::optional<QString>(folder));
    // The next load finds nothing to rebase.
    f.store->load();
    QCOMPARE(f.store->repairMovedExtensionDirectories(), 0);
}

void UserScriptStoreTest::switchingActsOnTheWholeGroup()
{
    ExtensionFixture f;
    UserScript first = extensionEntry(kId, 0);
    first.incognitoMode = QStringLiteral("not_allowed");
    UserScript second = extensionEntry(kId, 1);
    second.incognitoMode = first.incognitoMode;
    storeList(f.prefs, {first, second, UserScript{.id = QStringLiteral("s"), .name = QStringLiteral("S")}});
    f.store->load();
    // Lets the event of load() arrive before the list is cleared; otherwise it would turn up later
    // and spoil the check that nothing was fired.
    f.settle();
    f.events.clear();
    const QString stored = f.prefs.getString(u"corvane_userscripts_v1"_s).value_or(QString());

    // Neither an unknown id nor a permission the manifest rules out may fire an event or touch the
    // stored text.
    f.store->setEnabled(QStringLiteral("nobody"), false);
    f.store->setAllowedInPrivate(QStringLiteral("crx_%1_1").arg(kId), true); // the manifest says not_allowed
    f.settle();
    QVERIFY(f.events.isEmpty());
    QCOMPARE(f.prefs.getString(u"corvane_userscripts_v1"_s).value_or(QString()), stored);

    f.store->setEnabled(QStringLiteral("crx_%1_1").arg(kId), false);
    f.settle();
    // One event for the group, and it names the part the caller asked for, not part 0. Both parts
    // are off, in memory and in the stored text, while the user script at position 4 keeps its
    // state.
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events.first().kind, QStringLiteral("disabled"));
    QCOMPARE(f.events.first().script->id, QStringLiteral("crx_%1_1").arg(kId));
    const QList<UserScript> after = f.store->scripts();
    QVERIFY(!after.at(2).enabled && !after.at(3).enabled && after.at(4).enabled);
    const QJsonArray saved = QJsonDocument::fromJson(f.prefs.getString(u"corvane_userscripts_v1"_s)->toUtf8()).array();
    QVERIFY(!saved.at(2).toObject().value(u"enabled"_s).toBool() && !saved.at(3).toObject().value(u"enabled"_s).toBool());

    // Forbidding is never refused; a user script may be allowed.
    f.store->setAllowedInPrivate(QStringLiteral("crx_%1_0").arg(kId), false);
    f.settle();
    QCOMPARE(f.events.last().kind, QStringLiteral("reloaded"));
    f.store->setAllowedInPrivate(QStringLiteral("s"), true);
    f.settle();
    QCOMPARE(f.events.last().kind, QStringLiteral("reloaded"));
    QVERIFY(f.store->scripts().at(4).runsInPrivate());
}

void UserScriptStoreTest::removalClearsFolderAndKeys()
{
    ExtensionFixture f;
    const QString folder = writeTree(f.extensionsDir() + QLatin1Char('/') + kId, {{u"manifest.json"_s, "{}"}, {u"p/a.html"_s, "a"}});
    UserScript first = extensionEntry(kId, 0);
    // Only part 0 knows the folder, while part 1 is the one removed below. The folder still has to
    // go, because removal takes the whole group.
    first.extensionDir = folder;
    storeList(f.prefs, {first, extensionEntry(kId, 1), UserScript{.id = QStringLiteral("s"), .name = QStringLiteral("S")}});
    f.store->load();
    const QStringList owned{QStringLiteral("corvane_ext_%1_local_a").arg(kId), QStringLiteral("corvane_ext_%1_sync_b").arg(kId),
                            QStringLiteral("corvane_ext_onInstalled_fired_%1").arg(kId)};
    for (const QString &key : owned)
        f.prefs.setString(key, u"v"_s);
    // Belongs to the same extension but has to outlast it. The key after it belongs to another id
    // and shows that the clearing is bound to this one.
    const QString uninstall = QStringLiteral("corvane_ext_uninstall_url_%1").arg(kId);
    const QString other = QStringLiteral("corvane_ext_%1_local_x").arg(QString(kId).replace(u'a', u'b'));
    f.prefs.setString(uninstall, u"https://bye.test/"_s);
    f.prefs.setString(other, u"v"_s);
    f.settle();
    f.events.clear();

    f.store->remove(QStringLiteral("crx_%1_1").arg(kId));
    QCOMPARE(ids(f.store->scripts()).mid(2), QStringList{u"s"_s});
    QCOMPARE(f.storedIds().mid(2), QStringList{u"s"_s});
    // The folder is gone from its path as soon as remove() returns. That nothing is left beside
    // it, hidden entries included, is only waited for further down, so the deletion itself may end
    // later.
    QVERIFY(!QFileInfo::exists(folder));
    for (const QString &key : owned)
        QVERIFY2(!f.prefs.contains(key), qPrintable(key));
    QVERIFY(f.prefs.contains(uninstall));
    QVERIFY(f.prefs.contains(other));
    f.settle();
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events.first().kind, QStringLiteral("removed"));
    QTRY_COMPARE(QDir(f.extensionsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // An id only the cloud holds changes nothing here and fires nothing.
    f.store->remove(QStringLiteral("crx_cloudonly_0"));
    f.settle();
    QCOMPARE(f.events.size(), 1);
}

void UserScriptStoreTest::removalNeverDeletesAFolderElsewhere()
{
    // Three stored folders that must survive removal: one outside the extensions folder, one a
    // level too deep inside it, and one whose text begins with the extensions folder but leads out
    // again by "..".
    ExtensionFixture f;
    // A stored (or synced) entry that names a folder outside the extensions folder.
    const QString elsewhere = writeTree(f.root + QStringLiteral("/home-of-the-user"), {{u"precious.txt"_s, "keep"}});
    const QString nested = writeTree(f.extensionsDir() + QStringLiteral("/sub/") + kId, {{u"manifest.json"_s, "{}"}});
    UserScript a = extensionEntry(kId, 0);
    a.extensionDir = elsewhere;
    // Other letters make other ids, so the three entries are groups of their own and each folder
    // gets its own removal.
    UserScript b = extensionEntry(QString(kId).replace(u'a', u'c'), 0);
    b.extensionDir = nested;
    UserScript c = extensionEntry(QString(kId).replace(u'a', u'd'), 0);
    c.extensionDir = f.extensionsDir() + QStringLiteral("/../home-of-the-user");
    storeList(f.prefs, {a, b, c});
    f.store->load();
    for (const UserScript &entry : f.store->scripts())
        f.store->remove(entry.id);
    // Waits until the pool is idle, so that a deletion handed to a worker would have happened
    // before the files are looked for.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/precious.txt")));
    QVERIFY(QFileInfo::exists(nested + QStringLiteral("/manifest.json")));
}

// Supplies main() with a QCoreApplication, which gives the tests an event loop without a display.
// The moc file is included after it because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(UserScriptStoreTest)
#include "userscriptstoretest.moc"
