// Installing an extension package: reading it (on a worker), the version gate under the
// extension's install lock, unpacking into a staging folder (on a worker) that replaces the
// installed folder only once the new entries are built, and the entries themselves.
#include "filtering/userscriptservice.h"

#include "filtering/extensionpackage.h"
#include "filtering/logging.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "settings/orderedjson.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <algorithm>

namespace corvane::filtering {

namespace {

using detail::cleanPath;
using detail::extensionGrants;

const QString kHostContent = QStringLiteral("/* Hosted extension \u2014 no content scripts */");

bool isHostBlock(const QJsonObject &rule)
{
    const QJsonValue action = rule.value(QLatin1StringView("action"));
    const QJsonValue condition = rule.value(QLatin1StringView("condition"));
    return action.isObject() && action.toObject().value(QLatin1StringView("type")).toString() == QLatin1StringView("block")
           && condition.isObject()
           && settings::jsonValueAsText(condition.toObject().value(QLatin1StringView("urlFilter"))).startsWith(QLatin1StringView("||"));
}

using Prepared = std::shared_ptr<detail::PreparedPackage>;

bool writeFile(const QString &path, const QByteArray &bytes, QString &error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot make its folder");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// A declared page kept only when its file exists in the folder (whatever the letter case of its
// name, which is then taken as it is on disk) and it lies inside the folder.
std::optional<QString> pageOnDisk(const QString &folder, const std::optional<QString> &path)
{
    // The lookup refuses a ".." segment.
    if (!path)
        return std::nullopt;
    const std::optional<QString> found = findPathIgnoringCase(folder, *path);
    if (!found || !QFileInfo(*found).isFile())
        return std::nullopt;
    return found->mid(folder.size() + 1);
}

// The package's declarative request rules, read only from inside its unpacked folder, capped with
// the host blocks kept first.
QList<QJsonObject> rulesFromFolder(const QString &root, const QJsonArray &resources, const QString &displayName)
{
    QList<QJsonObject> rules;
    for (const QJsonValue &resource : resources) {
        if (!resource.isObject())
            continue;
        const QJsonObject object = resource.toObject();
        if (object.value(QLatin1StringView("enabled")) == QJsonValue(false))
            continue;
        const QString path = settings::jsonValueAsText(object.value(QLatin1StringView("path")));
        if (path.isEmpty() || object.value(QLatin1StringView("path")).isNull())
            continue;
        const std::optional<QString> file = findPathIgnoringCase(root, path);
        if (!file || !QFileInfo(*file).isFile()) {
            qCWarning(lcExtensions).noquote() << "[DNR] rules file missing:" << path;
            continue;
        }
        QFile in(*file);
        if (!in.open(QIODevice::ReadOnly)) {
            qCWarning(lcExtensions).noquote() << "[DNR]" << path << "parse failed:" << in.errorString();
            continue;
        }
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &parse);
        if (parse.error != QJsonParseError::NoError) {
            qCWarning(lcExtensions).noquote() << "[DNR]" << path << "parse failed:" << parse.errorString();
            continue;
        }
        for (const QJsonValue &rule : doc.array()) {
            if (rule.isObject())
                rules.append(rule.toObject());
        }
    }
    if (rules.size() > UserScriptService::kMaxRules) {
        // Host-block rules first, then the others, so the cap keeps what blocks the most.
        QList<QJsonObject> kept;
        for (const QJsonObject &rule : std::as_const(rules)) {
            if (kept.size() < UserScriptService::kMaxRules && isHostBlock(rule))
                kept.append(rule);
        }
        for (const QJsonObject &rule : std::as_const(rules)) {
            if (kept.size() < UserScriptService::kMaxRules && !isHostBlock(rule))
                kept.append(rule);
        }
        qCInfo(lcExtensions).noquote()
            << QStringLiteral("[DNR] rule cap: kept %1 of %2 for %3 (host-block-first; bounds memory)")
                   .arg(kept.size())
                   .arg(rules.size())
                   .arg(displayName);
        rules = kept;
    }
    if (!rules.isEmpty())
        qCInfo(lcExtensions).noquote() << QStringLiteral("[DNR] loaded %1 rules for %2").arg(rules.size()).arg(displayName);
    return rules;
}

// Unpacks into the staging folder on a worker and loads the request rules from it. The archive was
// checked when it was opened (names, sizes, no shared bytes), and no entry inflates past the size
// it states, so the folder never outgrows the budget; any file that cannot be written fails the
// whole unpack, which leaves no folder behind and the package with its error.
void unpackPackage(Prepared package, QString staging)
{
    const QString id = *package->extensionId;
    const auto dropFolder = [&] {
        QDir(staging).removeRecursively();
        package->stagedDir.reset();
        package->popupPath.reset();
        package->optionsPath.reset();
    };
    const platform::Result<ExtensionArchive, QString> archive = ExtensionArchive::open(package->zip);
    if (!archive || (QFileInfo::exists(staging) && !QDir(staging).removeRecursively()) || !QDir().mkpath(staging)) {
        qCWarning(lcExtensions).noquote() << "[UserScriptService] disk unpack failed:"
                                          << (archive ? QStringLiteral("cannot make %1").arg(staging) : archive.error());
        package->error = archive ? QStringLiteral("Could not unpack \"%1\".").arg(package->displayName) : archive.error();
        dropFolder();
        return;
    }
    const QString root = QDir::cleanPath(staging);
    qint64 written = 0;
    for (int i = 0; i < archive->count(); ++i) {
        const ExtensionArchive::Entry &entry = archive->entries().at(i);
        if (entry.isDir)
            continue;
        const QString path = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
            continue;
        // Checked extraction: no absolute path, no link, nothing that lands outside the folder.
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + path);
        if (!ExtensionArchive::staysInside(path) || entry.isSymLink || !target.startsWith(root + QLatin1Char('/'))) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] skip" << path + QStringLiteral(": not a plain file inside the package");
            continue;
        }
        const platform::Result<QByteArray, QString> bytes = archive->read(i);
        QString error;
        if (!bytes)
            error = bytes.error();
        else if (written + bytes->size() > ExtensionArchive::kMaxTotalBytes)
            error = QStringLiteral("The package would unpack to more than %1 MiB.").arg(ExtensionArchive::kMaxTotalBytes >> 20);
        else if (QString why; !writeFile(target, *bytes, why))
            error = QStringLiteral("Could not write %1 of \"%2\": %3").arg(path, package->displayName, why);
        if (!error.isEmpty()) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] unpack failed:" << error;
            package->error = error;
            dropFolder();
            return;
        }
        written += bytes->size();
    }
    package->stagedDir = root;
    package->popupPath = pageOnDisk(root, package->popupPath);
    package->optionsPath = pageOnDisk(root, package->optionsPath);
    qCInfo(lcExtensions).noquote() << QStringLiteral("[UserScriptService] unpacked %1 to %2 (popup=%3, options=%4)")
                                          .arg(id, root, package->popupPath ? QStringLiteral("true") : QStringLiteral("false"),
                                               package->optionsPath ? QStringLiteral("true") : QStringLiteral("false"));

    package->rules = rulesFromFolder(root, package->ruleResources, package->displayName);
}

// Moves a folder out of the way at once and deletes it on a worker, so a new folder of the same
// name is never touched by the deletion.
void trashFolder(const QString &folder, const QString &tag)
{
    if (!QFileInfo(folder).isDir())
        return;
    const QString aside = QFileInfo(folder).absolutePath() + QStringLiteral("/.%1-%2-%3").arg(tag, QFileInfo(folder).fileName()).arg(platform::Clock::instance().now().toMSecsSinceEpoch());
    const QString target = QFile::rename(folder, aside) ? aside : folder;
    [[maybe_unused]] QFuture<bool> removal = QtConcurrent::run([target] { return QDir(target).removeRecursively(); });
}

// The list entries a package installs as: one per content-script block, or a host entry when it has
// none; the first carries what belongs to the extension as a whole.
QList<UserScript> entriesOf(const detail::PreparedPackage &package, const std::optional<QString> &folder)
{
    const QString idPart = package.extensionId ? *package.extensionId
                                               : QString::number(platform::Clock::instance().now().toMSecsSinceEpoch());
    const QString sourceType = package.sourceUrl.contains(QLatin1StringView("#firefox-xpi")) ? QStringLiteral("xpi")
                                                                                             : QStringLiteral("crx");
    QList<UserScript> created;
    const auto base = [&](QString id, QString name) {
        UserScript entry{.id = std::move(id), .name = std::move(name), .description = package.description, .version = package.version};
        entry.grants = extensionGrants();
        entry.sourceType = sourceType;
        entry.enabled = package.enabled;
        entry.sourceUrl = package.sourceUrl;
        entry.allowedInPrivate = package.allowedInPrivate;
        entry.incognitoMode = package.incognitoMode;
        return entry;
    };
    if (package.blocks.isEmpty()) {
        UserScript host = base(QStringLiteral("crx_%1_host").arg(idPart), package.displayName);
        host.content = kHostContent;
        created.append(host);
    }
    for (qsizetype i = 0; i < package.blocks.size(); ++i) {
        const detail::PreparedPackage::Block &block = package.blocks.at(i);
        UserScript entry = base(QStringLiteral("crx_%1_%2").arg(idPart).arg(i),
                                i == 0 ? package.displayName : QStringLiteral("%1 [%2]").arg(package.displayName).arg(i));
        entry.content = block.content;
        entry.matchPatterns = block.matches;
        entry.excludePatterns = block.excludes;
        entry.runAt = block.runAt;
        entry.allFrames = block.allFrames;
        created.append(entry);
    }
    UserScript &first = created.first();
    first.iconBase64 = package.icon;
    first.homepageUrl = package.homepage;
    first.extensionDir = folder;
    first.popupPath = folder ? package.popupPath : std::nullopt;
    first.optionsPath = folder ? package.optionsPath : std::nullopt;
    first.declaredPermissions = package.preview.permissions;
    first.hostPermissions = package.preview.hostPermissions;
    first.dnrRules = package.rules;
    return created;
}

// True when the package has files to serve from a folder of its own.
bool wantsFolder(const detail::PreparedPackage &package)
{
    return package.extensionId
           && ((package.popupPath && !package.popupPath->isEmpty()) || (package.optionsPath && !package.optionsPath->isEmpty())
               || package.background || package.requestRules || package.locales);
}

// True when the package brings something this browser runs.
bool hasSupportedContent(const detail::PreparedPackage &package)
{
    return !package.blocks.isEmpty() || !package.rules.isEmpty()
           || (package.stagedDir && (package.popupPath || package.optionsPath || package.background));
}

void discardStaging(const detail::PreparedPackage &package)
{
    if (package.stagedDir)
        trashFolder(*package.stagedDir, QStringLiteral("discarded"));
}

// Puts the staged folder in the place of the installed one, which goes once the new one is in;
// false when that failed (the installed folder is back in its place).
bool swapInFolder(const detail::PreparedPackage &package, const QString &folder, const QString &extensionsDir)
{
    const QString aside = extensionsDir + QStringLiteral("/.replaced-") + *package.extensionId;
    if (QFileInfo::exists(aside))
        QDir(aside).removeRecursively();
    const bool hadFolder = QFileInfo(folder).isDir();
    if ((hadFolder && !QFile::rename(folder, aside)) || !QFile::rename(*package.stagedDir, folder)) {
        if (hadFolder && !QFileInfo::exists(folder))
            QFile::rename(aside, folder);
        return false;
    }
    if (hadFolder)
        trashFolder(aside, QStringLiteral("old"));
    return true;
}

} // namespace

QCoro::Task<InstallResult> UserScriptService::installFromCrxBytes(QByteArray bytes, std::optional<QString> name,
                                                                  QString sourceUrl)
{
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] install start \u2014 bytes=%1 name=%2 sourceUrl=%3")
                                          .arg(bytes.size())
                                          .arg(name.value_or(QStringLiteral("?")), QUrl(sourceUrl).adjusted(QUrl::RemoveQuery).toString());
    Prepared package = co_await QtConcurrent::run(&detail::preparePackage, bytes, name, sourceUrl);
    if (!package->error.isEmpty())
        co_return ExtensionInstallError::invalidPackage(package->error);
    co_return co_await commitPackage(package);
}

// The installed entry that stays when the package is no newer (none: the package goes in). Either
// way the package keeps the installed one's switches.
std::optional<UserScript> UserScriptService::installedToKeep(detail::PreparedPackage &package, int collapsed)
{
    const auto installed = std::find_if(m_scripts.cbegin(), m_scripts.cend(),
                                        [&](const UserScript &entry) { return package.sameExtensionIdentity(entry); });
    if (installed == m_scripts.cend())
        return std::nullopt;
    package.enabled = installed->enabled;
    package.allowedInPrivate = installed->allowedInPrivate;
    if (compareExtensionVersions(package.version, installed->version) > 0)
        return std::nullopt;
    if (collapsed > 0)
        save();
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] already installed \u2014 keeping %1 v%2 instead of v%3")
                                          .arg(installed->name, installed->version, package.version);
    return *installed;
}

// The caches and folders of the entries an install replaces.
void UserScriptService::retireReplaced(const QList<UserScript> &replaced, const std::optional<QString> &folder)
{
    for (const UserScript &entry : replaced) {
        invalidateInjectionCache(entry.id);
        // A folder of the old install that the new one does not reuse goes with it.
        if (const std::optional<QString> old = entry.managedExtensionDir(); old && old != folder) {
            invalidateI18nCache(old);
            trashFolder(*old, QStringLiteral("old"));
        }
    }
}

// The new entries in the list, in the record and in the history; the replaced ones out of the cloud.
void UserScriptService::storeInstalled(const detail::PreparedPackage &package, const QList<UserScript> &created,
                                       const QList<UserScript> &replaced, const QList<UserScript> &kept)
{
    const UserScript &first = created.first();
    QStringList newIds;
    for (const UserScript &entry : created)
        newIds.append(entry.id);
    replaceList(kept + created);
    save();
    if (!package.sourceUrl.trimmed().isEmpty())
        recordInstallHistory(package.sourceUrl, first.name);
    // Replaced entries whose ids the new install does not reuse leave the cloud too, so a pull cannot
    // bring them back beside the new ones.
    for (const UserScript &entry : replaced) {
        if (!newIds.contains(entry.id))
            mirrorDeletion(entry.id);
    }
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] install OK \u2014 name=\"%1\" id=%2 dnrRules=%3 matches=%4 runAt=%5")
                                          .arg(first.name, first.id)
                                          .arg(first.dnrRules.size())
                                          .arg(first.matchPatterns.size())
                                          .arg(first.runAt);
}

QCoro::Task<InstallResult> UserScriptService::commitPackage(std::shared_ptr<detail::PreparedPackage> package)
{
    InstallLock lock = co_await acquireExtensionInstallLock(package->lockKey);
    const int collapsed = collapseDuplicateScriptIds();
    if (const std::optional<UserScript> keep = installedToKeep(*package, collapsed))
        co_return *keep;

    const QString extensionsDir = platform::Paths::instance().extensionsDir();
    if (wantsFolder(*package)) {
        const QString staging = extensionsDir + QStringLiteral("/.staging-") + *package->extensionId;
        co_await QtConcurrent::run(&unpackPackage, package, staging);
        if (!package->error.isEmpty())
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_package_unpack"), {{QStringLiteral("name"), package->displayName}},
                                                    package->error);
    } else {
        package->popupPath.reset();
        package->optionsPath.reset();
    }
    if (!hasSupportedContent(*package)) {
        discardStaging(*package);
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_nothing_to_run"), {{QStringLiteral("name"), package->displayName}});
    }

    // The new entries first; the installed ones go only once the new folder is in place.
    const std::optional<QString> folder =
        package->stagedDir ? std::optional<QString>(extensionsDir + QLatin1Char('/') + *package->extensionId) : std::nullopt;
    const QList<UserScript> created = entriesOf(*package, folder);

    // The entries this install replaces (a load may have changed the list while the package was read).
    QList<UserScript> replaced;
    QList<UserScript> kept;
    for (const UserScript &entry : std::as_const(m_scripts))
        (package->sameExtensionIdentity(entry) ? replaced : kept).append(entry);

    if (folder) {
        if (!swapInFolder(*package, *folder, extensionsDir)) {
            discardStaging(*package);
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_write_failed"), {{QStringLiteral("name"), package->displayName}});
        }
        invalidateI18nCache(folder);
    }
    retireReplaced(replaced, folder);
    storeInstalled(*package, created, replaced, kept);
    const UserScript result = created.first();
    fire(QStringLiteral("installed"), result);
    lock.release();
    co_return result;
}

QCoro::Task<InstallResult> UserScriptService::installFromXpiBytes(QByteArray bytes, std::optional<QString> name,
                                                                  QString sourceUrl)
{
    qCInfo(lcExtensions).noquote() << QStringLiteral("[XPI] install from bytes \u2014 len=%1 name=%2 sourceUrl=%3")
                                          .arg(bytes.size())
                                          .arg(name.value_or(QStringLiteral("null")), QUrl(sourceUrl).adjusted(QUrl::RemoveQuery).toString());
    if (!sourceUrl.contains(QLatin1StringView("#firefox-xpi")))
        sourceUrl += QStringLiteral("#firefox-xpi");
    co_return co_await installFromCrxBytes(std::move(bytes), std::move(name), std::move(sourceUrl));
}

} // namespace corvane::filtering
