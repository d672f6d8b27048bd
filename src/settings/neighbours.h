#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/canceltoken.h"
#include "platform/textfile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <optional>

namespace corvane::settings {

// What the settings screens use of other subsystems' services and screens, one small interface
// each. The composition root installs the program's table, tests their own fakes; the screens'
// state objects reach them through SettingsNeighbours::current(). They live
// with the preference model rather than the screens: the subsystems that implement them sit below
// the screens, and BrowserPrefs::buildSearchUrl reads the user's own engines.

// A user's own search engine; "%s" in searchUrl marks where the query goes.
struct CustomEngineEntry {
    QString id;
    QString name;
    QString searchUrl;
    std::optional<QString> faviconUrl;
    bool operator==(const CustomEngineEntry &) const = default;
    // The icon: faviconUrl when set, else the letter tile of its name.
    QString logoUrl() const;
    // The engine's page for a query: "%s" replaced by the percent-encoded query; empty unless the
    // URL is http or https (a stored URL of another scheme never opens).
    QString search(const QString &query) const;
};

// The user's search engines, kept by the main navigation.
class CustomEngineList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<CustomEngineEntry> engines() const = 0;
    // Appends the entry at the end.
    virtual void add(const CustomEngineEntry &entry) = 0;
    // Removes the entries of this id; the stored engine choice goes back to "google" when it named one.
    virtual void remove(const QString &id) = 0;

signals:
    void enginesChanged();
};

// The app's master switch of its notifications and the system's permission for them.
class NotificationSwitch : public QObject {
    Q_OBJECT
public:
    enum class Permission { Granted,
                            Denied,
                            PermanentlyDenied,
                            Provisional };
    using QObject::QObject;
    virtual bool enabled() const = 0;
    // Reads the stored switch (true when absent); a failing store leaves it as it was.
    virtual void loadEnabledFromPrefs() = 0;
    virtual bool isOsPermissionGranted() = 0;
    // Sets and stores the switch; listeners hear enabledChanged.
    virtual void setEnabled(bool enabled) = 0;
    // The platform's permission interface.
    virtual Permission permissionStatus() = 0;
    virtual Permission requestPermission() = 0;
    // The system's notification settings for the app; false when none could be opened.
    virtual bool openAppSettings() = 0;

signals:
    void enabledChanged();
};

// Two switches of the quick downloader: copied-link detection and the floating download button.
class QuickDownloaderSwitches : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool clipboardAutoDetect() const = 0;
    virtual bool floatingButton() const = 0;
    virtual void setClipboardAutoDetectEnabled(bool enabled) = 0;
    virtual void setFloatingButtonEnabled(bool enabled) = 0;

signals:
    void changed();
};

// The video player's preferred quality: "auto", "1080" or "2160".
class VideoQualitySetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString preferredQuality() const = 0;
    virtual void setPreferredQuality(const QString &quality) = 0;

signals:
    void changed();
};

// The assistant's on/off switch.
class AssistantSwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

signals:
    void changed();
};

// Sharing: the link-cleaning switch and the system share sheet for a text.
class ShareActions {
public:
    virtual ~ShareActions() = default;
    virtual bool isCleanLinksEnabled() = 0;
    virtual void setCleanLinksEnabled(bool enabled) = 0;
    virtual QCoro::Task<> shareText(QString text, QString subject, QRectF anchor) = 0;
};

// A file the user chose for an import.
struct PickedImportFile {
    QString name;
    QByteArray bytes;
    // The file passed the import limit: none of it was read, and nothing may be imported.
    bool tooLarge = false;
    // The file could not be read (a folder, a read error): nothing may be imported.
    bool unreadable = false;
    // UTF-8 with or without its mark, or Windows-1252 when the bytes are not UTF-8.
    QString asText() const { return platform::decodeTextFile(bytes); }
};

struct PasswordImportSummary {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    // The user gave the file up before it was read: nothing changed.
    bool cancelled = false;
    // The file passed the import limit by the time it was read, or could not be read (a folder, a
    // pipe, a socket or a device, a read error): nothing changed.
    bool tooLarge = false;
    bool unreadable = false;
};

// How the import of a password file goes: its progress, 0 to 1, reported on the UI thread, and
// the flag that gives it up (set from the UI thread, read by the reader).
struct PasswordImportControl {
    std::function<void(double fraction)> progress;
    std::shared_ptr<std::atomic_bool> cancelled;
};

struct RestoreSummary {
    std::optional<PasswordImportSummary> passwords;
    bool settingsRestored = false;
    bool historyRestored = false;
    bool bookmarksRestored = false;
    // New bookmarks of the backup that did not go in, the bookmark list being full.
    int bookmarksLeftOut = 0;
    // Its owner stopped it: the parts above were restored whole before it stopped, the others were
    // not touched.
    bool cancelled = false;
};

// The exports, imports and backups of the personal data (their formats are the data service's).
// The import and restore operations throw std::exception on a file they cannot read. Those that
// touch saved passwords wait for the secure store.
class DataTransfer {
public:
    virtual ~DataTransfer() = default;
    virtual QCoro::Task<bool> hasSavedPasswords() = 0;
    virtual bool hasHistory() = 0;
    virtual QCoro::Task<QString> exportPasswordsCsv() = 0;
    virtual QCoro::Task<QString> exportPasswordsJson() = 0;
    virtual QString exportHistoryJson() = 0;
    virtual QString exportHistoryHtml() = 0;
    virtual QString exportSettingsJson() = 0;
    virtual QCoro::Task<QByteArray> buildFullBackupZip() = 0;
    virtual QCoro::Task<PasswordImportSummary> importPasswords(QString text) = 0;
    // The password file at that path, read a piece at a time off the UI thread, so that a file of
    // any size the picker allows takes a bounded amount of memory. A file past the limit or one that
    // cannot be read answers with tooLarge or unreadable; a file that is not a password list throws.
    virtual QCoro::Task<PasswordImportSummary> importPasswordFile(QString path, PasswordImportControl control) = 0;
    // The file is read off the UI thread; answers how many entries were new.
    virtual QCoro::Task<int> importHistoryJson(QString text) = 0;
    // False when the file holds no settings. The file is read off the UI thread.
    virtual QCoro::Task<bool> importSettingsJson(QString text) = 0;
    // The archive's members are read off the UI thread, one after the other, then applied one by
    // one; stop (the asker's) given between or while they are read or applied ends the restore there
    // (cancelled): a part is applied whole or not at all.
    virtual QCoro::Task<RestoreSummary> restoreFullBackup(QByteArray bytes, platform::CancelToken stop) = 0;
    virtual QString dateStamp() = 0;
    // The file the user chose, read off the UI thread up to the import limit; none when the choice
    // was given up, the file was empty, or stop (the asker's) was cancelled before the read ended,
    // which ends the read and frees what it held.
    virtual QCoro::Task<std::optional<PickedImportFile>> pickImportFile(QStringList extensions, platform::CancelToken stop) = 0;
    // The path of the file the user chose, unread; none when the choice was given up.
    virtual QCoro::Task<std::optional<QString>> pickImportPath(QStringList extensions) = 0;
    // The saved file's full path, or nothing.
    virtual QCoro::Task<std::optional<QString>> saveToDevice(QByteArray bytes, QString fileName) = 0;
    virtual QCoro::Task<bool> shareFile(QByteArray bytes, QString fileName, QString mediaType, QRectF anchor) = 0;
};

// The PIN (or biometric) check in front of saved passwords, cards and backups; a success counts
// for 60 s.
class SensitiveCheck {
public:
    virtual ~SensitiveCheck() = default;
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

// Screens of other subsystems that the settings open.
class NeighbourScreens {
public:
    enum class Screen {
        Extensions, // answers an address to open, or nothing
        HelpCentre,
        CustomizeToolbar,
        KeyboardShortcuts,
        OnlineVideoPlaylists,
        BookmarkPicker,
        SavedPasswords,
        PaymentMethods,
        McpServers,
        AssistantDiagnostics,
    };
    virtual ~NeighbourScreens() = default;
    // Opens the screen and completes when it closes, with its result.
    virtual QCoro::Task<QVariant> open(Screen screen) = 0;
};

// The page whose own icon stands for a host ("https://<host>/"; empty for no host): views show it
// through the site icon cache, which asks that site and nobody else.
QString siteIconPage(const QString &host);

// The table is made whole in one place, the composition root, once every subsystem in it is made
// (a test makes its own fakes): its constructor takes every neighbour, so a table without one does
// not compile, and nobody changes a member after it is made.
struct SettingsNeighbours {
    SettingsNeighbours(CustomEngineList &customEngines, NotificationSwitch &notifications,
                       QuickDownloaderSwitches &quickDownloader, VideoQualitySetting &videoQuality, AssistantSwitch &assistant,
                       ShareActions &share, DataTransfer &dataTransfer, SensitiveCheck &sensitiveCheck, NeighbourScreens &screens)
        : customEngines(&customEngines)
        , notifications(&notifications)
        , quickDownloader(&quickDownloader)
        , videoQuality(&videoQuality)
        , assistant(&assistant)
        , share(&share)
        , dataTransfer(&dataTransfer)
        , sensitiveCheck(&sensitiveCheck)
        , screens(&screens)
    {
    }

    CustomEngineList *const customEngines = nullptr;
    NotificationSwitch *const notifications = nullptr;
    QuickDownloaderSwitches *const quickDownloader = nullptr;
    VideoQualitySetting *const videoQuality = nullptr;
    AssistantSwitch *const assistant = nullptr;
    ShareActions *const share = nullptr;
    DataTransfer *const dataTransfer = nullptr;
    SensitiveCheck *const sensitiveCheck = nullptr;
    NeighbourScreens *const screens = nullptr;

    // The installed table; before any is installed (a test of one screen alone), every member is null.
    static const SettingsNeighbours &current();
    static void install(const SettingsNeighbours &neighbours);
    // Back to no table (tests).
    static void uninstall();

private:
    SettingsNeighbours() = default;
    static const SettingsNeighbours &none();
};

} // namespace corvane::settings
