#pragma once

#include <QObject>
#include <QStringList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::downloadsui {

class StorageCleaner;

// The ordinary profile's folders, cleared directly at a start while no profile uses them.
struct ProfileFolders {
    QStringList siteData; // cookies, local storage, databases
    QStringList cache;    // the engine's HTTP cache
    // What a session leaves of the sites it saw beside the profile: the tabs' snapshots and the
    // favicons named after their hosts (folders), the open tabs and the last link handed in from
    // outside (preference keys).
    QStringList sessionFolders;
    QStringList sessionKeys;
};

// The clean-ups that follow the end of a run. "Clear data on exit" (the browser preference
// clearOnExit) empties the history, the cache, the cookies, the site data and the session's traces
// (its tabs, their favicons and snapshots, the last shared link) when the app quits;
// a run that never reached its quit (a crash, a kill) leaves its marker behind, and the next start
// does the same clear before any profile exists. The storage manager's "Auto-clean on exit" (cache
// and site data) runs on the same quit. The download queue's partial files are never touched.
class ExitCleanUp : public QObject {
    Q_OBJECT
public:
    // Before any profile: clears what an unfinished last run left when the switch is on, then
    // marks this run as running.
    static void beginRun(platform::PrefsStore &prefs, const ProfileFolders &folders);
    // The quit's clean-ups through the program's cleaner; listens to the application's aboutToQuit.
    // Held by the composition root ahead of the profiles, so let go after them.
    ExitCleanUp(platform::PrefsStore &prefs, ProfileFolders folders, const StorageCleaner &cleaner, QObject *parent = nullptr);
    ~ExitCleanUp() override;

    // The file that says a run has started and not yet quit.
    static QString runMarker();
    // The quit: the clean-ups whose switches are on, then the marker goes.
    void quit();

private:
    static void clearSessionTraces(platform::PrefsStore &prefs, const ProfileFolders &folders);

    bool m_clearedAtQuit = false;

    platform::PrefsStore &m_prefs;
    ProfileFolders m_folders;
    const StorageCleaner &m_cleaner;
};

} // namespace corvane::downloadsui
