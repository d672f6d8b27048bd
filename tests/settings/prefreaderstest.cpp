#include "settings/browserprefs.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace corvane;
using settings::BrowserPrefs;

// Who reads each key of the preferences record outside the settings, and which test shows what the
// key does there. A key the record keeps only for backup and the settings screens has no readers.
// The readers are found in the program's own sources, so taking a reader away fails its row.
class PrefReadersTest : public QObject {
    Q_OBJECT
private slots:
    void everyKeyHasARow();
    void readersAndEffects_data();
    void readersAndEffects();
};

namespace {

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
        {"adBlockEnabled", {"navigation", "filtering", "chrome", "assistant"}, "tests/filtering/adfilterservicetest.cpp:blockingSwitches"},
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
        {"httpsOnly", {"webview"}, "tests/webview/protectionprefstest.cpp:httpsOnlyUpgradesAndFallsBackToHttp"},
        {"doNotTrack", {"webview"}, "tests/webview/privacyscriptstest.cpp:piecesFollowTheirSwitches"},
        {"clearOnExit", {"downloadsui"}, "tests/downloadsui/exitcleanuptest.cpp:endOfRun"},
        {"safeBrowsing", {}, ""},
        {"blockPopups", {"browser", "chrome"}, "tests/browser/browserpagetest.cpp:popupWithoutInputFollowsTheSwitch"},
        {"blockMixedContent", {"webview"}, "tests/webview/protectionprefstest.cpp:mixedContentFollowsTheSwitch"},
        {"lockIncognitoTabs", {"browser"}, "tests/storage/lockedprivatetabstest.cpp:nothingIsStoredWhileOff"},
        {"blockNotificationPrompts", {"webview"}, "tests/webview/privacyscriptstest.cpp:piecesFollowTheirSwitches"},
        {"appLockEnabled", {"app"}, "tests/app/startupwiringtest.cpp:appLockFollowsTheStoredSwitch"},
        {"textZoomPercent", {"desktop", "chrome", "assistant"}, "tests/chrome/browserpagechromestatetest.cpp:storedZoomRestylesTheActivePage"},
        {"forceDesktop", {"chrome", "webview"}, "tests/app/browserbarstest.cpp:desktopSiteReloadsWithTheDesktopAgent"},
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
        {"musicLookups", {"audio"}, "tests/audio/audiolyricsservicetest.cpp:lookupsFollowTheSwitch"},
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

QTEST_GUILESS_MAIN(PrefReadersTest)
#include "prefreaderstest.moc"
