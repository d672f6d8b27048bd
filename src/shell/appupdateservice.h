#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// The in-app update offer. No update check runs on this platform, so the candidate stays empty and
// the browser page's update banner never shows. Each engine makes its own: it holds nothing.
class AppUpdateService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasCandidate READ hasCandidate NOTIFY candidateChanged)
    Q_PROPERTY(QString candidateVersion READ candidateVersion NOTIFY candidateChanged)
public:
    explicit AppUpdateService(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    bool hasCandidate() const { return false; }
    QString candidateVersion() const { return {}; }

signals:
    void candidateChanged();
};

} // namespace corvane::shell
