#pragma once

#include "platform/sharesheet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::downloadsui {

class DownloadsPageState;

// Sharing the downloads screen's files through the system share sheet: copies under a folder of
// their own in the private temporary root (cleaned names, their types), cleaned up after a while,
// and the outcome handed back only while the screen lives.
class DownloadsSharing : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using SharedFile = platform::SharedFile;

    explicit DownloadsSharing(DownloadsPageState &page);

    // One stored file, copied under its own name with its forbidden characters replaced.
    Q_INVOKABLE void shareFile(const QString &path);
    // Hands the files to the share sheet; done runs with its outcome while the screen lives.
    void share(QList<SharedFile> files, std::function<void(platform::ShareOutcome)> done);
    // Copies of the files in a fresh folder of the temporary root, kept for keepMs; the selection's
    // copies take the names cleaned for sharing.
    QList<SharedFile> makeShareCopies(const QStringList &paths, bool cleanForSelection, qint64 keepMs);

private:
    DownloadsPageState &m_page;
};

} // namespace corvane::downloadsui
