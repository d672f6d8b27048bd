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

ExitCleanUp::ExitCleanUp(platform::PrefsStore &prefs, ProfileFolders folders, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_folders(std::move(folders))
{
    recoverUnfinishedRun();
    QFile marker(runMarker());
    if (!marker.open(QIODevice::WriteOnly))
        qCWarning(lcDownloadsUi) << "the run marker cannot be written; a crash will not be told apart";
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ExitCleanUp::quit);
}

// Made before the profiles and the services, so let go after them: what they wrote while the
// program ended (a tab list saved as the views went, the stores the profile closed) goes too. The
// next start clears the site data again before any profile, whatever the engine left behind.
ExitCleanUp::~ExitCleanUp()
{
    if (!m_clearedAtQuit)
        return;
    clearSessionTraces();
    for (const QString &folder : std::as_const(m_folders.siteData))
        StorageManagerPageState::clearChildren(folder);
    for (const QString &folder : std::as_const(m_folders.cache))
        StorageManagerPageState::clearChildren(folder);
}

void ExitCleanUp::clearSessionTraces()
{
    for (const QString &key : std::as_const(m_folders.sessionKeys))
        m_prefs.remove(key);
    for (const QString &folder : std::as_const(m_folders.sessionFolders))
        StorageManagerPageState::clearChildren(folder);
}

QString ExitCleanUp::runMarker()
{
    return platform::Paths::instance().appDataDir() + QStringLiteral("/running");
}

void ExitCleanUp::recoverUnfinishedRun()
{
    if (!QFileInfo::exists(runMarker()) || !storedClearOnExit(m_prefs))
        return;
    qCInfo(lcDownloadsUi) << "the last run ended without quitting: clearing its data now";
    // No profile and no library exist yet: their files and keys are cleared directly.
    m_prefs.remove(browser::BrowsingLibrary::historyKey);
    m_prefs.remove(QStringLiteral("browser_history"));
    for (const QString &folder : m_folders.siteData)
        StorageManagerPageState::clearChildren(folder);
    for (const QString &folder : m_folders.cache)
        StorageManagerPageState::clearChildren(folder);
    clearSessionTraces();
}

void ExitCleanUp::quit()
{
    if (settings::BrowserPrefs::instance().clearOnExit()) {
        StorageManagerPageState::clearCategory(Category::History);
        // Cookies go from the live stores; the rest of the site data at the next start.
        StorageManagerPageState::clearCategory(Category::Cookies);
        StorageManagerPageState::clearCategory(Category::Cache);
        clearSessionTraces();
        m_clearedAtQuit = true;
    } else {
        StorageManagerPageState::cleanOnExit();
    }
    QFile::remove(runMarker());
}

} // namespace corvane::downloadsui
