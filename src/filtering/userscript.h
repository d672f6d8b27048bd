#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::filtering {

// One installed entry of the user-script store: a user script, a built-in script, or one content
// script of a converted browser extension. An extension is the group of entries that share its
// extension id; only the group's first entry carries the folder, pages, icon, permissions and
// request rules. Built with designated initialisers (id, name and content, then any other field by
// name); the store, the installers, matching and the request rule compiler read it.
struct UserScript {
    QString id;
    QString name;
    QString description{};
    QString version = QStringLiteral("1.0");
    QString author{};
    QString scriptNamespace{}; // "namespace" in JSON
    QString content{};
    QStringList matchPatterns{};
    QStringList excludePatterns{};
    QStringList grants{};
    QString runAt = QStringLiteral("document-idle");
    QString sourceType = QStringLiteral("userscript");
    bool enabled = true;
    std::optional<QString> sourceUrl{};
    std::optional<QString> iconBase64{};
    std::optional<QString> homepageUrl{};
    std::optional<QString> extensionDir{};
    std::optional<QString> popupPath{};
    std::optional<QString> optionsPath{};
    QMap<QString, QString> resources{};
    QMap<QString, QString> resourceUrls{};
    QStringList connectHosts{};
    QStringList declaredPermissions{};
    QStringList hostPermissions{};
    QList<QJsonObject> dnrRules{}; // the extension's declarative request rules
    bool allFrames = false;
    bool allowedInPrivate = false;
    QString incognitoMode = QStringLiteral("spanning");

    // The stored form: every key in member order, the first fourteen always, the rest only when set
    // (lists and maps when not empty, flags when on, incognitoMode when not "spanning").
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;
    // Lenient reading: absent keys take their defaults (name "Unnamed", content ""); a key of the
    // wrong type fails with a message, which callers treat as a corrupt entry.
    static platform::Result<UserScript, QString> fromJson(const QJsonObject &json);

    bool isExtension() const;
    bool canRunInPrivate() const { return incognitoMode != QLatin1StringView("not_allowed"); }
    bool runsInPrivate() const { return canRunInPrivate() && allowedInPrivate; }
    bool hasHomepage() const { return homepageUrl && !homepageUrl->isEmpty(); }
    std::optional<QString> popupFilePath() const { return resolveDeclaredExtensionPage(popupPath); }
    std::optional<QString> optionsFilePath() const { return resolveDeclaredExtensionPage(optionsPath); }
    bool hasPopup() const { return popupFilePath().has_value(); }
    // The package's icon as a picture provider's source (empty for none). The icon stays held for
    // the extension's id while the program runs, so every view of it shares one copy; the provider
    // decodes it within its limits, off the UI thread.
    QString iconSource() const;
    bool hasOptions() const { return optionsFilePath().has_value(); }

    // The entry's extension folder when it is one: a folder directly inside the extensions folder.
    // Any other stored value names no folder, so nothing outside it is ever read or deleted.
    std::optional<QString> managedExtensionDir() const;
    // The file of a page the manifest declares (popup, options), found on disk whatever the letter
    // case of its name: the file itself, a page inside a declared folder, or a declared name with an
    // ending added; the declared candidate when nothing exists. None without a folder, for an empty
    // path or one with a ".." segment.
    std::optional<QString> resolveDeclaredExtensionPage(const std::optional<QString> &path) const;
};

// A change of the store: "installed", "reloaded", "enabled", "disabled" or "removed", with the
// entry it concerns (none for a whole reload).
struct UserScriptEvent {
    QString kind;
    std::optional<UserScript> script;

    QString toString() const;
};

// A path inside root, found whatever the letter case of each segment (the exact name first); none
// when nothing of that name exists. relative uses "/" and holds no "." or ".." segment.
std::optional<QString> findPathIgnoringCase(const QString &root, const QString &relative);

} // namespace corvane::filtering
