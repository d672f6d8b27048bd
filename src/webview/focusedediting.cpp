/*
 * Remembers which object last held a focus worth editing and runs editing commands on it. Focus
 * changes of the application feed noteFocus, which ignores menus, buttons and window roots. run
 * takes the current focus if it can be edited, else the remembered one, and tries the web view's
 * action, then the object's own method, then key events.
 */
#include "webview/focusedediting.h"

#include "webview/quickwebviewcontroller.h"
#include "webview/usergesturetracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace corvane::webview {

namespace {

// The engine's action name and a text field's method of each editing key.
struct EditCommand {
    QKeySequence::StandardKey key;
    const char *action;
    // A full signature with its parentheses, because indexOfMethod does not match a bare name.
    const char *method;
};

constexpr EditCommand kCommands[] = {
    {QKeySequence::Undo, "Undo", "undo()"},
    {QKeySequence::Redo, "Redo", "redo()"},
    {QKeySequence::Cut, "Cut", "cut()"},
    {QKeySequence::Copy, "Copy", "copy()"},
    {QKeySequence::Paste, "Paste", "paste()"},
    {QKeySequence::SelectAll, "SelectAll", "selectAll()"},
};

const EditCommand *commandOf(QKeySequence::StandardKey key)
{
    // Null for a key outside the table, which makes run do nothing.
    for (const EditCommand &c : kCommands) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

// Focus that only passes through: a pop-up's (a menu, its items), a button's (the one that opened
// the menu takes it on the click) and the window's own root, which a closing pop-up gives the
// focus to. None of them has anything to edit.
bool passesThrough(QObject *object)
{
    // Null and objects that are not items, such as a window, count as passing too.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return true;
    if (item->window() && item == item->window()->contentItem())
        return true;
    if (item->inherits("QQuickAbstractButton"))
        return true;
    // Looks at the ancestors as well, so anything inside a pop-up passes, even a text field there.
    // Reaching the window's root without meeting a pop-up means the item is ordinary content, and
    // only the root itself passes.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->inherits("QQuickPopupItem") || i->inherits("QQuickOverlay"))
            return true;
        if (!i->parentItem() && i->inherits("QQuickRootItem"))
            return i == item;
    }
    return false;
}

WebInputArea *webAreaOf(QObject *object)
{
    // Starts at the object itself and climbs, since the focus may sit on a child of the input
    // area.
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        if (auto *area = qobject_cast<WebInputArea *>(item))
            return area;
    }
    return nullptr;
}

void sendKey(QObject *target, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (!target || bindings.isEmpty())
        return;
    // Only the first binding and its first key combination are sent: where that is Ctrl+C, the
    // events carry C with Control.
    const QKeyCombination combination = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

FocusedEditing::FocusedEditing()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusObjectChanged, this, &FocusedEditing::noteFocus);
        // The signal reports later changes only, so the focus held now is noted by hand.
        noteFocus(QGuiApplication::focusObject());
    }
}

void FocusedEditing::noteFocus(QObject *object)
{
    // A null or passing focus leaves the earlier object in place. The QPointer turns null when
    // that object is destroyed, so target() may return null.
    if (object && !passesThrough(object))
        m_last = object;
}

QObject *FocusedEditing::target() const
{
    QObject *now = QGuiApplication::focusObject();
    if (now && !passesThrough(now))
        return now;
    return m_last.data();
}

void FocusedEditing::run(QKeySequence::StandardKey key)
{
    QObject *target = this->target();
    const EditCommand *command = commandOf(key);
    if (!target || !command)
        return;
    // The focus goes back before the command runs, so the command meets the field as the active
    // one. A hidden item is not given the focus.
    auto *item = qobject_cast<QQuickItem *>(target);
    if (item && !item->hasActiveFocus() && item->isVisible())
        item->forceActiveFocus();
    if (WebInputArea *area = webAreaOf(target)) {
        if (QuickWebViewController *controller = area->controller())
            controller->runEditAction(QString::fromLatin1(command->action));
        // Ends here even without a controller: a web view never falls through to the method or key
        // route.
        return;
    }
    const QMetaObject *meta = target->metaObject();
    // -1 when the object has no such method, which leaves the key events below.
    const int method = meta->indexOfMethod(command->method);
    if (method >= 0) {
        meta->method(method).invoke(target);
        return;
    }
    sendKey(target, key);
}

} // namespace corvane::webview
