#pragma once

#include "filtering/extensionpermissionpreview.h"
#include "filtering/userscript.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane::filtering::detail {

// Everything read from one package before anything is written.
struct PreparedPackage {
    struct Block {
        QStringList matches;
        QStringList excludes;
        QString runAt;
        bool allFrames = false;
        QString content;
    };

    QByteArray zip;
    QString sourceUrl;
    QString displayName;
    QString version;
    QString description;
    ExtensionPermissionPreview preview;
    std::optional<QString> icon;
    std::optional<QString> extensionId;
    QString normalisedSource;
    bool realSource = false;
    QString lowerName;
    QString lockKey;
    std::optional<QString> homepage;
    std::optional<QString> popupPath;
    std::optional<QString> optionsPath;
    bool background = false;
    bool requestRules = false;
    bool locales = false;
    QString incognitoMode;
    QJsonArray ruleResources;
    QList<Block> blocks;

    // Filled by the unpack.
    std::optional<QString> stagedDir;
    QList<QJsonObject> rules;
    // Carried from the installed extension it replaces.
    bool enabled = true;
    bool allowedInPrivate = false;
    QString error;

    // Whether an installed entry is this package's extension: by id, else by source, else by name.
    bool sameExtensionIdentity(const UserScript &entry) const;
};

// Reads a package (CRX2, CRX3 or a bare ZIP) on the installer's worker: archive, manifest, names,
// permissions, icon, id, declared pages and the content-script bodies. Nothing is written; a package
// that cannot be installed comes back with its error set.
std::shared_ptr<PreparedPackage> preparePackage(QByteArray bytes, std::optional<QString> name, QString sourceUrl);

// The first content-script pattern of the manifest that is no match pattern, as the install's
// message; none when every one is.
std::optional<QString> contentScriptPatternError(const QJsonObject &manifest);

// The grants every content script of a converted extension gets.
const QStringList &extensionGrants();

// A path the manifest names: trimmed, cut at "?" and "#", leading slashes removed; none when empty.
std::optional<QString> cleanPath(const QJsonValue &value);

} // namespace corvane::filtering::detail
