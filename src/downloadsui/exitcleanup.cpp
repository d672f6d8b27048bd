#include "downloadsui/exitcleanup.h"

#include "browser/browsinglibrary.h"
#include "downloadsui/logging.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace corvane::downloadsui {

namespace {

using Category = StorageManagerPageState::Category;

// The stored switch, read before the running preferences are loaded.
bool storedClearOnExit(platform::PrefsStore &prefs)
{
    settings::BrowserPrefs stored(&prefs);
    stored.initialize();
    return stored.clearOnExit();
}

} // namespace

void ExitCleanUp::beginRun(platform::PrefsStore &prefs, const ProfileFolders &folders)
{
    if (QFileInfo::exists(runMarker()) && storedClearOnExit(prefs)) {
        qCInfo(lcDownloadsUi) << "the last run ended without quitting: clearing its data now";
        // No profile and no library exist yet: their files and keys are cleared directly.
        prefs.remove(browser::BrowsingLibrary::historyKey);
        prefs.remove(QStringLiteral("browser_history"));
        for (const QString &folder : folders.siteData)
            StorageManagerPageState::clearChildren(folder);
        for (const QString &folder : folders.cache)
            StorageManagerPageState::clearChildren(folder);
        clearSessionTraces(prefs, folders);
    }
    QFile marker(runMarker());
    if (!marker.open(QIODevice::WriteOnly))
        qCWarning(lcDownloadsUi) << "the run marker cannot be written; a crash will not be told apart";
}

ExitCleanUp::ExitCleanUp(platform::PrefsStore &prefs, ProfileFolders folders, const StorageCleaner &cleaner, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_folders(std::move(folders))
    , m_cleaner(cleaner)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ExitCleanUp::quit);
}

// Let go after the profiles and the services: what they wrote while the program ended (a tab list
// saved as the views went, the stores the profile closed) goes too. The next start clears the site
// data again before any profile, whatever the engine left behind.
ExitCleanUp::~ExitCleanUp()
{
    if (!m_clearedAtQuit)
        return;
    clearSessionTraces(m_prefs, m_folders);
    for (const QString &folder : std::as_const(m_folders.siteData))
        StorageManagerPageState::clearChildren(folder);
    for (const QString &folder : std::as_const(m_folders.cache))
        StorageManagerPageState::clearChildren(folder);
}

void ExitCleanUp::clearSessionTraces(platform::PrefsStore &prefs, const ProfileFolders &folders)
{
    for (const QString &key : folders.sessionKeys)
        prefs.remove(key);
    for (const QString &folder : folders.sessionFolders)
        StorageManagerPageState::clearChildren(folder);
}

QString ExitCleanUp::runMarker()
{
    return platform::Paths::instance().appDataDir() + QStringLiteral("/running");
}

void ExitCleanUp::quit()
{
    if (settings::BrowserPrefs::instance().clearOnExit()) {
        m_cleaner.clearCategory(Category::History);
        // Cookies go from the live stores; the rest of the site data at the next start.
        m_cleaner.clearCategory(Category::Cookies);
        m_cleaner.clearCategory(Category::Cache);
        clearSessionTraces(m_prefs, m_folders);
        m_clearedAtQuit = true;
    } else {
        m_cleaner.cleanOnExit();
    }
    QFile::remove(runMarker());
}

} // namespace corvane::downloadsui
