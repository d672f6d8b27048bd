#pragma once

#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace corvane::filteringtest {

using Files = QList<std::pair<QString, QByteArray>>;

// An install's outcome as the tests read it: "installed", or the message the user is shown (in the
// test's language) followed, where the reader gave one, by its own reason: "shown | reason".
QString outcomeOf(const filtering::InstallResult &result);
// The reader's own reason for a refused install, else the message the user is shown.
QString reasonOf(const filtering::InstallResult &result);

// A ZIP archive holding files under the given names, in that order.
QByteArray zipOf(const Files &files);
// The archive of a manifest and its files.
QByteArray packageOf(const QJsonObject &manifest, const Files &files = {});
// A folder of files (parents made); returns the folder.
QString writeTree(const QString &folder, const Files &files);

// A fresh 2048-bit RSA key of the test and the extension id its public key gives.
struct SigningKey {
    QByteArray publicKeyDer;
    QString extensionId;
    std::shared_ptr<void> key; // the EVP_PKEY
};
SigningKey makeSigningKey();

// A CRX2 package: the key, a SHA-1 RSA signature of the archive, then the archive.
QByteArray crx2Of(const QByteArray &zip, const SigningKey &key);
// A CRX3 package: a header naming the key's id in its signed data, with one RSA proof (SHA-256) of
// the key over the signed data and the archive, then the archive.
QByteArray crx3Of(const QByteArray &zip, const SigningKey &key);

// Packages made by the tools themselves, where scripts/setup installs them: Debian's chromium packs
// the folder with the key (a CRX3), npm's web-ext builds the folder into an XPI. Each runs in a
// scratch folder of its own (its own home and, for chromium, its own profile) and is killed when it
// has not finished within two minutes. error says which tool is missing or what it printed.
struct ToolPackage {
    QByteArray bytes;
    QString error;
};
ToolPackage packWithChromium(const QString &folder, const SigningKey &key);
ToolPackage buildWithWebExt(const QString &folder);

// The user-script store over a scratch folder: its own Paths (documents under root), in-memory
// preferences, a fake clock at a fixed wall time, and a store of its own that a test hands on.
struct ExtensionFixture {
    QString root;
    platform::Paths paths;
    platform::PrefsStore prefs;
    platform::FakeClock clock;
    std::unique_ptr<filtering::UserScriptService> store;

    ExtensionFixture();
    ~ExtensionFixture();

    // The store made again over docs, the cloud it syncs through (before anything is installed).
    void useCloud(platform::CloudDocs *docs);

    QString extensionsDir() const { return paths.extensionsDir(); }
    // The store as stored: the ids of corvane_userscripts_v1, in order.
    QStringList storedIds() const;
    QList<filtering::UserScriptEvent> events;
    // Lets queued events and worker results arrive.
    void settle();
};

} // namespace corvane::filteringtest
