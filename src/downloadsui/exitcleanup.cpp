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

ExitCleanUp::~ExitCleanUp() = default;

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
}

void ExitCleanUp::quit()
{
    if (settings::BrowserPrefs::instance().clearOnExit()) {
        StorageManagerPageState::clearCategory(Category::History);
        // Cookies go from the live stores; the rest of the site data at the next start.
        StorageManagerPageState::clearCategory(Category::Cookies);
        StorageManagerPageState::clearCategory(Category::Cache);
    } else {
        StorageManagerPageState::cleanOnExit();
    }
    QFile::remove(runMarker());
}

} // namespace corvane::downloadsui
