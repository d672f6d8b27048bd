/*
 * Turns a store entry into its stored JSON and back, and finds an extension's folder and declared
 * pages on disk. The read helpers share one protocol: they leave the target untouched when a key
 * is absent, and the failing kind fills the error text and returns false, which ends fromJson().
 * toJson() leaves out optional fields and defaults on the strength of that, so both sides must
 * change together. Page lookup runs from managedExtensionDir(), which vets the stored folder,
 * through resolveDeclaredExtensionPage() to findPathIgnoringCase(), which walks the path one
 * segment at a time.
 */
#include "filtering/userscript.h"

#include "platform/paths.h"
#include "settings/orderedjson.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::filtering {

namespace {

QString str(const char *text) { return QString::fromLatin1(text); }

QJsonArray toArray(const QStringList &list)
{
    QJsonArray out;
    for (const QString &item : list)
        out.append(item);
    return out;
}

QJsonObject toObject(const QMap<QString, QString> &map)
{
    QJsonObject out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QJsonValue orNull(const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); }

// A field that must be text or absent (null counts as absent); out is a QString or an optional one.
template <typename Text>
bool readText(const QJsonObject &json, const char *key, Text &out, QString &error)
{
    const QJsonValue value = json.value(str(key));
    // Returning before out is written keeps the member's default: an entry without "runAt" stays
    // at "document-idle".
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        error = str("'%1' is not text").arg(str(key));
        return false;
    }
    // For an optional target, present but empty text gives a set value holding "", which differs
    // from an absent key.
    out = value.toString();
    return true;
}

// A list of text or absent; any other element fails.
bool readTextList(const QJsonObject &json, const char *key, QStringList &out, QString &error, bool onlyWhenList = false)
{
    const QJsonValue value = json.value(str(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray()) {
        // With onlyWhenList, a value of another kind counts as absent, but the elements of a real
        // list are still checked: "a.com" is passed over, while ["a.com", 3] fails.
        if (onlyWhenList)
            return true;
        error = str("'%1' is not a list").arg(str(key));
        return false;
    }
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString()) {
            error = str("'%1' holds an element that is not text").arg(str(key));
            return false;
        }
        // Elements ahead of a bad one are already in out when the read fails, so a caller must
        // drop the target on false, as fromJson() does with the whole entry.
        out.append(item.toString());
    }
    return true;
}

bool readFlag(const QJsonObject &json, const char *key, bool &out, QString &error)
{
    const QJsonValue value = json.value(str(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // Nothing is converted: 1 or "true" fails just as a list would.
    if (!value.isBool()) {
        error = str("'%1' is not yes or no").arg(str(key));
        return false;
    }
    out = value.toBool();
    return true;
}

// Unlike the other readers this one cannot fail: a value that is no object leaves out as it was,
// and members that are not text are turned into text.
void readTextMap(const QJsonObject &json, const char *key, QMap<QString, QString> &out)
{
    const QJsonValue value = json.value(str(key));
    if (!value.isObject())
        return;
    // The named copy keeps both iterators on one object; two separate toObject() calls would yield
    // iterators of different temporaries.
    const QJsonObject map = value.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key(), it.value().isNull() ? QString() : settings::jsonValueAsText(it.value()));
}

bool isFile(const std::optional<QString> &path) { return path && QFileInfo(*path).isFile(); }

} // namespace

QByteArray UserScript::toJson() const
{
    // QJsonObject sorts its keys, so the ordered object is what keeps the member order in the
    // stored text.
    settings::OrderedJsonObject out;
    out.insert(str("id"), id);
    out.insert(str("name"), name);
    out.insert(str("description"), description);
    out.insert(str("version"), version);
    out.insert(str("author"), author);
    out.insert(str("namespace"), scriptNamespace);
    out.insert(str("content"), content);
    out.insert(str("matchPatterns"), toArray(matchPatterns));
    out.insert(str("excludePatterns"), toArray(excludePatterns));
    out.insert(str("grants"), toArray(grants));
    out.insert(str("runAt"), runAt);
    out.insert(str("sourceType"), sourceType);
    out.insert(str("enabled"), enabled);
    // This key is written even without a source, as null, which readText() takes as absent, so the
    // empty optional survives the round trip.
    out.insert(str("sourceUrl"), orNull(sourceUrl));
    // The test is whether the optional is set, not whether its text is empty: a set "" is written
    // too.
    if (iconBase64)
        out.insert(str("iconBase64"), *iconBase64);
    if (homepageUrl)
        out.insert(str("homepageUrl"), *homepageUrl);
    if (extensionDir)
        out.insert(str("extensionDir"), *extensionDir);
    if (popupPath)
        out.insert(str("popupPath"), *popupPath);
    if (optionsPath)
        out.insert(str("optionsPath"), *optionsPath);
    if (!resources.isEmpty())
        out.insert(str("resources"), toObject(resources));
    if (!resourceUrls.isEmpty())
        out.insert(str("resourceUrls"), toObject(resourceUrls));
    if (!connectHosts.isEmpty())
        out.insert(str("connectHosts"), toArray(connectHosts));
    if (!declaredPermissions.isEmpty())
        out.insert(str("declaredPermissions"), toArray(declaredPermissions));
    if (!hostPermissions.isEmpty())
        out.insert(str("hostPermissions"), toArray(hostPermissions));
    if (!dnrRules.isEmpty()) {
        QJsonArray rules;
        for (const QJsonObject &rule : dnrRules)
            rules.append(rule);
        out.insert(str("dnrRules"), rules);
    }
    if (allFrames)
        out.insert(str("allFrames"), true);
    if (allowedInPrivate)
        out.insert(str("allowedInPrivate"), true);
    // The text compared here must equal the member's default in the header, since a reader fills
    // in that default when the key is missing.
    if (incognitoMode != QLatin1StringView("spanning"))
        out.insert(str("incognitoMode"), incognitoMode);
    return out.toJson();
}

// Parsing the stored bytes gives exactly the keys toJson() chose, though the resulting object no
// longer holds them in member order.
QJsonObject UserScript::toJsonObject() const { return QJsonDocument::fromJson(toJson()).object(); }

platform::Result<UserScript, QString> UserScript::fromJson(const QJsonObject &json)
{
    // The one required key: here null fails as well, whereas for the other keys it means absent.
    const QJsonValue idValue = json.value(str("id"));
    if (!idValue.isString())
        return QStringLiteral("'id' is not text");
    // "Unnamed" stands for a missing or null name; a stored "" replaces it.
    UserScript entry{.id = idValue.toString(), .name = QStringLiteral("Unnamed")};
    QString error;
    // The chain stops at the first failure, so error names the first bad key in this order, not in
    // the order of the JSON.
    const bool ok = readText(json, "name", entry.name, error) && readText(json, "description", entry.description, error)
                    && readText(json, "version", entry.version, error) && readText(json, "author", entry.author, error)
                    && readText(json, "namespace", entry.scriptNamespace, error) && readText(json, "content", entry.content, error)
                    && readText(json, "runAt", entry.runAt, error) && readText(json, "sourceType", entry.sourceType, error)
                    && readText(json, "sourceUrl", entry.sourceUrl, error)
                    && readText(json, "iconBase64", entry.iconBase64, error)
                    && readText(json, "homepageUrl", entry.homepageUrl, error)
                    && readText(json, "extensionDir", entry.extensionDir, error)
                    && readText(json, "popupPath", entry.popupPath, error)
                    && readText(json, "optionsPath", entry.optionsPath, error)
                    && readText(json, "incognitoMode", entry.incognitoMode, error)
                    && readTextList(json, "matchPatterns", entry.matchPatterns, error)
                    && readTextList(json, "excludePatterns", entry.excludePatterns, error)
                    && readTextList(json, "grants", entry.grants, error) && readFlag(json, "enabled", entry.enabled, error)
                    && readFlag(json, "allFrames", entry.allFrames, error)
                    && readFlag(json, "allowedInPrivate", entry.allowedInPrivate, error)
                    && readTextList(json, "connectHosts", entry.connectHosts, error, true)
                    && readTextList(json, "declaredPermissions", entry.declaredPermissions, error, true)
                    && readTextList(json, "hostPermissions", entry.hostPermissions, error, true);
    if (!ok)
        return error;
    readTextMap(json, "resources", entry.resources);
    readTextMap(json, "resourceUrls", entry.resourceUrls);
    // Rules are read leniently: elements that are not objects are dropped without an error, so
    // [{...}, 5] gives one rule.
    if (const QJsonValue rules = json.value(str("dnrRules")); rules.isArray()) {
        for (const QJsonValue &rule : rules.toArray()) {
            if (rule.isObject())
                entry.dnrRules.append(rule.toObject());
        }
    }
    return entry;
}

// The comparison is exact, letter case included. storeRefusal() exempts what passes here from the
// limit on page expressions, so a new package type left out of this test would be held to it.
bool UserScript::isExtension() const
{
    return sourceType == QLatin1StringView("crx") || sourceType == QLatin1StringView("xpi");
}

std::optional<QString> UserScript::managedExtensionDir() const
{
    if (!extensionDir || extensionDir->trimmed().isEmpty())
        return std::nullopt;
    // Cleaning comes before the checks, so ".." steps are folded away first: with "/data/ext" as
    // the extensions folder, "/data/ext/../x" becomes "/data/x" and fails the parent test below.
    // It also removes a trailing slash, which would leave fileName() empty.
    const QString dir = QDir::cleanPath(*extensionDir);
    const QFileInfo info(dir);
    const QString name = info.fileName();
    // A link is refused because its own path may lie directly in the extensions folder while its
    // target lies elsewhere.
    if (!info.isAbsolute() || name.isEmpty() || name.startsWith(QLatin1Char('.')) || info.isSymLink())
        return std::nullopt;
    // The parent must be the extensions folder itself, so deeper folders are refused too. Whether
    // the folder exists is not checked.
    if (info.absolutePath() != QDir::cleanPath(platform::Paths::instance().extensionsDir()))
        return std::nullopt;
    return dir;
}

std::optional<QString> UserScript::resolveDeclaredExtensionPage(const std::optional<QString> &path) const
{
    const std::optional<QString> root = managedExtensionDir();
    if (!root || !path)
        return std::nullopt;
    // Backslashes are turned first, so that the split below also sees the ".." in "a\..\b.html".
    QString relative = QString(*path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // Whole segments are compared, so a name such as "a..b.html" passes.
    if (relative.isEmpty() || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString candidate = *root + QLatin1Char('/') + relative;
    const auto inRoot = [&](const QString &rel) { return findPathIgnoringCase(*root, rel); };
    const std::optional<QString> found = inRoot(relative);
    if (isFile(found))
        return found;
    // For a declared folder the order of this list decides: with both "index.html" and
    // "popup.html" inside, "index.html" is taken.
    if (found && QFileInfo(*found).isDir()) {
        for (const char *page : {"index.html", "index.htm", "options.html", "popup.html"}) {
            const std::optional<QString> inFolder = findPathIgnoringCase(*found, str(page));
            if (isFile(inFolder))
                return inFolder;
        }
    }
    // A name that already has a page ending gets no further one; the path comes back as declared,
    // although no such file was found.
    if (relative.endsWith(QLatin1StringView(".html"), Qt::CaseInsensitive)
        || relative.endsWith(QLatin1StringView(".htm"), Qt::CaseInsensitive))
        return candidate;
    // For a declared "options" with just "Options.HTML" on disk, the try with ".html" finds it,
    // since the lookup ignores letter case.
    for (const char *suffix : {"/index.html", "/index.htm", ".html", ".htm"}) {
        const std::optional<QString> withSuffix = inRoot(relative + str(suffix));
        if (isFile(withSuffix))
            return withSuffix;
    }
    // A returned path is thus no proof that the file exists, and hasPopup() and hasOptions() can
    // be true for a missing page.
    return candidate;
}

QString UserScriptEvent::toString() const
{
    // Both values go into one arg() call, so a "%1" inside a script's name is not replaced in
    // turn.
    return QStringLiteral("UserScriptEvent(kind=%1 script=%2)").arg(kind, script ? script->name : QStringLiteral("-"));
}

std::optional<QString> findPathIgnoringCase(const QString &root, const QString &relative)
{
    QString current = root;
    for (const QString &segment : relative.split(QLatin1Char('/'))) {
        // Empty segments are skipped, so "a//b" equals "a/b", and an empty relative path gives
        // root itself.
        if (segment.isEmpty() || segment == QLatin1StringView("."))
            continue;
        if (segment == QLatin1StringView(".."))
            return std::nullopt;
        const QString exact = current + QLatin1Char('/') + segment;
        // Where names differ just by case, the exact one wins. The choice is final for each
        // segment: a later miss does not go back to try another folder.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // Hidden and system entries are listed because the exact test above finds them too;
        // sorting by name makes the pick among several matches repeatable.
        const QStringList names =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        auto match = std::find_if(names.cbegin(), names.cend(),
                                  [&](const QString &name) { return name.compare(segment, Qt::CaseInsensitive) == 0; });
        if (match == names.cend())
            return std::nullopt;
        // The name as spelled on disk is appended, so the path also opens where letter case
        // matters.
        current += QLatin1Char('/') + *match;
    }
    return current;
}

} // namespace corvane::filtering
