// Installing an extension package: reading it (on a worker), the version gate under the
// extension's install lock, unpacking into a staging folder (on a worker) that replaces the
// installed folder only once the new entries are built, and the entries themselves.
#include "filtering/userscriptservice.h"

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

const QStringList &extensionGrants()
{
    static const QStringList grants{
        QStringLiteral("GM_addStyle"),        QStringLiteral("GM_getValue"),       QStringLiteral("GM_setValue"),
        QStringLiteral("GM_deleteValue"),     QStringLiteral("GM_listValues"),     QStringLiteral("GM_xmlhttpRequest"),
        QStringLiteral("GM_openInTab"),       QStringLiteral("GM_setClipboard"),   QStringLiteral("GM_notification"),
        QStringLiteral("GM_download"),        QStringLiteral("GM_getResourceText"), QStringLiteral("GM_getResourceURL"),
        QStringLiteral("GM_cookie"),          QStringLiteral("unsafeWindow")};
    return grants;
}

const QString kHostContent = QStringLiteral("/* Hosted extension \u2014 no content scripts */");

// Cut at "#", trimmed, trailing slashes removed.
QString normalisedSourceOf(const QString &source)
{
    QString out = source.section(QLatin1Char('#'), 0, 0).trimmed();
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

QString withoutSiblingNumber(const QString &name)
{
    static const QRegularExpression sibling(QStringLiteral("\\s\\[\\d+\\]$"));
    return QString(name).remove(sibling).trimmed().toLower();
}

// A path the manifest names: trimmed, cut at "?" and "#", leading slashes removed; none when empty.
std::optional<QString> cleanPath(const QJsonValue &value)
{
    QString path = value.toString().trimmed();
    path = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString manifestError(const QString &what) { return QStringLiteral("Invalid extension manifest: %1.").arg(what); }

// A manifest text field: absent gives the fallback; anything but text is a fault.
std::optional<QString> manifestText(const QJsonObject &manifest, const char *key, const QString &fallback, QString &error)
{
    const QJsonValue value = manifest.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString()) {
        error = manifestError(QStringLiteral("\"%1\" is not text").arg(QLatin1StringView(key)));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QStringList> textList(const QJsonObject &object, const char *key, const QString &where, QString &error)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    QStringList out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (value.isArray()) {
        bool allText = true;
        for (const QJsonValue &item : value.toArray()) {
            allText = allText && item.isString();
            out.append(item.toString());
        }
        if (allText)
            return out;
    }
    error = manifestError(QStringLiteral("\"%1.%2\" is not a list of text").arg(where, QLatin1StringView(key)));
    return std::nullopt;
}

bool isHostBlock(const QJsonObject &rule)
{
    const QJsonValue action = rule.value(QLatin1StringView("action"));
    const QJsonValue condition = rule.value(QLatin1StringView("condition"));
    return action.isObject() && action.toObject().value(QLatin1StringView("type")).toString() == QLatin1StringView("block")
        && condition.isObject()
        && settings::jsonValueAsText(condition.toObject().value(QLatin1StringView("urlFilter"))).startsWith(QLatin1StringView("||"));
}

} // namespace

// Everything read from one package before anything is written.
struct detail::PreparedPackage {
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

    bool sameExtensionIdentity(const UserScript &entry) const
    {
        if (!entry.isExtension())
            return false;
        if (extensionId)
            return UserScriptService::extensionIdOf(entry) == extensionId;
        if (realSource && normalisedSourceOf(entry.sourceUrl.value_or(QString())) == normalisedSource)
            return true;
        return withoutSiblingNumber(entry.name) == lowerName;
    }
};

namespace {

using Prepared = std::shared_ptr<detail::PreparedPackage>;

class PackageReader {
public:
    PackageReader(const ExtensionArchive &archive)
        : m_archive(archive)
    {
        const QList<ExtensionArchive::Entry> &entries = archive.entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (!entries.at(i).isDir)
                m_index.insert(UserScriptService::normaliseArchivePath(entries.at(i).name), i);
        }
    }

    std::optional<int> lookup(const QString &path) const
    {
        if (auto it = m_index.constFind(UserScriptService::normaliseArchivePath(path)); it != m_index.cend())
            return *it;
        return UserScriptService::findFileCaseInsensitive(m_archive, path);
    }

    // Text of a file the manifest names, strict UTF-8; none when the archive has no such file.
    std::optional<QString> text(const QString &path, QString &error) const
    {
        const std::optional<int> index = lookup(path);
        if (!index)
            return std::nullopt;
        const platform::Result<QByteArray, QString> bytes = m_archive.read(*index);
        if (!bytes) {
            error = bytes.error();
            return std::nullopt;
        }
        std::optional<QString> decoded = UserScriptService::decodeStrictUtf8(*bytes);
        if (!decoded)
            error = QStringLiteral("Invalid extension: %1 is not valid UTF-8.").arg(path);
        return decoded;
    }

    // The file's bytes when the archive has it and it fits the icon limit.
    std::optional<QByteArray> icon(const QString &path) const
    {
        if (path.isEmpty())
            return std::nullopt;
        const std::optional<int> index = lookup(path);
        if (!index || m_archive.entries().at(*index).size > UserScriptService::kMaxIconBytes)
            return std::nullopt;
        platform::Result<QByteArray, QString> bytes = m_archive.read(*index);
        if (!bytes)
            return std::nullopt;
        return std::move(bytes).value();
    }

private:
    const ExtensionArchive &m_archive;
    QHash<QString, int> m_index;
};

// (size, path) pairs of an icon map, largest first.
QList<std::pair<int, QString>> iconPairs(const QJsonObject &icons)
{
    QList<std::pair<int, QString>> pairs;
    for (auto it = icons.constBegin(); it != icons.constEnd(); ++it) {
        bool ok = false;
        const int size = it.key().toInt(&ok);
        const QString path = settings::jsonValueAsText(it.value());
        if (!path.isEmpty() && !it.value().isNull())
            pairs.append({ok ? size : 0, path});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return pairs;
}

std::optional<QString> findIcon(const QJsonObject &manifest, const PackageReader &reader)
{
    if (const QJsonValue icons = manifest.value(QLatin1StringView("icons")); icons.isObject()) {
        for (const auto &[size, path] : iconPairs(icons.toObject())) {
            if (const std::optional<QByteArray> bytes = reader.icon(path))
                return QString::fromLatin1(bytes->toBase64());
        }
    }
    for (const char *key : {"browser_action", "action", "page_action"}) {
        const QJsonValue action = manifest.value(QLatin1StringView(key));
        if (!action.isObject())
            continue;
        const QJsonValue icon = action.toObject().value(QLatin1StringView("default_icon"));
        QString path;
        if (icon.isString()) {
            path = icon.toString();
        } else if (icon.isObject()) {
            const QList<std::pair<int, QString>> pairs = iconPairs(icon.toObject());
            if (!pairs.isEmpty())
                path = pairs.first().second;
        }
        if (const std::optional<QByteArray> bytes = reader.icon(path))
            return QString::fromLatin1(bytes->toBase64());
    }
    return std::nullopt;
}

QString blockContent(const detail::PreparedPackage &package, const detail::PreparedPackage::Block &block,
                     const QStringList &css, const QStringList &js, const PackageReader &reader, QString &error)
{
    QString content = QStringLiteral("// ==UserScript==\n");
    content += QStringLiteral("// @name         ") + package.displayName + u'\n';
    content += QStringLiteral("// @version      ") + package.version + u'\n';
    content += QStringLiteral("// @description  ") + package.description + u'\n';
    // A block without patterns was given "*://*/*" when it was read.
    for (const QString &pattern : block.matches)
        content += QStringLiteral("// @match        ") + pattern + u'\n';
    for (const QString &pattern : block.excludes)
        content += QStringLiteral("// @exclude-match  ") + pattern + u'\n';
    content += QStringLiteral("// @run-at       ") + block.runAt + u'\n';
    for (const QString &grant : extensionGrants())
        content += QStringLiteral("// @grant        ") + grant + u'\n';
    content += QStringLiteral("// ==/UserScript==\n\n");
    for (const QString &path : css) {
        const std::optional<QString> text = reader.text(path, error);
        if (!error.isEmpty())
            return {};
        if (text)
            content += QStringLiteral("GM_addStyle(") + QString::fromUtf8(settings::encodeJsonValue(*text)) + QStringLiteral(");\n");
    }
    for (const QString &path : js) {
        const std::optional<QString> text = reader.text(path, error);
        if (!error.isEmpty())
            return {};
        if (text)
            content += QStringLiteral("/* \u2500\u2500\u2500 ") + path + QStringLiteral(" \u2500\u2500\u2500 */\n") + *text
                + QStringLiteral("\n\n");
    }
    return content;
}

// Reads the package on a worker: archive, manifest, names, permissions, icon, id, declared pages
// and the content-script bodies. Nothing is written.
Prepared preparePackage(QByteArray bytes, std::optional<QString> name, QString sourceUrl)
{
    auto package = std::make_shared<detail::PreparedPackage>();
    package->sourceUrl = sourceUrl;
    const platform::Result<QByteArray, QString> zip = UserScriptService::extractZip(bytes);
    if (!zip) {
        package->error = zip.error();
        return package;
    }
    package->zip = *zip;
    const platform::Result<ExtensionArchive, QString> opened = ExtensionArchive::open(package->zip);
    if (!opened) {
        package->error = opened.error();
        return package;
    }
    const ExtensionArchive &archive = *opened;
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX]   archive entries=") + QString::number(archive.count());
    const PackageReader reader(archive);
    const std::optional<int> manifestIndex = UserScriptService::findFileCaseInsensitive(archive, QStringLiteral("manifest.json"));
    if (!manifestIndex) {
        qCWarning(lcExtensions).noquote() << "[CRX]   FAIL \u2014 no manifest.json in archive";
        package->error = QStringLiteral("Invalid extension: no manifest.json.");
        return package;
    }
    const platform::Result<QByteArray, QString> manifestBytes = archive.read(*manifestIndex);
    if (!manifestBytes) {
        package->error = manifestBytes.error();
        return package;
    }
    if (!UserScriptService::decodeStrictUtf8(*manifestBytes)) {
        package->error = manifestError(QStringLiteral("it is not valid UTF-8"));
        return package;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(*manifestBytes, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        package->error = parse.error != QJsonParseError::NoError ? manifestError(parse.errorString())
                                                                  : QStringLiteral("Invalid extension manifest.");
        return package;
    }
    const QJsonObject manifest = doc.object();
    QString error;
    const bool named = name && !name->trimmed().isEmpty();
    const std::optional<QString> manifestName = manifestText(manifest, "name", QStringLiteral("Extension"), error);
    const std::optional<QString> version = manifestText(manifest, "version", QStringLiteral("1.0"), error);
    const std::optional<QString> description = manifestText(manifest, "description", QString(), error);
    if (!manifestName || !version || !description) {
        package->error = error;
        return package;
    }
    package->displayName = named ? *name : UserScriptService::resolveMessage(*manifestName, archive);
    package->version = *version;
    package->description = UserScriptService::resolveMessage(*description, archive);
    package->preview = ExtensionPermissionPreview::fromManifest(manifest, package->displayName);

    const QJsonValue scripts = manifest.value(QLatin1StringView("content_scripts"));
    QJsonArray blocks;
    if (!scripts.isUndefined() && !scripts.isNull()) {
        bool objects = scripts.isArray();
        for (const QJsonValue &block : scripts.toArray())
            objects = objects && block.isObject();
        if (!objects) {
            package->error = manifestError(QStringLiteral("\"content_scripts\" is not a list of objects"));
            return package;
        }
        blocks = scripts.toArray();
    }
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX]   manifest parsed \u2014 name=\"%1\" version=%2 mv=%3 contentScripts=%4 background=%5")
                                          .arg(package->displayName, package->version,
                                               settings::jsonValueAsText(manifest.value(QLatin1StringView("manifest_version"))))
                                          .arg(blocks.size())
                                          .arg(manifest.contains(QLatin1StringView("background")) ? QStringLiteral("true")
                                                                                                  : QStringLiteral("false"));

    package->icon = findIcon(manifest, reader);
    package->extensionId = UserScriptService::packageExtensionId(sourceUrl, manifest);
    package->normalisedSource = normalisedSourceOf(sourceUrl);
    package->realSource = !package->normalisedSource.isEmpty() && package->normalisedSource != QLatin1StringView("about:xpi")
        && package->normalisedSource != QLatin1StringView("about:blank");
    package->lowerName = package->displayName.trimmed().toLower();
    package->lockKey = package->extensionId ? *package->extensionId
        : package->realSource               ? QStringLiteral("source:") + package->normalisedSource
                                            : QStringLiteral("name:") + package->lowerName;

    if (const QJsonValue homepage = manifest.value(QLatin1StringView("homepage_url")); homepage.isString()) {
        const QString url = homepage.toString();
        if (url.startsWith(QLatin1StringView("http://")) || url.startsWith(QLatin1StringView("https://")))
            package->homepage = url;
    }
    for (const char *key : {"action", "browser_action", "page_action"}) {
        const QJsonValue action = manifest.value(QLatin1StringView(key));
        if (action.isObject() && action.toObject().value(QLatin1StringView("default_popup")).isString()) {
            package->popupPath = cleanPath(action.toObject().value(QLatin1StringView("default_popup")));
            break;
        }
    }
    if (const QJsonValue page = manifest.value(QLatin1StringView("options_page")); page.isString() && !page.toString().isEmpty())
        package->optionsPath = cleanPath(page);
    if (!package->optionsPath) {
        const QJsonValue ui = manifest.value(QLatin1StringView("options_ui"));
        if (ui.isObject() && ui.toObject().value(QLatin1StringView("page")).isString())
            package->optionsPath = cleanPath(ui.toObject().value(QLatin1StringView("page")));
    }
    if (const QJsonValue background = manifest.value(QLatin1StringView("background")); background.isObject()) {
        const QJsonObject b = background.toObject();
        package->background = b.value(QLatin1StringView("service_worker")).isString()
            || !b.value(QLatin1StringView("scripts")).toArray().isEmpty() || b.value(QLatin1StringView("page")).isString();
    }
    if (const QJsonValue dnr = manifest.value(QLatin1StringView("declarative_net_request")); dnr.isObject()) {
        package->ruleResources = dnr.toObject().value(QLatin1StringView("rule_resources")).toArray();
        package->requestRules = !package->ruleResources.isEmpty();
    }
    package->locales = std::any_of(archive.entries().cbegin(), archive.entries().cend(), [](const ExtensionArchive::Entry &entry) {
        return entry.name.contains(QLatin1StringView("_locales/"));
    });
    const QJsonValue incognito = manifest.value(QLatin1StringView("incognito"));
    package->incognitoMode = incognito.isString() ? incognito.toString() : QStringLiteral("spanning");

    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const QJsonObject block = blocks.at(i).toObject();
        const QString where = QStringLiteral("content_scripts[%1]").arg(i);
        const std::optional<QStringList> matches = textList(block, "matches", where, error);
        const std::optional<QStringList> excludes = textList(block, "exclude_matches", where, error);
        const std::optional<QStringList> css = textList(block, "css", where, error);
        const std::optional<QStringList> js = textList(block, "js", where, error);
        if (!matches || !excludes || !css || !js) {
            package->error = error;
            return package;
        }
        detail::PreparedPackage::Block entry;
        entry.matches = matches->isEmpty() ? QStringList{QStringLiteral("*://*/*")} : *matches;
        entry.excludes = *excludes;
        const QJsonValue runAt = block.value(QLatin1StringView("run_at"));
        entry.runAt = UserScriptService::normaliseRunAt(runAt.isString() ? runAt.toString() : QStringLiteral("document_idle"));
        entry.allFrames = block.value(QLatin1StringView("all_frames")) == QJsonValue(true);
        entry.content = blockContent(*package, entry, *css, *js, reader, error);
        if (!error.isEmpty()) {
            package->error = error;
            return package;
        }
        package->blocks.append(entry);
    }
    return package;
}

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
    if (!path || path->contains(QLatin1StringView("..")))
        return std::nullopt;
    const std::optional<QString> found = findPathIgnoringCase(folder, *path);
    if (!found || !QFileInfo(*found).isFile())
        return std::nullopt;
    return found->mid(folder.size() + 1);
}

// Unpacks into the staging folder on a worker and loads the request rules from it. A failure of the
// unpack as a whole leaves the package without folder, pages and rules.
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
        dropFolder();
        return;
    }
    const QString root = QDir::cleanPath(staging);
    for (int i = 0; i < archive->count(); ++i) {
        const ExtensionArchive::Entry &entry = archive->entries().at(i);
        if (entry.isDir)
            continue;
        const QString path = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.contains(QLatin1StringView("..")))
            continue;
        // Checked extraction: no absolute path, no link, nothing that lands outside the folder.
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + path);
        if (path.startsWith(QLatin1Char('/')) || entry.isSymLink || !target.startsWith(root + QLatin1Char('/'))) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] skip" << path + QStringLiteral(": not a plain file inside the package");
            continue;
        }
        const platform::Result<QByteArray, QString> bytes = archive->read(i);
        QString error = bytes ? QString() : bytes.error();
        if (!bytes || !writeFile(target, *bytes, error))
            qCWarning(lcExtensions).noquote() << "[UserScriptService] skip" << path + QLatin1Char(':') << error;
    }
    package->stagedDir = root;
    package->popupPath = pageOnDisk(root, package->popupPath);
    package->optionsPath = pageOnDisk(root, package->optionsPath);
    qCInfo(lcExtensions).noquote() << QStringLiteral("[UserScriptService] unpacked %1 to %2 (popup=%3, options=%4)")
                                          .arg(id, root, package->popupPath ? QStringLiteral("true") : QStringLiteral("false"),
                                               package->optionsPath ? QStringLiteral("true") : QStringLiteral("false"));

    // The declarative request rules, read only from inside the folder.
    QList<QJsonObject> rules;
    for (const QJsonValue &resource : std::as_const(package->ruleResources)) {
        if (!resource.isObject())
            continue;
        const QJsonObject object = resource.toObject();
        if (object.value(QLatin1StringView("enabled")) == QJsonValue(false))
            continue;
        const QString path = settings::jsonValueAsText(object.value(QLatin1StringView("path")));
        if (path.isEmpty() || object.value(QLatin1StringView("path")).isNull())
            continue;
        const std::optional<QString> file = path.contains(QLatin1StringView("..")) ? std::nullopt : findPathIgnoringCase(root, path);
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
                   .arg(package->displayName);
        rules = kept;
    }
    if (!rules.isEmpty())
        qCInfo(lcExtensions).noquote() << QStringLiteral("[DNR] loaded %1 rules for %2").arg(rules.size()).arg(package->displayName);
    package->rules = rules;
}

// Moves a folder out of the way at once and deletes it on a worker, so a new folder of the same
// name is never touched by the deletion.
void trashFolder(const QString &folder, const QString &tag)
{
    if (!QFileInfo(folder).isDir())
        return;
    const QString aside = QFileInfo(folder).absolutePath() + QStringLiteral("/.%1-%2-%3")
                              .arg(tag, QFileInfo(folder).fileName())
                              .arg(platform::Clock::instance().now().toMSecsSinceEpoch());
    const QString target = QFile::rename(folder, aside) ? aside : folder;
    [[maybe_unused]] QFuture<bool> removal = QtConcurrent::run([target] { return QDir(target).removeRecursively(); });
}

} // namespace

QCoro::Task<InstallResult> UserScriptService::installFromCrxBytes(QByteArray bytes, std::optional<QString> name,
                                                                  QString sourceUrl)
{
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] install start \u2014 bytes=%1 name=%2 sourceUrl=%3")
                                          .arg(bytes.size())
                                          .arg(name.value_or(QStringLiteral("?")), QUrl(sourceUrl).adjusted(QUrl::RemoveQuery).toString());
    Prepared package = co_await QtConcurrent::run(&preparePackage, bytes, name, sourceUrl);
    if (!package->error.isEmpty())
        co_return ExtensionInstallError::failed(package->error);
    co_return co_await commitPackage(package);
}

QCoro::Task<InstallResult> UserScriptService::commitPackage(std::shared_ptr<detail::PreparedPackage> package)
{
    InstallLock lock = co_await acquireExtensionInstallLock(package->lockKey);
    const int collapsed = collapseDuplicateScriptIds();
    const auto installed = std::find_if(m_scripts.cbegin(), m_scripts.cend(),
                                        [&](const UserScript &entry) { return package->sameExtensionIdentity(entry); });
    if (installed != m_scripts.cend()) {
        package->enabled = installed->enabled;
        package->allowedInPrivate = installed->allowedInPrivate;
        if (compareExtensionVersions(package->version, installed->version) <= 0) {
            if (collapsed > 0)
                save();
            qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] already installed \u2014 keeping %1 v%2 instead of v%3")
                                                  .arg(installed->name, installed->version, package->version);
            co_return *installed;
        }
    }

    const bool unpack = package->extensionId
        && ((package->popupPath && !package->popupPath->isEmpty()) || (package->optionsPath && !package->optionsPath->isEmpty())
            || package->background || package->requestRules || package->locales);
    const QString extensionsDir = platform::Paths::instance().extensionsDir();
    if (unpack) {
        const QString staging = extensionsDir + QStringLiteral("/.staging-") + *package->extensionId;
        co_await QtConcurrent::run(&unpackPackage, package, staging);
    } else {
        package->popupPath.reset();
        package->optionsPath.reset();
    }

    const bool supported = !package->blocks.isEmpty() || !package->rules.isEmpty()
        || (package->stagedDir && (package->popupPath || package->optionsPath || package->background));
    const auto discardStaging = [&] {
        if (package->stagedDir)
            trashFolder(*package->stagedDir, QStringLiteral("discarded"));
    };
    if (!supported) {
        discardStaging();
        co_return ExtensionInstallError::failed(
            QStringLiteral("\"%1\" has no supported content script, request rules, popup, options page, or background context.")
                .arg(package->displayName));
    }

    // The new entries first; the installed ones go only once the new folder is in place.
    const std::optional<QString> folder =
        package->stagedDir ? std::optional<QString>(extensionsDir + QLatin1Char('/') + *package->extensionId) : std::nullopt;
    const QString idPart = package->extensionId ? *package->extensionId
                                                : QString::number(platform::Clock::instance().now().toMSecsSinceEpoch());
    const QString sourceType = package->sourceUrl.contains(QLatin1StringView("#firefox-xpi")) ? QStringLiteral("xpi")
                                                                                              : QStringLiteral("crx");
    QList<UserScript> created;
    const auto base = [&](QString id, QString name) {
        UserScript entry{.id = std::move(id), .name = std::move(name), .description = package->description,
                         .version = package->version};
        entry.grants = extensionGrants();
        entry.sourceType = sourceType;
        entry.enabled = package->enabled;
        entry.sourceUrl = package->sourceUrl;
        entry.allowedInPrivate = package->allowedInPrivate;
        entry.incognitoMode = package->incognitoMode;
        return entry;
    };
    if (package->blocks.isEmpty()) {
        UserScript host = base(QStringLiteral("crx_%1_host").arg(idPart), package->displayName);
        host.content = kHostContent;
        created.append(host);
    }
    for (qsizetype i = 0; i < package->blocks.size(); ++i) {
        const detail::PreparedPackage::Block &block = package->blocks.at(i);
        UserScript entry = base(QStringLiteral("crx_%1_%2").arg(idPart).arg(i),
                                i == 0 ? package->displayName : QStringLiteral("%1 [%2]").arg(package->displayName).arg(i));
        entry.content = block.content;
        entry.matchPatterns = block.matches;
        entry.excludePatterns = block.excludes;
        entry.runAt = block.runAt;
        entry.allFrames = block.allFrames;
        created.append(entry);
    }
    UserScript &first = created.first();
    first.iconBase64 = package->icon;
    first.homepageUrl = package->homepage;
    first.extensionDir = folder;
    first.popupPath = folder ? package->popupPath : std::nullopt;
    first.optionsPath = folder ? package->optionsPath : std::nullopt;
    first.declaredPermissions = package->preview.permissions;
    first.hostPermissions = package->preview.hostPermissions;
    first.dnrRules = package->rules;

    // The entries this install replaces (a load may have changed the list while the package was read).
    QList<UserScript> replaced;
    QList<UserScript> kept;
    for (const UserScript &entry : std::as_const(m_scripts))
        (package->sameExtensionIdentity(entry) ? replaced : kept).append(entry);

    if (folder) {
        const QString aside = extensionsDir + QStringLiteral("/.replaced-") + *package->extensionId;
        if (QFileInfo::exists(aside))
            QDir(aside).removeRecursively();
        const bool hadFolder = QFileInfo(*folder).isDir();
        if ((hadFolder && !QFile::rename(*folder, aside)) || !QFile::rename(*package->stagedDir, *folder)) {
            if (hadFolder && !QFileInfo::exists(*folder))
                QFile::rename(aside, *folder);
            discardStaging();
            co_return ExtensionInstallError::failed(
                QStringLiteral("Could not write the extension folder for \"%1\"; the installed version was kept.")
                    .arg(package->displayName));
        }
        if (hadFolder)
            trashFolder(aside, QStringLiteral("old"));
        invalidateI18nCache(folder);
    }
    QStringList newIds;
    for (const UserScript &entry : std::as_const(created))
        newIds.append(entry.id);
    for (const UserScript &entry : std::as_const(replaced)) {
        invalidateInjectionCache(entry.id);
        // A folder of the old install that the new one does not reuse goes with it.
        if (const std::optional<QString> old = entry.managedExtensionDir(); old && old != folder) {
            invalidateI18nCache(old);
            trashFolder(*old, QStringLiteral("old"));
        }
    }
    replaceList(kept + created);
    save();
    if (!package->sourceUrl.trimmed().isEmpty())
        recordInstallHistory(package->sourceUrl, first.name);
    // Replaced entries whose ids the new install does not reuse leave the cloud too, so a pull cannot
    // bring them back beside the new ones.
    for (const UserScript &entry : std::as_const(replaced)) {
        if (!newIds.contains(entry.id))
            mirrorDeletion(entry.id);
    }
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] install OK \u2014 name=\"%1\" id=%2 dnrRules=%3 matches=%4 runAt=%5")
                                          .arg(first.name, first.id)
                                          .arg(first.dnrRules.size())
                                          .arg(first.matchPatterns.size())
                                          .arg(first.runAt);
    const UserScript result = first;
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
