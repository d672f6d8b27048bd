#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>

namespace corvane::webview {

// The editing commands (undo, redo, cut, copy, paste, select all) of a menu act on the page or
// field the user was in before the menu opened: the focus a menu or another pop-up takes is not
// remembered, so the command goes to what had it last. A web view gets the engine's own editing
// action, a text field its own method; anything else gets the command's key. The composition root
// makes the one object before any window is shown, and hands it to the commands that edit.
class FocusedEditing : public QObject {
    Q_OBJECT
public:
    // Starts remembering the focus of the running application.
    FocusedEditing();

    // Runs the editing command of the key on the remembered focus, or on the current one.
    void run(QKeySequence::StandardKey key);
    // What the command would go to now.
    QObject *target() const;

private:
    void noteFocus(QObject *object);
    QPointer<QObject> m_last;
};

} // namespace corvane::webview
