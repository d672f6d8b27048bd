#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The desktop application menu's content: six submenus of a classic menu bar, each item a command
// id for the page's desktop command handler and the text of its shortcut (shown only; the keys are
// served elsewhere). DesktopApplicationMenuButton.qml lays it out.
class DesktopApplicationMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{title, items: [{text, command, shortcut, divider}]}] in the app's language.
    Q_PROPERTY(QVariantList submenus READ submenus CONSTANT)
public:
    struct Item {
        QString submenu; // catalog key of its submenu
        QString textKey; // catalog key; empty for a divider
        QString command;
        QString shortcut;
    };
    using QObject::QObject;

    static const QList<Item> &items();
    static QStringList commandIds();
    QVariantList submenus() const;
};

} // namespace corvane::chrome
