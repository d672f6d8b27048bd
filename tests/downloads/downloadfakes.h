/*
 * Stands in for the download code's collaborators: a saver that copies files into one folder, a
 * reporter that records what it is told, and a connectivity source a test sets by hand. The saver
 * counts a call before it holds or copies, so a held save already shows in its counter. The
 * reporter keeps three parallel lists that grow by one entry each per report.
 */
#pragma once

#include "downloads/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <qcoro/qcorosignal.h>

namespace corvane::downloads::testing {

// Copies every finished file into one folder, as the storage service would; can hold a save until
// released so a test can act while the task is "saving".
class FakeSaver : public QObject, public IFileSaver {
    Q_OBJECT
public:
    explicit FakeSaver(const QString &dir)
        : m_dir(dir)
    {
        QDir().mkpath(dir);
    }

    bool isReady() const override { return m_ready; }
    QCoro::Task<void> initialize() override
    {
        m_ready = true;
        co_return;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString source, QString wantedName, bool isAudio) override
    {
        ++calls;
        lastAudio = isAudio;
        if (hold) {
            emit saveStarted();
            // Resumes only on a released() emitted once this wait has begun; a slot run directly
            // by saveStarted() is too early.
            co_await qCoro(this, &FakeSaver::released);
        }
        if (!QFileInfo::exists(source))
            co_return std::nullopt;
        QString target = m_dir + QLatin1Char('/') + wantedName;
        // A taken name gets a number in front: with clip.mp4 and 1_clip.mp4 present, the copy
        // becomes 2_clip.mp4.
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = m_dir + QLatin1Char('/') + QString::number(n) + QLatin1Char('_') + wantedName;
        if (!QFile::copy(source, target))
            co_return std::nullopt;
        co_return target;
    }

    int calls = 0;
    bool lastAudio = false;
    bool hold = false;

signals:
    void saveStarted();
    void released();

private:
    QString m_dir;
    bool m_ready = false;
};

class FakeReporter : public IFailureReporter {
public:
    void report(const QString &error, const QVariantMap &, const QString &platform, const QString &url) override
    {
        errors.append(error);
        platforms.append(platform);
        urls.append(url);
    }
    QStringList errors, platforms, urls;
};

class FakeConnectivity : public IConnectivity {
    Q_OBJECT
public:
    // An empty optional gives the caller no answer at all. Assigning the field directly emits no
    // signal, unlike set() and setAny().
    std::optional<bool> wifi = true;
    std::optional<bool> any = true;
    std::optional<bool> hasWifiOrEthernet() const override { return wifi; }
    std::optional<bool> hasAnyConnection() const override { return any; }
    void set(bool on)
    {
        wifi = on;
        emit changed(on);
    }
    void setAny(bool on)
    {
        any = on;
        emit anyConnectionChanged(on);
    }
};

} // namespace corvane::downloads::testing
