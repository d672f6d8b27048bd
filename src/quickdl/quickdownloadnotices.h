#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class Notifier;
}

namespace corvane::quickdl {

// The quick-download screen's messages outside its own frame: the system notices of its downloads
// (one id per key from a range of the screen's own, progress throttled per key) and the in-app
// banner. The screen and its runs talk to it; the view reads the banner through the screen.
class QuickDownloadNotices : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The in-app banner while one is shown.
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerHeading READ bannerHeading NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerType READ bannerType NOTIFY bannerChanged)
public:
    static constexpr int kFirstNotificationId = 2000;
    static constexpr qint64 kNotificationGapMs = 1100;

    // The system notices go to notifier.
    explicit QuickDownloadNotices(platform::Notifier &notifier, QObject *parent = nullptr);
    platform::Notifier &notifier() const { return m_notifier; }

    int notificationIdFor(const QString &key);
    // audio picks the words of a notice that has none of its own.
    void showProgress(const QString &key, bool audio);
    void updateProgress(const QString &key, const QString &text, double progress, bool audio);
    void showCompleted(const QString &key);
    void showError(const QString &key, const QString &message);
    void cancelItem(const QString &key);
    // A new run under a key starts with no throttle left over from the last one.
    void forgetProgress(const QString &key);

    // The banner: 1 to 5 seconds, a newer one replaces it.
    void showBanner(int seconds, const QString &message, const QString &heading, const QString &type);
    Q_INVOKABLE void removeBanner();
    bool bannerVisible() const { return m_bannerVisible; }
    QString bannerMessage() const { return m_bannerMessage; }
    QString bannerHeading() const { return m_bannerHeading; }
    QString bannerType() const { return m_bannerType; }

signals:
    void bannerChanged();

private:
    platform::Notifier &m_notifier;
    int m_nextNotificationId = kFirstNotificationId;
    QHash<QString, int> m_notificationIds;
    QHash<QString, double> m_lastNotifiedProgress;
    QHash<QString, qint64> m_lastNotifiedAt;
    bool m_bannerVisible = false;
    QString m_bannerMessage;
    QString m_bannerHeading;
    QString m_bannerType;
    quint64 m_bannerGeneration = 0;
};

} // namespace corvane::quickdl
