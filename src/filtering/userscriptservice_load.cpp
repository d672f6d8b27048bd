// Loading the store from the preferences, with its repairs, and the two built-in scripts.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "i18n/catalogregistry.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/orderedjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::filtering {

namespace {

const QString kMetaEnd = QStringLiteral("// ==/UserScript==");

QString pageScript(const char *name)
{
    QFile file(QStringLiteral(":/corvane/filtering/scripts/%1.js").arg(QLatin1StringView(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString builtinMeta(const UserScript &entry)
{
    return QStringLiteral("// ==UserScript==\n// @name         %1\n// @version      %2\n// @match        %3\n"
                          "// @run-at       %4\n// ==/UserScript==\n\n")
        .arg(entry.name, entry.version, entry.matchPatterns.value(0), entry.runAt);
}

UserScript builtin(QString id, QString name, QString version, QString runAt, QString description, const char *script)
{
    UserScript entry{.id = std::move(id), .name = std::move(name), .description = std::move(description), .version = std::move(version)};
    entry.matchPatterns = QStringList{QStringLiteral("*://*/*")};
    entry.runAt = std::move(runAt);
    entry.sourceType = QStringLiteral("builtin");
    entry.content = builtinMeta(entry) + pageScript(script);
    return entry;
}

// The extensions' groups in order of first appearance, as positions in the list.
QList<QList<qsizetype>> extensionGroups(const QList<UserScript> &scripts)
{
    QList<QList<qsizetype>> groups;
    QHash<QString, qsizetype> groupOf;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        if (!scripts.at(i).isExtension())
            continue;
        const QString key = UserScriptService::groupKeyOf(scripts.at(i));
        if (!groupOf.contains(key)) {
            groupOf.insert(key, groups.size());
            groups.append(QList<qsizetype>());
        }
        groups[groupOf.value(key)].append(i);
    }
    return groups;
}

// A folder name the repair may look for: one plain path segment.
bool isPlainSegment(const QString &name)
{
    return !name.isEmpty() && name != QLatin1StringView(".") && name != QLatin1StringView("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

namespace {

const QString kCookieBlockerId = QStringLiteral("__builtin_cookie_blocker__");
const QString kVideoSpeedId = QStringLiteral("__builtin_video_enhancer__");

// The catalog key of a built-in extension's description (none for any other).
QString builtinDescriptionKey(const QString &id)
{
    if (id == kCookieBlockerId)
        return QStringLiteral("ext_builtin_cookie_blocker_desc");
    if (id == kVideoSpeedId)
        return QStringLiteral("ext_builtin_video_speed_desc");
    return {};
}

QString builtinDescription(const QString &id) { return i18n::catalogText(QStringLiteral("browser_extra"), builtinDescriptionKey(id)); }

// The catalog key of a built-in extension's name (none for any other).
QString builtinNameKey(const QString &id)
{
    if (id == kCookieBlockerId)
        return QStringLiteral("ext_builtin_cookie_blocker_name");
    if (id == kVideoSpeedId)
        return QStringLiteral("ext_builtin_video_speed_name");
    return {};
}

QString builtinName(const QString &id) { return i18n::catalogText(QStringLiteral("browser_extra"), builtinNameKey(id)); }

bool isBuiltin(const UserScript &entry) { return entry.sourceType == QLatin1StringView("builtin"); }

} // namespace

QString UserScriptService::shownDescription(const UserScript &entry)
{
    if (!isBuiltin(entry) || builtinDescriptionKey(entry.id).isEmpty())
        return entry.description;
    return builtinDescription(entry.id);
}

QString UserScriptService::shownName(const UserScript &entry)
{
    if (!isBuiltin(entry) || builtinNameKey(entry.id).isEmpty())
        return entry.name;
    return builtinName(entry.id);
}

UserScript UserScriptService::cookieBlocker()
{
    return builtin(kCookieBlockerId, builtinName(kCookieBlockerId), QStringLiteral("1.3"), QStringLiteral("document-start"),
                   builtinDescription(kCookieBlockerId), "cookieblocker");
}

UserScript UserScriptService::videoSpeed()
{
    return builtin(kVideoSpeedId, builtinName(kVideoSpeedId), QStringLiteral("1.1"), QStringLiteral("document-idle"),
                   builtinDescription(kVideoSpeedId), "videospeed");
}

QList<UserScript> UserScriptService::buildDefaultScripts() { return {cookieBlocker(), videoSpeed()}; }

int UserScriptService::mergeNewDefaults()
{
    int added = 0;
    for (const UserScript &entry : buildDefaultScripts()) {
        const bool present = std::any_of(m_scripts.cbegin(), m_scripts.cend(),
                                         [&](const UserScript &existing) { return existing.id == entry.id; });
        if (!present) {
            m_scripts.prepend(entry);
            ++added;
        }
    }
    if (added > 0)
        ++m_listGeneration;
    return added;
}

void UserScriptService::load()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString key = QString::fromLatin1(kStoreKey);
    bool changed = false;
    QString failure;
    if (!prefs.contains(key)) {
        replaceList(buildDefaultScripts());
        changed = true;
    } else {
        const std::optional<QString> text = prefs.getString(key);
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.value_or(QString()).toUtf8(), &parse);
        if (!text)
            failure = QStringLiteral("the stored catalogue is not text");
        else if (parse.error != QJsonParseError::NoError)
            failure = parse.errorString();
        else if (!doc.isArray())
            failure = QStringLiteral("the stored catalogue is not a JSON array");
        if (failure.isEmpty()) {
            QList<UserScript> entries;
            for (const QJsonValue &item : doc.array()) {
                platform::Result<UserScript, QString> entry =
                    item.isObject() ? UserScript::fromJson(item.toObject()) : platform::Result<UserScript, QString>(QStringLiteral("not a JSON object"));
                if (!entry) {
                    qCWarning(lcExtensions).noquote() << "[UserScriptService] Skipping corrupt entry:" << entry.error();
                    changed = true;
                    m_readWhole = false;
                    continue;
                }
                entries.append(std::move(entry).value());
            }
            replaceList(entries);
            changed = collapseDuplicateScriptIds() > 0 || changed;
            changed = mergeNewDefaults() > 0 || changed;
            if (const int rebased = repairMovedExtensionDirectories(); rebased > 0) {
                qCInfo(lcExtensions).noquote() << QStringLiteral("[UserScriptService] rebased %1 installed extension %2 to the current app container")
                                                      .arg(rebased)
                                                      .arg(rebased == 1 ? QStringLiteral("directory") : QStringLiteral("directories"));
                changed = true;
            }
            if (const int rebuilt = repairMissingInstalledExtensionBodies(); rebuilt > 0) {
                qCInfo(lcExtensions).noquote()
                    << QStringLiteral("[UserScriptService] repaired %1 installed extension content script(s) from disk").arg(rebuilt);
                changed = true;
            }
        }
    }
    if (!failure.isEmpty()) {
        // What could not be read is no removal of the user's, whenever the next save comes.
        m_readWhole = false;
        qCWarning(lcExtensions).noquote() << QStringLiteral(
                                                 "[UserScriptService] load() error: %1 \u2014 using defaults IN MEMORY; stored catalogue "
                                                 "PRESERVED (not overwritten) to avoid data loss")
                                                 .arg(failure);
        replaceList(buildDefaultScripts());
        // The unreadable text is kept for recovery; nothing is saved, so it stays until a later save.
        const QString stored = prefs.getString(key).value_or(QString());
        if (!stored.isEmpty()) {
            prefs.setString(QString::fromLatin1(kCorruptBackupKey), stored);
            qCWarning(lcExtensions).noquote()
                << QStringLiteral("[UserScriptService] stashed unreadable catalogue (%1 chars) at %2 for recovery")
                       .arg(stored.size())
                       .arg(QLatin1StringView(kCorruptBackupKey));
        }
    } else if (changed) {
        save();
    } else {
        adoptOlderRecords();
    }
    invalidateInjectionCache();
    fire(QStringLiteral("reloaded"));
}

int UserScriptService::repairMovedExtensionDirectories()
{
    const QString extensionsDir = platform::Paths::instance().extensionsDir();
    if (extensionsDir.isEmpty())
        return 0;
    int rebased = 0;
    for (const QList<qsizetype> &group : extensionGroups(m_scripts)) {
        qsizetype carrier = group.first();
        for (qsizetype position : group) {
            if (m_scripts.at(position).extensionDir) {
                carrier = position;
                break;
            }
        }
        UserScript &entry = m_scripts[carrier];
        const std::optional<QString> old = entry.extensionDir;
        QStringList names{groupKeyOf(entry)};
        if (old) {
            const QStringList segments = QString(*old).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!segments.isEmpty() && !names.contains(segments.last()))
                names.append(segments.last());
        }
        for (const QString &name : std::as_const(names)) {
            if (!isPlainSegment(name))
                continue;
            const QString candidate = extensionsDir + QLatin1Char('/') + name;
            if (!QFileInfo(candidate + QStringLiteral("/manifest.json")).isFile())
                continue;
            if (old && QDir::cleanPath(*old) == QDir::cleanPath(candidate))
                break;
            entry.extensionDir = candidate;
            invalidateI18nCache(old);
            invalidateI18nCache(candidate);
            ++rebased;
            break;
        }
    }
    return rebased;
}

std::optional<QString> UserScriptService::safeExtensionFile(const QString &folder, const QString &relative)
{
    QString path = relative.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.startsWith(QLatin1StringView("./")))
        path.remove(0, 2);
    if (path.isEmpty())
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1StringView(".."))
            return std::nullopt;
    }
    // The manifest's names may differ in letter case from the files (the archive lookup ignores it).
    return findPathIgnoringCase(folder, path).value_or(folder + QLatin1Char('/') + path);
}

bool UserScriptService::hasEmptyUserscriptBody(const QString &content)
{
    const qsizetype end = content.indexOf(kMetaEnd);
    return end >= 0 && content.mid(end + kMetaEnd.size()).trimmed().isEmpty();
}

int UserScriptService::repairMissingInstalledExtensionBodies()
{
    int rebuilt = 0;
    for (const QList<qsizetype> &group : extensionGroups(m_scripts)) {
        std::optional<QString> folder;
        for (qsizetype position : group) {
            if (const std::optional<QString> dir = m_scripts.at(position).managedExtensionDir()) {
                folder = dir;
                break;
            }
        }
        if (!folder)
            continue;
        const std::optional<QString> manifestPath = findPathIgnoringCase(*folder, QStringLiteral("manifest.json"));
        if (!manifestPath || !QFileInfo(*manifestPath).isFile())
            continue;
        QFile manifestFile(*manifestPath);
        QJsonParseError parse{};
        const QJsonDocument doc = manifestFile.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(manifestFile.readAll(), &parse)
                                                                         : QJsonDocument();
        if (!manifestFile.isOpen() || parse.error != QJsonParseError::NoError) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] extension repair skipped for" << *folder + QLatin1Char(':')
                                              << (manifestFile.isOpen() ? parse.errorString() : manifestFile.errorString());
            continue;
        }
        const QJsonValue blocks = doc.object().value(QLatin1StringView("content_scripts"));
        if (!doc.isObject() || !blocks.isArray())
            continue;
        const QJsonArray list = blocks.toArray();
        bool failed = false;
        for (qsizetype j = 0; j < list.size() && !failed; ++j) {
            if (!list.at(j).isObject())
                continue;
            const QString suffix = QStringLiteral("_%1").arg(j);
            qsizetype target = -1;
            for (qsizetype position : group) {
                if (m_scripts.at(position).id.endsWith(suffix)) {
                    target = position;
                    break;
                }
            }
            if (target < 0 || !hasEmptyUserscriptBody(m_scripts.at(target).content))
                continue;
            const QJsonObject block = list.at(j).toObject();
            QString styles;
            QString scripts;
            for (const char *kind : {"css", "js"}) {
                const QJsonValue files = block.value(QLatin1StringView(kind));
                for (const QJsonValue &file : files.toArray()) {
                    const QString relative = file.isNull() ? QString() : settings::jsonValueAsText(file);
                    const std::optional<QString> path = safeExtensionFile(*folder, relative);
                    if (!path || !QFileInfo(*path).isFile())
                        continue;
                    QFile in(*path);
                    const std::optional<QString> text =
                        in.open(QIODevice::ReadOnly) ? decodeStrictUtf8(in.readAll()) : std::nullopt;
                    if (!text) {
                        qCWarning(lcExtensions).noquote() << "[UserScriptService] extension repair skipped for" << *folder + QLatin1Char(':')
                                                          << relative << "cannot be read as UTF-8";
                        failed = true;
                        break;
                    }
                    if (QLatin1StringView(kind) == QLatin1StringView("css"))
                        styles += QStringLiteral("GM_addStyle(") + QString::fromUtf8(settings::encodeJsonValue(*text)) + QStringLiteral(");\n");
                    else
                        scripts += QStringLiteral("/* --- %1 --- */\n").arg(relative) + *text + QStringLiteral("\n\n");
                }
                if (failed)
                    break;
            }
            const QString body = styles + scripts;
            if (failed || body.trimmed().isEmpty())
                continue;
            UserScript &entry = m_scripts[target];
            entry.content = entry.content.left(entry.content.indexOf(kMetaEnd) + kMetaEnd.size()) + QStringLiteral("\n\n") + body;
            ++rebuilt;
        }
    }
    return rebuilt;
}

} // namespace corvane::filtering
