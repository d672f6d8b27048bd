#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace corvane::settings {

// Percent-encodes text as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, everything
// else becomes the escapes of its UTF-8 bytes (a space is %20, never "+").
QString encodeUriComponent(const QString &text);

// A neutral icon drawn from a name's first letter (white on a grey rounded square), as an image
// address a view shows without any request: the icon of every built-in engine and provider, and of
// a user's engine that names no icon of its own.
QString letterTile(const QString &name);

// One of the built-in search engines. The browser preferences name the chosen one by id; custom
// engines live with the main navigation, not here.
struct SearchEngine {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString searchUrl MEMBER searchUrl CONSTANT)
    Q_PROPERTY(QString faviconUrl MEMBER faviconUrl CONSTANT)
    Q_PROPERTY(QString homeUrl READ homeUrl CONSTANT)
public:
    QString id;
    QString name;
    // Ends with the query key and "="; the encoded query is appended as it is.
    QString searchUrl;
    QString faviconUrl;

    Q_INVOKABLE QString search(const QString &query) const;
    // scheme://host/ of the search URL; the fallback engine's home page when that has no host.
    QString homeUrl() const;

    // The built-in engines in display order; the first is the fallback.
    static const QList<SearchEngine> &builtIn();
    // The engine with exactly this id, else the fallback (so custom engine ids give the fallback).
    static const SearchEngine &byId(const QString &id);
};

// One of the built-in AI answer providers that typed searches go to while AI search is on.
struct AiProvider {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString searchUrl MEMBER searchUrl CONSTANT)
    Q_PROPERTY(QString faviconUrl MEMBER faviconUrl CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
public:
    QString id;
    QString name;
    QString searchUrl;
    QString faviconUrl;
    QString description;

    Q_INVOKABLE QString search(const QString &query) const;

    static const QList<AiProvider> &builtIn();
    static const AiProvider &byId(const QString &id);
};

} // namespace corvane::settings

Q_DECLARE_METATYPE(corvane::settings::SearchEngine)
Q_DECLARE_METATYPE(corvane::settings::AiProvider)
