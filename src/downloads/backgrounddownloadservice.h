#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane::platform {
class Notifier;
}

namespace corvane::downloads {

// Shows the system notices of running downloads (progress 900, completion 901, failure 902) and
// keeps the display awake while any download is registered. The queue, its transfers and the
// quick downloader register and release downloads by a key of their own (the queue uses task
// ids), so two downloads of the same name, or one renamed while it runs, are counted correctly.
class BackgroundDownloadService : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressId = 900;
    static constexpr int kCompleteId = 901;
    static constexpr int kFailedId = 902;

    // Over notifier. The program makes one over its own and hands it to the queue, the quick
    // downloader, the downloads screens and the start-up steps.
    explicit BackgroundDownloadService(platform::Notifier &notifier, QObject *parent = nullptr);

    void initialize();
    void startDownload(const QString &key, const QString &fileName);
    void updateProgress(const QString &key, const QString &fileName, double fraction);
    // Releases the key's registration and shows the ending.
    void stopDownload(const QString &key, bool success, const QString &fileName,
                      const std::optional<QString> &errorMessage = std::nullopt);
    // Releases the key's registration without a notice (pause, cancel). Only that registration:
    // the name is kept from the days when it released "one" of any.
    void cancelAll(const QString &key);

    int activeCount() const { return int(m_active.size()); }
    bool isRunning() const { return m_running; }
    QString language() const { return m_language; }
    void setLanguage(const QString &language) { m_language = language; }
    // Where these notices are shown; the app's own toasts go there too.
    platform::Notifier &notifier() const { return m_notifier; }

signals:
    // A notice was tapped; the payload names the screen to open ({"target": "downloads", ...}).
    void notificationTapped(const QString &payload);

private:
    void showProgress(int percent, const QString &fileName);
    void showCompleteNotif(const QString &fileName);
    void showErrorNotif(const QString &fileName);
    void shutdownService();

    platform::Notifier &m_notifier;
    bool m_initialised = false;
    bool m_running = false;
    QSet<QString> m_active;
    QString m_language = QStringLiteral("en");
};

} // namespace corvane::downloads
