/*
 * Tests the extensions page state against a real extension store: its totals, filters, search,
 * card contents, pull to refresh and the review that comes before an install. Most tests write
 * entries as JSON into the fixture's preferences, build a page over the fixture's store, reload it
 * and compare what the page reports. The install tests go through a helper that writes a file,
 * lets a fake picker hand it over, waits for the review signal and then answers by the review's
 * number. The locale source and the browser preferences are singletons shared by the whole
 * process, so tests that change them put a value back afterwards.
 */
#include "extensionfixture.h"

#include "accounts/browsersyncservice.h"
#include "chrome/extensionspagestate.h"
#include "filtering/userscript.h"
#include "filtering/userscriptservice.h"
#include "i18n/applocale.h"
#include "platform/filepicker.h"
#include "settings/browserprefs.h"

#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using chrome::ExtensionsPageState;
using filtering::UserScript;
using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the entries, so comparisons against its result check the order of the list as
// well as its contents.
QStringList namesOf(const QList<UserScript> &entries)
{
    QStringList out;
    for (const UserScript &e : entries)
        out.append(e.name);
    return out;
}

// Builds an entry with just the fields the tests vary; the others keep their defaults. The texts
// are read as Latin-1, so arguments should stay plain ASCII: a UTF-8 umlaut would turn into two
// wrong characters.
UserScript entry(const char *id, const char *name, const char *type, bool enabled, const char *author = "",
                 const char *description = "")
{
    UserScript e{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name)};
    e.sourceType = QString::fromLatin1(type);
    e.enabled = enabled;
    e.author = QString::fromLatin1(author);
    e.description = QString::fromLatin1(description);
    return e;
}

// The page over a fixture's store, whose picker answers with a file the test writes into the
// fixture's folder, and the reviews the page asks for.
struct PickedFilePage {
    // The spy is attached before the reload, so a review requested at any time after construction
    // is counted.
    PickedFilePage(accounts::BrowserSyncService &sync, const QString &name)
        : path(f.root + u'/' + name)
        , page(*f.store, sync, picker)
        , reviews(&page, &ExtensionsPageState::reviewRequested)
    {
        page.reload();
    }

    // Writes the file and asks the page to install it; true once the page asks for its review.
    [[nodiscard]] bool install(const QByteArray &bytes)
    {
        // Truncating matters because a test may install several times through the same path: a
        // shorter second file would otherwise keep the tail of the first. A short write, or -1 for
        // a failed one, differs from the size and returns false before the page is asked for
        // anything.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
        // Closing flushes the buffered bytes; the page reads the file by its path, so it must be
        // complete on disk before installFromFile() runs.
        file.close();
        picker.answer = path;
        // The count is taken before the request and must grow, so a review left over from an
        // earlier install cannot pass for the new one. The wait runs the event loop, which lets
        // the review arrive later than the call, and gives false if none comes before the time
        // limit.
        const qsizetype before = reviews.size();
        page.installFromFile();
        return QTest::qWaitFor([&] { return reviews.size() > before; });
    }

    // The last review: its title and the lines it lists.
    QString reviewedName() const { return reviews.last().at(1).toString(); }
    // Like the title and the answer, this reads the last recorded signal, so at least one review
    // must have arrived: last() on an empty spy is invalid. The signal's arguments are the
    // review's number at 0, the title at 1 and the lines at 2.
    QStringList reviewedLines() const { return reviews.last().at(2).toStringList(); }

    // Answers the last review and waits for the page to settle.
    [[nodiscard]] bool answer(bool install)
    {
        // The number sent with the review goes back with the answer, which ties the answer to that
        // one request. The result is true as soon as the page stops being busy, whether the
        // install was accepted or refused; it says nothing about whether an entry was added.
        page.answerReview(reviews.last().at(0).toInt(), install);
        return QTest::qWaitFor([&] { return !page.busy(); });
    }

    // The order of these members is a rule: they are constructed from top to bottom and destroyed
    // in reverse. The path needs the fixture's root, the page needs the fixture's store and the
    // picker, and the spy needs the page, so moving one above what it uses would read an object
    // that does not exist yet.
    filteringtest::ExtensionFixture f;
    platform::FakeFilePicker picker;
    const QString path;
    ExtensionsPageState page;
    QSignalSpy reviews;
};

} // namespace

// The extensions page over a real store in a scratch folder.
class ExtensionsPageStateTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot first and then the others in the order they are declared here. A
    // slot ending in _data is not a test of its own: it supplies the rows for the slot of the same
    // name, which runs once for each row.
    void initTestCase();
    void countsChipsAndSearch();
    void pullToRefreshReadsTheStoreAgain();
    void cardHelpers_data();
    void cardHelpers();
    void cardChipLimits();
    void builtinNamesAndDescriptionsFollowTheLanguage_data();
    void builtinNamesAndDescriptionsFollowTheLanguage();
    void resultsLeaveOnlyForTheirOwnKinds();
    void packagesInstallOnlyAfterTheReview();
    void packageReviewNamesTheExtension_data();
    void packageReviewNamesTheExtension();
    void userScriptsAreReviewedToo();
    void reviewShowsTheFirstLinesOfAHugeBlock();
    void cardsFollowTheStoredPinsAndDeveloperSwitch();

private:
    // The cloud sync the page pulls the user's extensions through (nobody is signed in).
    accounts::BrowserSyncService m_sync{nullptr};
    // The picker of the pages that pick no file: it cancels.
    platform::FakeFilePicker m_picker;
};

void ExtensionsPageStateTest::initTestCase()
{
    // Sends the standard paths to a separate test location, so that files and settings of the user
    // running the tests are not touched.
    QStandardPaths::setTestModeEnabled(true);
}

void ExtensionsPageStateTest::countsChipsAndSearch()
{
    // The four entries differ in kind, in being enabled and in where the word "tools" stands: in
    // Alpha's author, and in Gamma's name and description. Each check below can therefore tell
    // apart the rule it is about.
    filteringtest::ExtensionFixture f;
    QJsonArray stored;
    for (const UserScript &e : {entry("a", "Alpha", "crx", true, "DevTools"), entry("b", "Beta", "xpi", false),
                                entry("c", "Gamma tools", "userscript", true, "x", "Tools for you"),
                                entry("d", "Delta", "userscript", false)})
        stored.append(e.toJsonObject());
    // The store's format is a JSON array of entries kept as one string under this key. Writing it
    // directly puts entries in place without going through an install; the page shows them after
    // reload().
    f.prefs.setString(QString::fromLatin1(filtering::UserScriptService::kStoreKey),
                      QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    ExtensionsPageState page(*f.store, m_sync, m_picker);
    page.reload();
    // The two built-in entries join the four stored ones.
    QCOMPARE(page.totalCount(), 6);
    // Alpha, Gamma tools and the two built-in entries are enabled, which makes 4; Beta and Delta
    // are off. The built-ins count in the total and here, but neither as add-ons nor as scripts,
    // so 2 + 2 + 2 gives the 6 above.
    QCOMPARE(page.enabledCount(), 4);
    QCOMPARE(page.addonCount(), 2);
    QCOMPARE(page.scriptCount(), 2);

    QSignalSpy changed(&page, &ExtensionsPageState::listChanged);
    // The "crx" filter stands for packaged add-ons in general: Beta is an xpi and is still listed.
    // Changing the filter announces the list exactly once.
    page.setFilterId(QStringLiteral("crx"));
    QCOMPARE(namesOf(page.visibleScripts()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    QCOMPARE(changed.size(), 1);
    page.setFilterId(QStringLiteral("builtin"));
    QCOMPARE(page.visibleScripts().size(), 2);
    page.setFilterId(QStringLiteral("enabled"));
    QCOMPARE(page.visibleScripts().size(), 4);
    QVERIFY(!namesOf(page.visibleScripts()).contains(QStringLiteral("Beta")));
    page.setFilterId(QStringLiteral("all"));
    // Search ignores case and looks beyond the name: Alpha is found only through its author,
    // "DevTools".
    page.setQuery(QStringLiteral("TOOLS"));
    QCOMPARE(namesOf(page.visibleScripts()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma tools")}));
    page.setQuery(QStringLiteral("TOOLS ")); // not trimmed: only "Tools for you" has the space after it
    QCOMPARE(namesOf(page.visibleScripts()), QStringList{QStringLiteral("Gamma tools")});
    // Filter and query apply together. Alpha passes the filter, but "DevTools" has no space after
    // the word, so the query still set from above removes it and nothing is left.
    page.setFilterId(QStringLiteral("crx"));
    QVERIFY(page.visibleScripts().isEmpty());
    QCOMPARE(page.totalCount(), 6); // the totals stay
    // Expands a card and leaves the filter and query set, so that the second page below would show
    // it if any of this state outlived the first page's own object.
    page.toggleExpanded(QStringLiteral("a"));

    // A page opened again starts from all, no query, every card collapsed.
    ExtensionsPageState again(*f.store, m_sync, m_picker);
    QCOMPARE(again.filterId(), QStringLiteral("all"));
    QVERIFY(again.query().isEmpty());
    QCOMPARE(again.visibleScripts().size(), 6);
    for (const QVariant &card : again.cards())
        QVERIFY(!card.toMap().value(QStringLiteral("expanded")).toBool());
}

// A pull down the list: the extensions are pulled (nothing to pull while nobody is signed in), the
// store is read again, and the indicator goes once the pull has finished.
void ExtensionsPageStateTest::pullToRefreshReadsTheStoreAgain()
{
    filteringtest::ExtensionFixture f;
    ExtensionsPageState page(*f.store, m_sync, m_picker);
    page.reload();
    const int before = page.totalCount();
    // Changes the stored string behind the store's back, which is what makes the re-read visible:
    // the page goes on showing the old total until it is asked to refresh.
    f.prefs.setString(QString::fromLatin1(filtering::UserScriptService::kStoreKey),
                      QString::fromUtf8(QJsonDocument(QJsonArray{entry("n", "New one", "userscript", true).toJsonObject()})
                                            .toJson(QJsonDocument::Compact)));
    QCOMPARE(page.totalCount(), before); // not read yet
    QSignalSpy refreshing(&page, &ExtensionsPageState::refreshingChanged);
    page.pullToRefresh();
    // Two changes are expected, the indicator coming on and going off again. Waiting for the
    // second one means the pull has ended before the total is compared.
    QTRY_COMPARE(refreshing.size(), 2);
    QVERIFY(!page.refreshing());
    QCOMPARE(page.totalCount(), before + 1);
}

// The rows sit on both sides of each limit, since an off-by-one shows only there. Results are
// computed while the rows are built, so the test itself just compares two strings.
void ExtensionsPageStateTest::cardHelpers_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    QTest::addRow("1023 B") << ExtensionsPageState::formatBytes(1023) << "1023 B";
    QTest::addRow("1024") << ExtensionsPageState::formatBytes(1024) << "1.0 KB";
    // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023.999 rounds to "1024.0". One byte more gives megabytes,
    // with two decimals.
    QTest::addRow("1048575") << ExtensionsPageState::formatBytes(1048575) << "1024.0 KB";
    QTest::addRow("1048576") << ExtensionsPageState::formatBytes(1048576) << "1.00 MB";
    // The names give the full length with the leading slash: 1 + 27 characters here and 1 + 28
    // below. A path of 28 is shown whole, while one of 29 is cut to its first 25 characters and an
    // ellipsis.
    const QString path28 = QStringLiteral("/") + QString(27, QLatin1Char('p'));
    const QString path29 = QStringLiteral("/") + QString(28, QLatin1Char('p'));
    // The scheme, port, query and fragment are all given here and all absent from the expected
    // text; only host and path remain.
    QTest::addRow("path of 28 whole") << ExtensionsPageState::shortenUrl(QStringLiteral("https://h.test:8080") + path28 + QStringLiteral("?q#f"))
                                      << QStringLiteral("h.test") + path28;
    QTest::addRow("path of 29 cut") << ExtensionsPageState::shortenUrl(QStringLiteral("https://h.test") + path29)
                                    << QStringLiteral("h.test") + path29.left(25) + QChar(0x2026);
    QTest::addRow("pattern 40 whole") << ExtensionsPageState::shortenPattern(QString(40, QLatin1Char('x'))) << QString(40, QLatin1Char('x'));
    // The cut goes further than the limit: 40 characters stay whole, but 41 become 37 and an
    // ellipsis, 38 in all.
    QTest::addRow("pattern 41 cut") << ExtensionsPageState::shortenPattern(QString(41, QLatin1Char('x')))
                                    << QString(37, QLatin1Char('x')) + QChar(0x2026);
}

void ExtensionsPageStateTest::cardHelpers()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

// The expected texts are compared word for word with the cards, so a changed translation has to be
// changed here as well.
void ExtensionsPageStateTest::builtinNamesAndDescriptionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cookies");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("cookiesName");
    QTest::addColumn<QString>("speedName");
    QTest::addRow("German") << u"de"_s << u"Entfernt Cookie-Banner, DSGVO-Dialoge, Newsletter-Pop-ups und Anfragen für Push-Benachrichtigungen."_s
                            << u"[ / ] verringert/erhöht die Videogeschwindigkeit. \\ setzt sie zurück. Funktioniert auf YouTube, Netflix und allen Websites."_s
                            << u"Cookie- & Pop-up-Blocker"_s << u"Videogeschwindigkeit & Steuerung"_s;
    QTest::addRow("Arabic") << u"ar"_s
                            << u"يزيل لافتات الموافقة على ملفات تعريف الارتباط ونوافذ اللائحة العامة لحماية البيانات والنوافذ المنبثقة للنشرات الإخبارية وطلبات الإشعارات الفورية."_s
                            << u"[ / ] لإبطاء الفيديو أو تسريعه. \\ لإعادة الضبط. يعمل على YouTube وNetflix وجميع المواقع."_s
                            << u"حاجب ملفات تعريف الارتباط والنوافذ المنبثقة"_s << u"سرعة الفيديو وعناصر التحكم"_s;
    QTest::addRow("English") << u"en"_s << u"Removes cookie consent banners, GDPR dialogs, newsletter popups and push notification prompts."_s
                             << u"[ / ] to decrease/increase video speed. \\ to reset. Works on YouTube, Netflix and all sites."_s
                             << u"Cookie & Popup Blocker"_s << u"Video Speed & Controls"_s;
}

// The built-in extensions were stored with the names and words of the language of their first start; their
// cards read in the language of the moment.
void ExtensionsPageStateTest::builtinNamesAndDescriptionsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cookies);
    QFETCH(QString, speed);
    QFETCH(QString, cookiesName);
    QFETCH(QString, speedName);
    // The locale source is shared by the whole process and a failed check returns from the
    // function at once. The scope guard puts the earlier locale back on either way out, so later
    // tests do not run in this row's language.
    auto &source = i18n::AppLocaleSource::instance();
    const i18n::AppLocale before = source.locale();
    const auto restore = qScopeGuard([&] { source.setLocale(before); });
    // The entries must be created in a language other than the one under test, or their stored
    // words would already match and prove nothing. English rows therefore start from French and
    // the others from English; the inequality checks below confirm the difference.
    source.setLocaleTag(language == u"en" ? u"fr"_s : u"en"_s);
    const UserScript cookieBlocker = filtering::UserScriptService::cookieBlocker();
    const UserScript videoSpeed = filtering::UserScriptService::videoSpeed();
    QVERIFY(cookieBlocker.description != cookies);
    source.setLocaleTag(language);
    QCOMPARE(ExtensionsPageState::cardOf(cookieBlocker, false, false, {}).value(u"description"_s).toString(), cookies);
    QCOMPARE(ExtensionsPageState::cardOf(videoSpeed, false, false, {}).value(u"description"_s).toString(), speed);
    QVERIFY(cookieBlocker.name != cookiesName);
    QCOMPARE(ExtensionsPageState::cardOf(cookieBlocker, false, false, {}).value(u"name"_s).toString(), cookiesName);
    QCOMPARE(ExtensionsPageState::cardOf(videoSpeed, false, false, {}).value(u"name"_s).toString(), speedName);
    // A user script of that id keeps its own words.
    UserScript own = cookieBlocker;
    own.sourceType = u"userscript"_s;
    own.description = u"Mine"_s;
    own.name = u"My blocker"_s;
    QCOMPARE(ExtensionsPageState::cardOf(own, false, false, {}).value(u"description"_s).toString(), u"Mine"_s);
    QCOMPARE(ExtensionsPageState::cardOf(own, false, false, {}).value(u"name"_s).toString(), u"My blocker"_s);
}

void ExtensionsPageStateTest::cardChipLimits()
{
    const auto patterns = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out.append(QStringLiteral("https://s%1.test/*").arg(i));
        return out;
    };
    // Each list is longer than its card shows, so the checks below find every one of them
    // shortened.
    UserScript e = entry("e", "E", "crx", true);
    e.matchPatterns = patterns(9);
    e.excludePatterns = patterns(6);
    e.hostPermissions = patterns(7);
    e.declaredPermissions = patterns(12);
    e.grants = {QStringLiteral("GM_xmlhttpRequest"), QStringLiteral("unsafeWindow"), QStringLiteral("GM_get_value")};
    QVariantMap card = ExtensionsPageState::cardOf(e, true, false, {});
    QStringList runsOn = card.value(QStringLiteral("runsOn")).toStringList();
    QCOMPARE(runsOn.size(), 9);
    // Nine patterns give eight lines and a ninth item standing for the one left over, hence the 1
    // in it. With exactly eight, further down, there is no such item.
    QVERIFY(runsOn.last().contains(QLatin1Char('1')));
    QCOMPARE(card.value(QStringLiteral("excludes")).toStringList().size(), 4);
    QCOMPARE(card.value(QStringLiteral("hostPermissions")).toStringList().size(), 6);
    const QStringList declared = card.value(QStringLiteral("declaredPermissions")).toStringList();
    QCOMPARE(declared.size(), 11);
    QCOMPARE(declared.last(), QStringLiteral("+3"));
    // A grant loses its "GM_" prefix and its remaining underscores become spaces: "GM_get_value"
    // reads "get value". A grant without the prefix, such as unsafeWindow, is left as it is.
    QCOMPARE(card.value(QStringLiteral("grants")).toStringList(),
             (QStringList{QStringLiteral("xmlhttpRequest"), QStringLiteral("unsafeWindow"), QStringLiteral("get value")}));
    // The third argument brings out the developer line. The two calls swap the second and third
    // arguments, which shows that the second alone does not produce it.
    QVERIFY(!card.value(QStringLiteral("devLine")).toBool());
    QVERIFY(ExtensionsPageState::cardOf(e, false, true, {}).value(QStringLiteral("devLine")).toBool());

    e.matchPatterns = patterns(8);
    QCOMPARE(ExtensionsPageState::cardOf(e, true, false, {}).value(QStringLiteral("runsOn")).toStringList().size(), 8);
    // One "<all_urls>" reads as one site; "*://*/*" and no patterns as all pages.
    e.matchPatterns = {QStringLiteral("<all_urls>")};
    e.hostPermissions = {QStringLiteral("<all_urls>")};
    e.declaredPermissions = {};
    card = ExtensionsPageState::cardOf(e, false, false, {});
    const QStringList chips = card.value(QStringLiteral("chips")).toStringList();
    e.matchPatterns = {QStringLiteral("*://*/*")};
    const QStringList allPages = ExtensionsPageState::cardOf(e, false, false, {}).value(QStringLiteral("chips")).toStringList();
    QVERIFY(chips.first() != allPages.first());
    e.matchPatterns = {};
    QCOMPARE(ExtensionsPageState::cardOf(e, false, false, {}).value(QStringLiteral("chips")).toStringList().first(), allPages.first());
    // This card was built before the patterns were changed above and is a separate map, so it
    // still describes the entry with "<all_urls>": one host permission, one item.
    QCOMPARE(card.value(QStringLiteral("hostPermissions")).toStringList().size(), 1);
    // Builtins can be switched off, never removed.
    const QVariantMap builtin = ExtensionsPageState::cardOf(entry("z", "Z", "builtin", true), false, false, {});
    QVERIFY(!builtin.value(QStringLiteral("removable")).toBool());
    QVERIFY(!builtin.value(QStringLiteral("canPrivate")).toBool());
}

void ExtensionsPageStateTest::resultsLeaveOnlyForTheirOwnKinds()
{
    filteringtest::ExtensionFixture f;
    UserScript web = entry("w", "Web", "userscript", true);
    // The two addresses differ in scheme: the source is an https address, while the homepage is a
    // javascript: one that must not come out as a result.
    web.sourceUrl = QStringLiteral("https://scripts.test/a.user.js");
    web.homepageUrl = QStringLiteral("javascript:alert(1)");
    QJsonArray stored{web.toJsonObject()};
    f.prefs.setString(QString::fromLatin1(filtering::UserScriptService::kStoreKey),
                      QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    ExtensionsPageState page(*f.store, m_sync, m_picker);
    page.reload();
    QCOMPARE(page.resultFor(QStringLiteral("w"), QStringLiteral("source")), *web.sourceUrl);
    // An empty string is the answer for whatever cannot be opened: a homepage with the wrong
    // scheme, a popup the script does not have and an id that is not in the store.
    QVERIFY(page.resultFor(QStringLiteral("w"), QStringLiteral("homepage")).isEmpty());
    QVERIFY(page.resultFor(QStringLiteral("w"), QStringLiteral("popup")).isEmpty());
    QVERIFY(page.resultFor(QStringLiteral("nope"), QStringLiteral("source")).isEmpty());
    const QVariantMap card = ExtensionsPageState::cardOf(web, true, false, {});
    // The card agrees with resultFor(): it offers no homepage, although the entry holds a value
    // for one. The source is shown without its scheme.
    QVERIFY(!card.value(QStringLiteral("hasHomepage")).toBool());
    QCOMPARE(card.value(QStringLiteral("source")).toString(), QStringLiteral("scripts.test/a.user.js"));
}

void ExtensionsPageStateTest::packagesInstallOnlyAfterTheReview()
{
    const QByteArray zip = filteringtest::packageOf(
        QJsonObject{{QStringLiteral("manifest_version"), 3}, {QStringLiteral("name"), QStringLiteral("Packed")}, {QStringLiteral("version"), QStringLiteral("2.0")}, {QStringLiteral("host_permissions"), QJsonArray{QStringLiteral("https://a.test/*")}}, {QStringLiteral("content_scripts"), QJsonArray{QJsonObject{{QStringLiteral("matches"), QJsonArray{QStringLiteral("https://a.test/*")}}, {QStringLiteral("js"), QJsonArray{QStringLiteral("a.js")}}}}}},
        {{QStringLiteral("a.js"), QByteArray("1;")}});
    // The same signed bytes are used for both installs below, so the two runs differ only in the
    // answer given.
    const QByteArray crx = filteringtest::crx3Of(zip, filteringtest::makeSigningKey());
    PickedFilePage picked(m_sync, QStringLiteral("Tool.crx"));
    ExtensionsPageState &page = picked.page;
    const int before = page.totalCount();
    QSignalSpy messages(&page, &ExtensionsPageState::messageRequested);
    QVERIFY(picked.install(crx));
    QCOMPARE(picked.reviews.size(), 1);
    QCOMPARE(picked.reviewedName(), QStringLiteral("Packed")); // the manifest's name, not the file's
    QVERIFY(picked.reviewedLines().contains(QStringLiteral("Read and change data on specific websites: a.test")));
    // The page stays busy for as long as the review is unanswered.
    QVERIFY(page.busy());
    QVERIFY(picked.answer(false));
    picked.f.settle();
    // A refusal leaves no trace: the total is unchanged and no message is shown.
    QCOMPARE(page.totalCount(), before);
    QVERIFY(messages.isEmpty());

    QVERIFY(picked.install(crx));
    QCOMPARE(picked.reviews.size(), 2);
    // Answered directly instead of through answer(), because what is awaited here is the added
    // entry and then the single message naming it, not merely the end of the busy state.
    page.answerReview(picked.reviews.last().at(0).toInt(), true);
    QTRY_COMPARE(page.totalCount(), before + 1);
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages.first().first().toString().contains(QStringLiteral("Packed")));
    QVERIFY(!page.busy());
}

// The rows cover where the title comes from: the manifest's name, a "__MSG_..." name looked up in
// the package's messages, and the file name without its ending when the name is absent or only
// blanks. "Blank.xpi" with the name "  " is thus reviewed as "Blank".
void ExtensionsPageStateTest::packageReviewNamesTheExtension_data()
{
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::addRow("its own") << QJsonValue(QStringLiteral("Packed Tool")) << QStringLiteral("pkg-1234.crx") << QStringLiteral("Packed Tool");
    QTest::addRow("localised") << QJsonValue(QStringLiteral("__MSG_appName__")) << QStringLiteral("pkg-1234.zip") << QStringLiteral("Localised Tool");
    QTest::addRow("none") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("Tool.crx") << QStringLiteral("Tool");
    QTest::addRow("empty") << QJsonValue(QStringLiteral("  ")) << QStringLiteral("Blank.xpi") << QStringLiteral("Blank");
}

void ExtensionsPageStateTest::packageReviewNamesTheExtension()
{
    QFETCH(QJsonValue, name);
    QFETCH(QString, file);
    QFETCH(QString, shown);
    QJsonObject manifest{{QStringLiteral("manifest_version"), 3}, {QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("default_locale"), QStringLiteral("en")}};
    // An undefined value stands for the row in which the manifest has no name key at all, as
    // opposed to the row whose name is blank.
    if (!name.isUndefined())
        manifest.insert(QStringLiteral("name"), name);
    // Packed for every row, though only the "localised" one refers to appName. The manifest's
    // default_locale, "en", matches the folder the messages are put in.
    const QByteArray messages = R"({"appName": {"message": "Localised Tool"}})";
    const QByteArray zip = filteringtest::packageOf(manifest, {{QStringLiteral("_locales/en/messages.json"), messages}});
    PickedFilePage picked(m_sync, file);
    // The file's ending decides the container: a .crx gets the signed wrapping around the zip,
    // while .zip and .xpi hand over the zip as it is.
    QVERIFY(picked.install(file.endsWith(QLatin1String(".crx")) ? filteringtest::crx3Of(zip, filteringtest::makeSigningKey()) : zip));
    QCOMPARE(picked.reviewedName(), shown);
    QVERIFY(picked.answer(false));
}

void ExtensionsPageStateTest::userScriptsAreReviewedToo()
{
    const QByteArray hello = "// ==UserScript==\n// @name Hello\n// @match https://h.test/*\n// @grant GM_setValue\n// ==/UserScript==\n1;\n";
    PickedFilePage picked(m_sync, QStringLiteral("hello.user.js"));
    ExtensionsPageState &page = picked.page;
    const int before = page.totalCount();
    QVERIFY(picked.install(hello));
    QCOMPARE(picked.reviewedName(), QStringLiteral("Hello"));
    // The lines are the script's match patterns followed by its grants, written as they stand in
    // the block; the "GM_" prefix that cards drop is kept here.
    QCOMPARE(picked.reviewedLines(), (QStringList{QStringLiteral("https://h.test/*"), QStringLiteral("GM_setValue")}));
    QCOMPARE(page.totalCount(), before); // nothing before the answer
    QVERIFY(picked.answer(false));
    QCOMPARE(page.totalCount(), before);
    QVERIFY(picked.install(hello));
    page.answerReview(picked.reviews.last().at(0).toInt(), true);
    QTRY_COMPARE(page.totalCount(), before + 1);

    // A block without a name is reviewed under the catalog's word for a script, in the user's language.
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    // The next test expects the English "+99992 more", so the language must go back even if a
    // check below fails and returns early. The guard sets English outright instead of remembering
    // the earlier locale.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    QVERIFY(picked.install("// ==UserScript==\n// @match https://h.test/*\n// ==/UserScript==\n1;\n"));
    // The third review of this page: the two installs of the named script above asked for one
    // each.
    QCOMPARE(picked.reviews.size(), 3);
    QCOMPARE(picked.reviewedName(), QStringLiteral("Benutzerskript"));
    QVERIFY(picked.answer(false));
}

// A block of a hundred thousand pages and a score of grants is reviewed as its card lists them:
// the first pages, how many more, then the first grants and how many more. The screen makes an
// item a line, so the review never hands it the block's every line.
void ExtensionsPageStateTest::reviewShowsTheFirstLinesOfAHugeBlock()
{
    QByteArray block = "// ==UserScript==\n// @name Huge\n";
    QStringList pages;
    QStringList grants;
    for (int i = 0; i < 100'000; ++i)
        pages.append(QStringLiteral("https://p%1.test/*").arg(i));
    for (int i = 0; i < 20; ++i)
        grants.append(QStringLiteral("GM_api%1").arg(i));
    for (const QString &page : std::as_const(pages))
        block += "// @match " + page.toUtf8() + '\n';
    for (const QString &grant : std::as_const(grants))
        block += "// @grant " + grant.toUtf8() + '\n';
    PickedFilePage picked(m_sync, QStringLiteral("huge.user.js"));
    const int before = picked.page.totalCount();
    QVERIFY(picked.install(block + "// ==/UserScript==\n1;\n"));
    // Eight of each kind are listed and the rest counted: 100000 - 8 = 99992 pages and 20 - 8 = 12
    // grants. That is 18 lines in all, with the pages before the grants.
    const QStringList shown = pages.mid(0, 8) + QStringList{QStringLiteral("+99992 more")} + grants.mid(0, 8)
                              + QStringList{QStringLiteral("+12 more")};
    QCOMPARE(picked.reviewedLines(), shown);
    QVERIFY(picked.answer(false));
    QCOMPARE(picked.page.totalCount(), before);
}

// Runs the slots under a QCoreApplication, so the code tested here has to work without a GUI
// application or a window.
QTEST_GUILESS_MAIN(ExtensionsPageStateTest)
// The cards read the stored pins (pinnedExtensionIds) and the developer switch
// (developerExtensionsEnabled), and the list follows either while the page is open.
void ExtensionsPageStateTest::cardsFollowTheStoredPinsAndDeveloperSwitch()
{
    filteringtest::ExtensionFixture f;
    QJsonArray stored;
    stored.append(entry("a", "Alpha", "crx", true).toJsonObject());
    f.prefs.setString(QString::fromLatin1(filtering::UserScriptService::kStoreKey),
                      QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    // These preferences are one object for the whole process, so both values are set to a known
    // start before the page is built and cleared again at the end.
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.setPinnedExtensionIds({});
    prefs.setDeveloperExtensionsEnabled(false);
    ExtensionsPageState page(*f.store, m_sync, m_picker);
    page.reload();
    // Fetches the cards anew on each call, so every check sees the present state. If the entry is
    // missing the map is empty and "pinned" reads as false, which is why pinKey is compared first:
    // that check fails on an empty map.
    auto alpha = [&page] {
        for (const QVariant &card : page.cards())
            if (card.toMap().value(QStringLiteral("id")) == QStringLiteral("a"))
                return card.toMap();
        return QVariantMap();
    };
    QCOMPARE(alpha().value(QStringLiteral("pinKey")).toString(), QStringLiteral("a"));
    QVERIFY(!alpha().value(QStringLiteral("pinned")).toBool());
    QVERIFY(!alpha().value(QStringLiteral("devLine")).toBool());
    QVERIFY(!page.developerMode());

    QSignalSpy changed(&page, &ExtensionsPageState::listChanged);
    prefs.setPinnedExtensionIds({QStringLiteral("a")});
    QCOMPARE(prefs.pinnedExtensionIds(), QStringList{QStringLiteral("a")});
    // Compared without waiting: the page has to announce the change during the setter call itself.
    // The second setter below brings the count to 2, one announcement for each change.
    QCOMPARE(changed.size(), 1);
    QVERIFY(alpha().value(QStringLiteral("pinned")).toBool());
    prefs.setDeveloperExtensionsEnabled(true);
    QVERIFY(prefs.developerExtensionsEnabled());
    QCOMPARE(changed.size(), 2);
    QVERIFY(page.developerMode());
    QVERIFY(alpha().value(QStringLiteral("devLine")).toBool());
    prefs.setPinnedExtensionIds({});
    prefs.setDeveloperExtensionsEnabled(false);
}

#include "extensionspagestatetest.moc"
