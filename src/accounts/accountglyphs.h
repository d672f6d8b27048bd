#pragma once

#include "uikit/platformglyphs.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::accounts {

// The account screens' icons beyond the shared set: a few more of the rounded icon font (sync,
// person with plus, manage accounts, log out, restore ...) and the Google and Apple brand logos of
// the shared brand font.
class AccountGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AccountGlyphs *create(QQmlEngine *, QJSEngine *);

    // By name: "sync", "personAdd", "manageAccounts", "logout", "restore", "shield", "person",
    // "bookmarks", "history", "tabs", "library", "playHistory", "privateBrowsing", "passwords",
    // "extensions", "webSignIn", "deleteForever", "google", "apple", and the shared set's names.
    Q_INVOKABLE corvane::uikit::Glyph glyph(const QString &name) const;

private:
    explicit AccountGlyphs(QObject *parent = nullptr);
};

} // namespace corvane::accounts
