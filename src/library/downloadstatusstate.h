#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::library {

class UrlAudioDownloader;
struct DownloadDashboard;
struct DownloadProgress;

// The library page's banner over the offline download queue: the four counts, shown while there
// is anything to report, cleared 3 s after the last job ended (or at once by its close button).
class UrlDownloadStatusBarState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int active READ active NOTIFY changed)
    Q_PROPERTY(int queued READ queued NOTIFY changed)
    Q_PROPERTY(int completed READ completed NOTIFY changed)
    Q_PROPERTY(int failed READ failed NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY changed)
public:
    static constexpr qint64 kAutoDismissMs = 3000;

    // Made by QML: the queue is its engine's (LibraryStores, from classBegin).
    explicit UrlDownloadStatusBarState(QObject *parent = nullptr);
    // Made in C++ over this queue (none: nothing to report); it follows from componentComplete.
    explicit UrlDownloadStatusBarState(UrlAudioDownloader *downloader, QObject *parent = nullptr);
    ~UrlDownloadStatusBarState() override;
    void classBegin() override;
    void componentComplete() override;

    int active() const { return m_active; }
    int queued() const { return m_queued; }
    int completed() const { return m_completed; }
    int failed() const { return m_failed; }
    bool shown() const { return m_active > 0 || m_queued > 0 || m_completed > 0 || m_failed > 0; }
    bool canDismiss() const { return shown() && m_active == 0 && m_queued == 0; }
    bool autoDismissArmed() const { return m_timer.isActive(); }

    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    void follow(const DownloadDashboard &dashboard);

    QPointer<UrlAudioDownloader> m_downloader;
    int m_active = 0;
    int m_queued = 0;
    int m_completed = 0;
    int m_failed = 0;
    platform::TimerHandle m_timer;
};

// One track's download as a ring: spinning while it resolves or saves, filling while it transfers,
// nothing once it has ended (or, with idle set, a spinning ring while nothing is known).
class TrackDownloadProgressState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY changed)
    Q_PROPERTY(bool idle READ idle WRITE setIdle NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool spinning READ spinning NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
public:
    // Made by QML: the queue is its engine's (LibraryStores, from classBegin).
    explicit TrackDownloadProgressState(QObject *parent = nullptr);
    // Made in C++ over this queue (none: nothing is ever known).
    explicit TrackDownloadProgressState(UrlAudioDownloader *downloader, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    QString trackId() const { return m_trackId; }
    void setTrackId(const QString &id);
    bool idle() const { return m_idle; }
    void setIdle(bool idle);
    bool shown() const;
    bool spinning() const;
    double fraction() const;
    QString percentText() const { return percentFor(m_fraction); }
    // The rounded percentage, a bare number: 0.456 reads 46.
    static QString percentFor(double fraction);

signals:
    void changed();

private:
    void follow(UrlAudioDownloader *downloader);
    void refresh();

    QPointer<UrlAudioDownloader> m_downloader;
    QString m_trackId;
    bool m_idle = false;
    bool m_known = false;
    int m_stage = 0;
    double m_fraction = 0.0;
};

} // namespace corvane::library
