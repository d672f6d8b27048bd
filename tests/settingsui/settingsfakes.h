#pragma once

// Fakes of the services the settings screens use of other subsystems, installed with Neighbours.
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"


#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <optional>
#include <stdexcept>

namespace corvane::settingsuitest {

using namespace corvane::settings;

class FakeCustomEngines : public CustomEngineList {
public:
    QList<CustomEngineEntry> list;
    QList<CustomEngineEntry> engines() const override { return list; }
    // Appends without looking for a duplicate id or name, so refusing those is left to the caller.
    void add(const CustomEngineEntry &entry) override
    {
        list.append(entry);
        emit enginesChanged();
    }
    // Drops each entry with that id and emits even when none matched.
    void remove(const QString &id) override
    {
        list.removeIf([&id](const CustomEngineEntry &e) { return e.id == id; });
        emit enginesChanged();
        // Runs after the list was announced: a direct listener of enginesChanged still reads the
        // removed id as the chosen engine. With "custom_mine_5" chosen and removed, the preference
        // ends as "google".
        if (BrowserPrefs::instance().searchEngineId() == id)
            BrowserPrefs::instance().set(BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
    }
};

class FakeNotifications : public NotificationSwitch {
public:
    // The running value. It parts from stored only when a test writes one of them directly,
    // because setEnabled() sets both.
    bool flag = true;
    bool stored = true;
    bool granted = true;
    Permission status = Permission::Granted;
    // What a request returns. Asking changes neither status nor granted, so a test that wants the
    // grant to follow must set it.
    Permission answer = Permission::Granted;
    int requests = 0;
    int settingsOpened = 0;
    bool settingsPage = true; // whether the system has settings to open
    bool enabled() const override { return flag; }
    // Silent when flag already equals stored, so a listener hears of real changes only.
    void loadEnabledFromPrefs() override
    {
        if (flag != stored) {
            flag = stored;
            emit enabledChanged();
        }
    }
    bool isOsPermissionGranted() override { return granted; }
    void setEnabled(bool on) override
    {
        flag = stored = on;
        emit enabledChanged();
    }
    Permission permissionStatus() override { return status; }
    Permission requestPermission() override
    {
        ++requests;
        return answer;
    }
    bool openAppSettings() override
    {
        // Counts the attempt before answering, so a system without a settings page still raises
        // the count.
        ++settingsOpened;
        return settingsPage;
    }
};

class FakeQuickDownloader : public QuickDownloaderSwitches {
public:
    bool clipboard = true;
    bool floating = false;
    bool clipboardAutoDetect() const override { return clipboard; }
    bool floatingButton() const override { return floating; }
    // Both setters share one signal that does not say which switch moved; a listener has to read
    // both again.
    void setClipboardAutoDetectEnabled(bool on) override
    {
        clipboard = on;
        emit changed();
    }
    void setFloatingButtonEnabled(bool on) override
    {
        floating = on;
        emit changed();
    }
};

class FakeVideoQuality : public VideoQualitySetting {
public:
    QString quality = QStringLiteral("auto");
    QString preferredQuality() const override { return quality; }
    void setPreferredQuality(const QString &q) override
    {
        quality = q;
        emit changed();
    }
};

class FakeAssistant : public AssistantSwitch {
public:
    bool on = false;
    bool enabled() const override { return on; }
    void setEnabled(bool value) override
    {
        on = value;
        emit changed();
    }
};

class FakeShare : public ShareActions {
public:
    bool cleanLinks = true;
    QStringList shared;
    bool isCleanLinksEnabled() override { return cleanLinks; }
    void setCleanLinksEnabled(bool on) override { cleanLinks = on; }
    // Keeps the text alone; the second string and the rectangle are dropped.
    QCoro::Task<> shareText(QString text, QString, QRectF) override
    {
        shared.append(text);
        co_return;
    }
};

// The personal data as a test sets it up; a file the import cannot read throws.
class FakeDataTransfer : public DataTransfer {
public:
    bool passwords = false;
    bool history = false;
    // Empty plays a user who closes the file picker. Both pick methods read it: one returns the
    // file, the other a path made from its name.
    std::optional<PickedImportFile> picked;
    int historyImports = 0;
    int restores = 0;
    QStringList pickedWith;
    QString importedPath;
    // Runs while a password file is being read.
    std::function<void()> duringImport;
    PasswordImportSummary passwordSummary;
    int historyAdded = 0;
    // Whether a settings text counts as holding settings. When false, onSettingsImport is not run,
    // yet the text is still recorded.
    bool settingsHeld = true;
    RestoreSummary restore;
    // Set: a restore runs until its stop is given, then answers cancelled.
    bool holdRestore = false;
    // The stop the last restore was given.
    std::optional<platform::CancelToken> restoreStop;
    bool unreadable = false;
    std::optional<QString> savedPath;
    // Filled on each save, even when savedPath is empty and the save reports no path.
    QList<std::pair<QString, QByteArray>> saved;
    QStringList settingsImported;
    // What importSettingsJson does to the stored record.
    std::function<void(const QString &)> onSettingsImport;

    QCoro::Task<bool> hasSavedPasswords() override { co_return passwords; }
    bool hasHistory() override { return history; }
    QCoro::Task<QString> exportPasswordsCsv() override { co_return QStringLiteral("url,username,password\n"); }
    QCoro::Task<QString> exportPasswordsJson() override { co_return QStringLiteral("[]"); }
    QString exportHistoryJson() override { return QStringLiteral("[]"); }
    QString exportHistoryHtml() override { return QStringLiteral("<html></html>"); }
    QString exportSettingsJson() override { return QStringLiteral("{}"); }
    QCoro::Task<QByteArray> buildFullBackupZip() override { co_return QByteArrayLiteral("PK"); }
    QCoro::Task<PasswordImportSummary> importPasswords(QString) override
    {
        failIfUnreadable();
        co_return passwordSummary;
    }
    QCoro::Task<PasswordImportSummary> importPasswordFile(QString path, PasswordImportControl control) override
    {
        // Recorded ahead of the readability check, so the path can be read after a failed import
        // as well.
        importedPath = path;
        failIfUnreadable();
        // Progress is reported before the hook runs, so duringImport can already see the 0.5.
        if (control.progress)
            control.progress(0.5);
        if (duringImport)
            duringImport();
        PasswordImportSummary summary = passwordSummary;
        // Read after the hook, so a cancel made inside it counts. A null flag means not cancelled.
        // The counts stay in the summary either way.
        summary.cancelled = control.cancelled && control.cancelled->load();
        co_return summary;
    }
    QCoro::Task<std::optional<QString>> pickImportPath(QStringList extensions) override
    {
        pickedWith = extensions;
        // A pick named "logins.csv" gives "/picked/logins.csv"; no such file is created.
        co_return picked ? std::optional<QString>(QStringLiteral("/picked/") + picked->name) : std::nullopt;
    }
    QCoro::Task<int> importHistoryJson(QString) override
    {
        ++historyImports;
        failIfUnreadable();
        co_return historyAdded;
    }
    QCoro::Task<bool> importSettingsJson(QString text) override
    {
        failIfUnreadable();
        if (settingsHeld && onSettingsImport)
            onSettingsImport(text);
        settingsImported.append(text);
        co_return settingsHeld;
    }
    QCoro::Task<RestoreSummary> restoreFullBackup(QByteArray, platform::CancelToken stop) override
    {
        // Counted before anything can throw or wait, so 0 proves that no restore was begun.
        ++restores;
        restoreStop = stop;
        if (holdRestore) {
            // The promise and the context are locals of the coroutine frame and last across the
            // wait; the callback holds the promise by reference.
            QPromise<void> given;
            given.start();
            QFuture<void> waiting = given.future();
            QObject context;
            stop.onCancelled(&context, [&given](const QString &) { given.finish(); });
            co_await waiting;
            // A stopped restore reports no restored parts and leaves onSettingsImport unrun,
            // whatever restore holds.
            RestoreSummary stopped;
            stopped.cancelled = true;
            co_return stopped;
        }
        failIfUnreadable();
        if (restore.settingsRestored && onSettingsImport)
            onSettingsImport({});
        co_return restore;
    }
    // Fixed and independent of the clock, so names built from it can be compared literally.
    QString dateStamp() override { return QStringLiteral("2025-03-07"); }
    QCoro::Task<std::optional<PickedImportFile>> pickImportFile(QStringList extensions, platform::CancelToken) override
    {
        pickedWith = extensions;
        co_return picked;
    }
    QCoro::Task<std::optional<QString>> saveToDevice(QByteArray bytes, QString fileName) override
    {
        saved.append({fileName, bytes});
        co_return savedPath;
    }
    QCoro::Task<bool> shareFile(QByteArray, QString, QString, QRectF) override { co_return true; }

private:
    // Thrown inside a coroutine, the exception is kept in its task and reaches the flow when it
    // awaits the result.
    void failIfUnreadable()
    {
        if (unreadable)
            throw std::runtime_error("not a readable file");
    }
};

// The PIN check: a success counts for 60 s on the clock; prompts counts the times the user was asked.
class FakeSensitiveCheck : public SensitiveCheck {
public:
    bool pass = true;
    int prompts = 0;
    std::optional<QDateTime> lastSuccess;
    QCoro::Task<bool> authenticate(QString) override
    {
        const QDateTime now = platform::Clock::instance().now();
        // Reuse does not move lastSuccess: after a success at 0 s, a check at 59 s passes unasked
        // and one at 61 s prompts. At exactly 60 s it prompts too.
        if (lastSuccess && lastSuccess->msecsTo(now) < 60000)
            co_return true;
        ++prompts;
        if (pass)
            lastSuccess = now;
        co_return pass;
    }
};

class FakeScreens : public NeighbourScreens {
public:
    QList<Screen> opened;
    // An invalid QVariant by default, as from a screen closed without a choice.
    QVariant answer;
    QCoro::Task<QVariant> open(Screen screen) override
    {
        opened.append(screen);
        co_return answer;
    }
};

// Every fake, installed for the life of the object; a test of the search engines may give its own
// list in place of the fake one.
struct Neighbours {
    FakeCustomEngines customEngines;
    FakeNotifications notifications;
    FakeQuickDownloader quickDownloader;
    FakeVideoQuality videoQuality;
    FakeAssistant assistant;
    FakeShare share;
    FakeDataTransfer dataTransfer;
    FakeSensitiveCheck sensitiveCheck;
    FakeScreens screens;

    // With null the fake list is installed. A list passed in stays the caller's, and the
    // customEngines member is then left out of use.
    explicit Neighbours(CustomEngineList *engines = nullptr)
    {
        SettingsNeighbours::install(
            {engines ? *engines : customEngines, notifications, quickDownloader, videoQuality, assistant, share, dataTransfer, sensitiveCheck, screens});
    }
    // The body runs before the members are destroyed, so the fakes are uninstalled while they
    // still exist.
    ~Neighbours() { SettingsNeighbours::uninstall(); }
};

} // namespace corvane::settingsuitest
