/*
 * Turns one file request into one QML dialog and suspends until the user answers. pick() builds
 * the dialog from the inline source, and the dialog's handlers call the FileDialogReply, whose
 * finished() signal resumes the coroutine. m_dialog is set for that whole time and turns further
 * requests away, so it has to be cleared on the way out.
 */
#include "platform/quickfilepicker.h"

#include "platform/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>

#include <QCoroSignal>

namespace corvane::platform {

namespace {

// The dialog, open as soon as it is built, and the two handlers that report to the reply object.
constexpr QLatin1StringView kDialog{"import QtQuick\n"
                                    "import QtQuick.Dialogs\n"
                                    "FileDialog {\n"
                                    "    required property QtObject reply\n"
                                    "    onAccepted: reply.accept(selectedFile)\n"
                                    "    onRejected: reply.reject()\n"
                                    "    Component.onCompleted: open()\n"
                                    "}\n"};

// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kSaveFile = 2;

} // namespace

void QuickFilePicker::attach(QQmlEngine *engine, QQuickWindow *window)
{
    m_engine = engine;
    m_window = window;
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pick(FilePickRequest request)
{
    // Both are QPointers, so this also catches an engine or window destroyed since attach().
    if (!m_engine || !m_window) {
        qCWarning(lcPlatform) << "file dialog asked for before the window exists";
        co_return std::nullopt;
    }
    if (m_dialog) {
        // One dialog at a time; a second request while one is open is a cancel.
        co_return std::nullopt;
    }
    QQmlComponent component(m_engine);
    component.setData(QByteArray(kDialog.data(), kDialog.size()), QUrl());
    // Owned by the picker only until the dialog exists; on failure it is deleted by hand below.
    auto *reply = new FileDialogReply(this);
    const QString folder = request.folder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : request.folder;
    // Handed over as initial properties because the dialog opens in Component.onCompleted: values
    // set after creation would come too late, and the required reply would be missing.
    QVariantMap properties{
        {QStringLiteral("reply"), QVariant::fromValue<QObject *>(reply)},
        {QStringLiteral("title"), request.title},
        {QStringLiteral("fileMode"), request.kind == FilePickRequest::Kind::Save ? kSaveFile : kOpenFile},
        {QStringLiteral("nameFilters"), QStringList{nameFilterFor(request.extensions)}},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
        {QStringLiteral("parentWindow"), QVariant::fromValue<QWindow *>(m_window.data())},
    };
    if (request.kind == FilePickRequest::Kind::Save && !request.suggestedName.isEmpty()) {
        // Only the name is taken: the folder is the dialog's to choose.
        const QString name = QFileInfo(request.suggestedName).fileName();
        // With folder "/docs", a suggested "old/list.txt" preselects "/docs/list.txt".
        properties.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder).filePath(name)));
    }
    QObject *dialog = component.createWithInitialProperties(properties);
    if (!dialog) {
        qCWarning(lcPlatform).noquote() << "no file dialog:" << component.errorString();
        delete reply;
        co_return std::nullopt;
    }
    dialog->setParent(this);
    // From here the reply goes when the dialog does, so one deleteLater() frees both.
    reply->setParent(dialog);
    m_dialog = dialog;
    const QUrl chosen = co_await qCoro(reply, &FileDialogReply::finished);
    dialog->deleteLater();
    // deleteLater() destroys the dialog only later, from the event loop; until then the QPointer
    // would stay set and a new request would be refused.
    m_dialog = nullptr;
    // reject() sends an empty URL, which is not a local file, so a cancel ends here, as does a
    // choice that has no local path.
    if (!chosen.isLocalFile())
        co_return std::nullopt;
    co_return chosen.toLocalFile();
}

void FileDialogReply::accept(const QUrl &file)
{
    emit finished(file);
}

void FileDialogReply::reject()
{
    emit finished(QUrl());
}

} // namespace corvane::platform
