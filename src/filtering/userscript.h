#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvane::filtering {

// An installed entry of the user-script store (a user script, or one content script of a converted
// extension). Only the fields the request rule compiler reads are here so far; the store fills the
// rest when it lands.
struct UserScript {
    QString id;
    QString name;
    bool enabled = true;
    QList<QJsonObject> dnrRules; // the extension's declarative request rules
};

} // namespace corvane::filtering
