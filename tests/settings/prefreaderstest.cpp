#include "audio/install.h"
#include "audio/musiclookups.h"
#include "downloadsui/exitcleanup.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "filtering/adfilterservice.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/install.h"
#include "webview/privacyscripts.h"
#include "webview/webprofiles.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QQuickWebEngineProfile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace corvane;
using settings::BrowserPrefs;

// Who reads each key of the preferences record outside the settings, and which test shows what the
// key does there (for the keys of readersShowTheirEffect, this one, where the reader's output is
// looked at with the key off and on). A key the record keeps only for backup and the settings screens has no readers.
// The readers are found in the program's own sources, so taking a reader away fails its row.
class PrefReadersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyHasARow();
    void readersAndEffects_data();
    void readersAndEffects();
    void readersShowTheirEffect_data();
    void readersShowTheirEffect();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<webview::WebProfiles> m_profiles;
};

namespace {

struct Effect;
const QHash<QString, Effect> &effects();

struct Row {
    const char *key;
    // "folder" (the key's getter is called there) or "folder:symbol" (a reader of another name), under src/.
    QList<const char *> readers;
    // "tests/<folder>/<file>.cpp" or with ":<test function>"; empty for a key without readers.
    const char *effect;
    // Without readers: why a key that should be read has none in this program. With readers: why
    // no test shows its effect yet. Empty otherwise.
    const char *note = "";
};

const QList<Row> &rows()
{
    static const QList<Row> table{
        {"searchEngineId", {"navigation", "chrome"}, "tests/chrome/browserpagechromestatetest.cpp:submissionTarget"},
        {"aiEnabled", {"navigation", "chrome"}, "tests/chrome/browserpagechromestatetest.cpp:aiSearchTakesEveryText"},
        {"aiProviderId", {"assistant", "chrome:aiProvider"}, "tests/chrome/browserpagechromestatetest.cpp:aiSearchTakesEveryText"},
        {"adBlockEnabled", {"navigation", "filtering", "chrome", "assistant"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"backgroundAudioEnabled", {"webview"}, "tests/webview/videositeprefstest.cpp:backgroundPlayFollowsTheSwitch"},
        {"pipAllSites", {}, ""},
        {"preferAudioOnly", {"quickdl"}, "tests/quickdl/pagepilltest.cpp:pillOpensTheQuickDownloaderAndFollowsTheSwitch"},
        {"videoAutoplayNext", {"video"}, "tests/video/mediapreviewscreenstatetest.cpp:autoNextAfterTheEnd"},
        {"youtubeAutoplayNext", {"webview"}, "tests/webview/videositeprefstest.cpp:autoplayNextSetsTheSiteSwitch"},
        {"videoBackgroundContinue", {"video"}, "tests/video/backgroundplaytest.cpp:noHandoff"},
        {"showVideoMenu", {}, "", "the video long-press sheet it switches is not part of this program"},
        {"ytRemoveRecommendations", {"webview"}, "tests/webview/videositeprefstest.cpp:cleanUpFollowsTheSwitches"},
        {"ytRemoveShorts", {"webview"}, "tests/webview/videositeprefstest.cpp:cleanUpFollowsTheSwitches"},
        {"customAdBlockFilters", {"filtering"}, "tests/filtering/adfilterservicetest.cpp:customRulesComeFirstAndRebuild"},
        {"adBlockFilterSubscriptions", {"filtering"}, "tests/filtering/adfilterservicetest.cpp:storedSubscriptionsReadLeniently"},
        {"httpsOnly", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"doNotTrack", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"clearOnExit", {"downloadsui"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"safeBrowsing", {}, ""},
        {"blockPopups", {"browser", "chrome"}, "tests/browser/browserpagetest.cpp:popupWithoutInputFollowsTheSwitch"},
        {"blockMixedContent", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"lockIncognitoTabs", {"browser"}, "tests/storage/lockedprivatetabstest.cpp:nothingIsStoredWhileOff"},
        {"blockNotificationPrompts", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"appLockEnabled", {"app"}, "tests/app/startupwiringtest.cpp:appLockFollowsTheStoredSwitch"},
        {"textZoomPercent", {"webview", "chrome", "assistant"}, "tests/chrome/browserpagechromestatetest.cpp:storedZoomRestylesTheActivePage"},
        {"forceDesktop", {"chrome", "webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"showFullUrl", {"chrome"}, "tests/chrome/addressbartest.cpp"},
        {"forceDark", {"chrome", "webview"}, "tests/webview/displayprefstest.cpp:forceDarkFollowsTheSwitchAndSkipsExcludedSites"},
        {"forceDarkMode", {"webview"}, "tests/webview/displayprefstest.cpp:forceDarkModes"},
        {"forceDarkDimMedia", {"webview"}, "tests/webview/displayprefstest.cpp:forceDarkModes"},
        {"forceDarkExcludedSites", {"webview:isForceDarkExcluded"}, "tests/webview/displayprefstest.cpp:forceDarkFollowsTheSwitchAndSkipsExcludedSites"},
        {"showImages", {"webview"}, "tests/webview/displayprefstest.cpp:imagesFollowTheSwitch"},
        {"smoothScrolling", {"webview"}, "tests/webview/displayprefstest.cpp:imagesAndScrollingFollowTheSwitchesLive"},
        {"openSharedUrlsDirectly", {"desktop", "app"}, "tests/desktop/shareintentcoordinatortest.cpp:directOpenAndItsFallback"},
        {"includeBookmarksInSavedLinks", {"downloadsui"}, "tests/downloadsui/linkstorageqmltest.cpp:bookmarkEntries"},
        {"savedLinksBookmarkUrls", {"downloadsui"}, "tests/downloadsui/linkstorageqmltest.cpp:bookmarkEntries"},
        {"autoOpenDownloads", {"downloads"}, "tests/downloads/centraldownloadmanagertest.cpp:autoOpenSkipsPrograms"},
        {"askDownloadPath", {}, ""},
        {"downloadOnWifiOnly", {"downloads"}, "tests/downloads/centraldownloadmanagertest.cpp:waitsForWifi"},
        {"saveMediaToPhotos", {}, ""},
        {"strictDownloadsEnabled", {"media"}, "tests/media/mediadetectiontest.cpp:routeAndStrictGate"},
        {"imageLongPressAutoSave", {}, ""},
        {"passwordManager", {"accounts"}, "tests/accounts/credentialautofilltest.cpp:filledOnlyOnItsOrigin"},
        {"savePasswords", {"accounts"}, "tests/accounts/credentialautofilltest.cpp:submittedSignInIsSaved"},
        {"bottomNavEnabled", {}, ""},
        {"translateEngine", {}, ""},
        {"quickActionIds", {"chrome"}, "tests/chrome/browsermenutest.cpp:quickActionSheetTicks"},
        {"menuTileIds", {"chrome"}, "tests/chrome/browsermenutest.cpp:sectionsFollowTheStoredOrder"},
        {"topBarActions", {"chrome"}, "tests/app/browserbarstest.cpp:toolbarRowDrawsAndRunsEveryTopBarId"},
        {"bottomNavActions", {"chrome"}, "tests/chrome/bottomnavigationtest.cpp:extensionsControlNeedsAnExtension"},
        {"pinnedExtensionIds", {"chrome"}, "tests/chrome/extensionspagestatetest.cpp:cardsFollowTheStoredPinsAndDeveloperSwitch"},
        {"urlPillFlex", {}, ""},
        {"compactUrlBar", {}, ""},
        {"menuPlacement", {"chrome"}, "tests/chrome/browsermenutest.cpp:placement"},
        {"developerExtensionsEnabled", {"chrome"}, "tests/chrome/extensionspagestatetest.cpp:cardsFollowTheStoredPinsAndDeveloperSwitch"},
        {"bottomNavSearchField", {}, ""},
        {"musicLookups", {"audio"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
    };
    return table;
}

QString sourceRoot()
{
    return QStringLiteral(CORVANE_SOURCE_DIR);
}

// The program's sources by folder under src/ (C++ and QML), line comments taken out.
const QHash<QString, QStringList> &sourcesByFolder()
{
    static const QHash<QString, QStringList> sources = [] {
        QHash<QString, QStringList> byFolder;
        const QString src = sourceRoot() + QStringLiteral("/src/");
        static const QRegularExpression lineComment(QStringLiteral("(^|\\s)//[^\\n]*"));
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString folder = path.mid(src.size()).section(QLatin1Char('/'), 0, 0);
            byFolder[folder].append(QString::fromUtf8(file.readAll()).remove(lineComment));
        }
        return byFolder;
    }();
    return sources;
}

bool folderReads(const QString &folder, const QRegularExpression &reader)
{
    const QStringList files = sourcesByFolder().value(folder);
    return std::any_of(files.cbegin(), files.cend(), [&reader](const QString &text) { return text.contains(reader); });
}

QRegularExpression getterCall(const QString &key)
{
    // A C++ call of the getter or a QML read of the property.
    return QRegularExpression(QStringLiteral("(\\.|->)%1\\s*\\(\\s*\\)|\\.%1\\b(?!\\s*[:(])").arg(key));
}

} // namespace

void PrefReadersTest::initTestCase()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_paths = std::make_unique<platform::Paths>(m_root->path());
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    BrowserPrefs::instance().initialize();
    // The program's own profiles over a folder of this test, following the record as the program's do.
    m_profiles = std::make_unique<webview::WebProfiles>(m_root->path() + QStringLiteral("/web"));
    webview::followBrowserPreferences(*m_profiles);
    webview::followProtectionPreferences(*m_profiles);
}

namespace {

// What a reader does with the stored value, read where the program reads it.
using Observe = std::function<QString(const webview::WebProfiles &profiles, const QString &root)>;

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// Whether the page script the program runs at document creation holds piece.
QString privacyScriptHolds(const QString &piece)
{
    webview::PrivacyScriptsService::instance().setPrefsSource(nullptr);
    const QString script = QCoro::waitFor(webview::PrivacyScriptsService::instance().buildEarlyScript());
    return QStringLiteral("in the page script %1").arg(yesNo(script.contains(piece)));
}

// A run of the program's end: the ordinary profile's folders hold site data, the session its tabs;
// the quit is the one the program makes.
QString endOfRun(const webview::WebProfiles &profiles, const QString &root)
{
    const QQuickWebEngineProfile *engine = profiles.ordinary()->engineProfile();
    const QString storage = engine->persistentStoragePath();
    const bool onDisk = !engine->isOffTheRecord() && storage.startsWith(root);
    QDir().mkpath(storage + QStringLiteral("/Local Storage"));
    QFile site(storage + QStringLiteral("/Local Storage/000003.log"));
    if (!site.open(QIODevice::WriteOnly) || site.write("value") != 5)
        return QStringLiteral("site data not writable");
    site.close();
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    prefs.setString(QStringLiteral("browser_tabs"), QStringLiteral("[{\"url\":\"https://example.org/\"}]"));
    downloadsui::StorageManagerPageState::setServices({.deleteAllCookies = [] {}, .clearHistory = [] {}});
    bool tabsKept = false;
    {
        downloadsui::ExitCleanUp run(prefs, downloadsui::ProfileFolders{.siteData = {storage},
                                                                         .cache = {engine->cachePath()},
                                                                         .sessionFolders = {},
                                                                         .sessionKeys = {QStringLiteral("browser_tabs")}});
        run.quit();
        tabsKept = prefs.contains(QStringLiteral("browser_tabs"));
    }
    downloadsui::StorageManagerPageState::setServices({});
    return QStringLiteral("profile on disk %1, site data kept %2, tabs kept at the quit %3 and after it %4")
        .arg(yesNo(onDisk), yesNo(QFileInfo::exists(site.fileName())), yesNo(tabsKept),
             yesNo(prefs.contains(QStringLiteral("browser_tabs"))));
}

struct Effect {
    BrowserPrefs::Setting setting;
    Observe observe;
    const char *whenOff;
    const char *whenOn;
};

QString bothProfiles(const webview::WebProfiles &profiles, const std::function<QString(const webview::WebProfile &)> &read)
{
    return read(*profiles.ordinary()) + QStringLiteral(" / ") + read(*profiles.offTheRecord());
}

const QHash<QString, Effect> &effects()
{
    using S = BrowserPrefs::Setting;
    static const QHash<QString, Effect> table{
        {QStringLiteral("clearOnExit"),
         {S::ClearOnExit, endOfRun, "profile on disk yes, site data kept yes, tabs kept at the quit yes and after it yes",
          "profile on disk yes, site data kept no, tabs kept at the quit no and after it no"}},
        {QStringLiteral("doNotTrack"),
         {S::DoNotTrack,
          [](const webview::WebProfiles &, const QString &) {
              return privacyScriptHolds(webview::PrivacyScriptsService::privacySignalPiece());
          },
          "in the page script no", "in the page script yes"}},
        {QStringLiteral("blockNotificationPrompts"),
         {S::BlockNotificationPrompts,
          [](const webview::WebProfiles &, const QString &) {
              return privacyScriptHolds(webview::PrivacyScriptsService::quietPromptsPiece());
          },
          "in the page script no", "in the page script yes"}},
        {QStringLiteral("httpsOnly"),
         {S::HttpsOnly,
          [](const webview::WebProfiles &p, const QString &) {
              return bothProfiles(p, [](const webview::WebProfile &w) { return yesNo(w.interceptor()->httpsOnly()); });
          },
          "no / no", "yes / yes"}},
        {QStringLiteral("blockMixedContent"),
         {S::BlockMixedContent,
          [](const webview::WebProfiles &p, const QString &) {
              return bothProfiles(p, [](const webview::WebProfile &w) { return yesNo(w.insecureContentAllowed()); });
          },
          "yes / yes", "no / no"}},
        {QStringLiteral("adBlockEnabled"),
         {S::AdBlockEnabled,
          [](const webview::WebProfiles &, const QString &) {
              const filtering::AdFilterService filters;
              return QStringLiteral("blocking %1").arg(yesNo(filters.blockingEnabled()));
          },
          "blocking no", "blocking yes"}},
        {QStringLiteral("musicLookups"),
         {S::MusicLookups,
          [](const webview::WebProfiles &, const QString &) {
              audio::followMusicLookupsSetting();
              return QStringLiteral("song lookups %1").arg(yesNo(audio::MusicLookups::allowed()));
          },
          "song lookups no", "song lookups yes"}},
        {QStringLiteral("forceDesktop"),
         {S::ForceDesktop,
          [](const webview::WebProfiles &p, const QString &) {
              return bothProfiles(p, [](const webview::WebProfile &w) {
                  const QString agent = w.engineProfile()->httpUserAgent();
                  return QStringLiteral("desktop agent %1").arg(yesNo(agent.contains(QStringLiteral("Windows NT 10.0"))));
              });
          },
          "desktop agent no / desktop agent no", "desktop agent yes / desktop agent yes"}},
    };
    return table;
}

} // namespace

void PrefReadersTest::readersShowTheirEffect_data()
{
    QTest::addColumn<QString>("key");
    for (auto it = effects().cbegin(); it != effects().cend(); ++it)
        QTest::addRow("%s", qPrintable(it.key())) << it.key();
}

// Each switch set through the record, off then on then off, and its reader's output looked at where
// the program reads it: the profiles, the page scripts, the end of a run.
void PrefReadersTest::readersShowTheirEffect()
{
    QFETCH(QString, key);
    const Effect &effect = effects()[key];
    BrowserPrefs &prefs = BrowserPrefs::instance();
    const QVariant before = prefs.value(effect.setting);
    const auto restore = qScopeGuard([&] { prefs.set(effect.setting, before); });
    for (const bool on : {false, true, false}) {
        QVERIFY(prefs.set(effect.setting, on));
        QCOMPARE(effect.observe(*m_profiles, m_root->path()), QString::fromLatin1(on ? effect.whenOn : effect.whenOff));
    }
}

void PrefReadersTest::everyKeyHasARow()
{
    QStringList inTable;
    for (const Row &row : rows())
        inTable.append(QString::fromLatin1(row.key));
    QStringList keys;
    for (int i = 0; i < BrowserPrefs::SettingCount; ++i)
        keys.append(BrowserPrefs::keyOf(BrowserPrefs::Setting(i)));
    QCOMPARE(inTable, keys);
}

void PrefReadersTest::readersAndEffects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("readers");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("note");
    for (const Row &row : rows()) {
        QStringList readers;
        for (const char *reader : row.readers)
            readers.append(QString::fromLatin1(reader));
        QTest::addRow("%s", row.key) << QString::fromLatin1(row.key) << readers << QString::fromLatin1(row.effect)
                                    << QString::fromLatin1(row.note);
    }
}

void PrefReadersTest::readersAndEffects()
{
    QFETCH(QString, key);
    QFETCH(QStringList, readers);
    QFETCH(QString, effect);
    QFETCH(QString, note);
    QVERIFY2(sourcesByFolder().contains(QStringLiteral("webview")), qPrintable(sourceRoot()));

    for (const QString &reader : std::as_const(readers)) {
        const QString folder = reader.section(QLatin1Char(':'), 0, 0);
        const QString symbol = reader.section(QLatin1Char(':'), 1);
        QVERIFY2(folder != QLatin1StringView("settings") && folder != QLatin1StringView("settingsui"), qPrintable(reader));
        const QRegularExpression pattern = symbol.isEmpty() ? getterCall(key)
                                                            : QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(symbol));
        QVERIFY2(folderReads(folder, pattern), qPrintable(QStringLiteral("no reader of %1 in src/%2").arg(key, reader)));
    }

    if (readers.isEmpty() && !note.isEmpty()) {
        // Nothing reads it yet: the note stays true until a reader comes, and then the row names it.
        const auto &all = sourcesByFolder();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key() == QLatin1StringView("settings") || it.key() == QLatin1StringView("settingsui"))
                continue;
            QVERIFY2(!folderReads(it.key(), getterCall(key)), qPrintable(QStringLiteral("%1 is read in src/%2").arg(key, it.key())));
        }
        QVERIFY(effect.isEmpty());
        return;
    }

    // A key with readers names the test of its effect, and that test is there; a key without any
    // names none.
    if (readers.isEmpty()) {
        QVERIFY(effect.isEmpty());
        return;
    }
    QVERIFY2(!effect.isEmpty() || !note.isEmpty(), qPrintable(key));
    if (effect.isEmpty())
        return;
    // A row that names this test's own table is shown there.
    if (effect == QLatin1StringView("tests/settings/prefreaderstest.cpp:readersShowTheirEffect"))
        QVERIFY2(effects().contains(key), qPrintable(key));
    QFile file(sourceRoot() + QLatin1Char('/') + effect.section(QLatin1Char(':'), 0, 0));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(effect));
    const QString text = QString::fromUtf8(file.readAll());
    if (const QString function = effect.section(QLatin1Char(':'), 1); !function.isEmpty())
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\bvoid %1\\(\\)").arg(function))), qPrintable(effect));
    QStringList names{key};
    for (const QString &reader : std::as_const(readers)) {
        if (const QString symbol = reader.section(QLatin1Char(':'), 1); !symbol.isEmpty())
            names.append(symbol);
    }
    QVERIFY2(std::any_of(names.cbegin(), names.cend(), [&text](const QString &name) { return text.contains(name, Qt::CaseInsensitive); }),
             qPrintable(QStringLiteral("%1 does not touch %2").arg(effect, key)));
}

// The engine needs its schemes before the application object.
int main(int argc, char *argv[])
{
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    PrefReadersTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "prefreaderstest.moc"
