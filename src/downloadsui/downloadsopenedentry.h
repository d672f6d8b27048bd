#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class DownloadsPageState;

// The entry of the downloads screen a tap opened: a finished file opens (audio and video play, the
// others open by their type; a second tap on the one playing inline stops it) and its media facts
// are measured. A download opened from outside the screen waits for the list to hold it. The entry
// is let go when it leaves the list.
class DownloadsOpenedEntry : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Maps of key, name, path, taskId, progress, isComplete and isFailed; empty for none.
    Q_PROPERTY(QVariantMap selectedDownload READ selectedDownload NOTIFY selectedDownloadChanged)
public:
    explicit DownloadsOpenedEntry(DownloadsPageState &page);

    QVariantMap selectedDownload() const;
    const QString &key() const { return m_key; }

    // A tap on an entry. Unfinished and failed entries, and entries without a file, are left as
    // they are.
    Q_INVOKABLE void selectDownload(const QString &key);
    // A finished download opened from outside the screen (the browser's downloads pop-over): as a
    // tap on its row, once the list holds it.
    Q_INVOKABLE void openDownloadedFile(const QString &path);
    Q_INVOKABLE void collapse();

    // The list was built again: a download waiting for it opens.
    void openPending();
    // The entry of key left the list, or took newKey.
    void forget(const QString &key);
    void rekey(const QString &key, const QString &newKey);

signals:
    void selectedDownloadChanged();

private:
    DownloadsPageState &m_page;
    QString m_key;
    QString m_pending;
};

} // namespace corvane::downloadsui
