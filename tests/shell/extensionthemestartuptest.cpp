// The start-up step of the extension theme: an accent stored by an earlier run is the app's accent
// after a restart, and later theme changes reach the app's colours.
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "platform/prefsstore.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "library/playhistoryservice.h"
#include "filtering/userscriptservice.h"
#include "audio/audioartworkservice.h"
#include "uikit/themecolorservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QJsonObject>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

class ExtensionThemeStartupTest : public QObject {
    Q_OBJECT
private slots:
    void storedAccentAfterRestart();
};

void ExtensionThemeStartupTest::storedAccentAfterRestart()
{
    // Every service below may read preferences through the process-wide instance, so a local store
    // is installed first and taken away again on the last line, before it is destroyed.
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // The colour service is one object for the whole process; the reset keeps earlier use from
    // deciding the accent the test starts with.
    uikit::ThemeColorService::instance().resetForTest();
    {
        // This service plays the earlier run and ends with the block. The store is declared
        // outside it and lives on, as stored settings do across a restart.
        extensions::ExtensionThemeService earlier;
        earlier.applyFromExtension(u"ext"_s, QJsonObject{{u"colors"_s, QJsonObject{{u"frame"_s, u"#123456"_s}}}});
    }
    // Taken before the second service loads anything: this is the accent that must come back once
    // the extension's theme is reset.
    const QRgb palette = uikit::ThemeColorService::instance().accent();
    extensions::ExtensionThemeService themes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{themes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    testsupport::awaitTask(steps.loadExtensionTheme());
    // "#123456" names no alpha, while QRgb is laid out as AARRGGBB, so the expected value carries
    // FF for fully opaque.
    QCOMPARE(uikit::ThemeColorService::instance().accent(), QRgb(0xFF123456));
    // Uses the id the theme was applied under, "ext".
    themes.reset(u"ext"_s);
    QCOMPARE(uikit::ThemeColorService::instance().accent(), palette);
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(ExtensionThemeStartupTest)
#include "extensionthemestartuptest.moc"
