#pragma once

#include "platform/filepicker.h"

#include <QPointer>
#include <QUrl>

class QQmlEngine;
class QQuickWindow;

namespace corvane::platform {

// Qt Quick's file dialogs, shown over the main window: the desktop's own dialog where the platform
// theme offers one, Qt's otherwise. Until attach() it has no window and cancels every request.
class QuickFilePicker : public FilePicker {
    Q_OBJECT
public:
    using FilePicker::FilePicker;

    // The engine that builds the dialogs and the window they belong to.
    void attach(QQmlEngine *engine, QQuickWindow *window);

    // The dialog now open (a FileDialog), for window tests; null when none is.
    QObject *openDialog() const { return m_dialog; }

protected:
    QCoro::Task<std::optional<QString>> pick(FilePickRequest request) override;

private:
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_dialog;
};

// What the dialog reports back: the chosen file, or nothing. Called from the dialog's handlers.
class FileDialogReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void accept(const QUrl &file);
    Q_INVOKABLE void reject();

signals:
    void finished(const QUrl &file);
};

} // namespace corvane::platform
