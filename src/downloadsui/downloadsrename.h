#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace corvane::downloadsui {

class DownloadsPageState;

// The rename dialog of the downloads screen: the check of a new base name, a name's base and
// extension, and giving a stored file its new base name through the storage (its extension kept,
// an existing file never replaced), the list following under the new path.
class DownloadsRename : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit DownloadsRename(DownloadsPageState &page);

    // The rename dialog's check of a new base name: "" when it may be used, else the message.
    Q_INVOKABLE static QString validateRename(const QString &text, const QString &initialName);
    Q_INVOKABLE static QString baseName(const QString &name);
    Q_INVOKABLE static QString extension(const QString &name);
    // Gives the stored file at path the new base name (its extension kept).
    Q_INVOKABLE void renameFile(const QString &path, const QString &newBase);
    QCoro::Task<bool> rename(QString path, QString newBase);

private:
    DownloadsPageState &m_page;
};

} // namespace corvane::downloadsui
