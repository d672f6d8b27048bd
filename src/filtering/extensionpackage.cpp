// Reading an extension package before it is installed: the CRX header and archive, the manifest
// (names, version, permissions, icon, id, pages, request rules, private mode) and each content-script
// block turned into the user script it runs as.
#include "filtering/extensionpackage.h"

#include "filtering/extensionarchive.h"
#include "filtering/logging.h"
#include "filtering/userscriptservice.h"
#include "settings/orderedjson.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace corvane::filtering::detail {

namespace {

// Cut at "#", trimmed, trailing slashes removed.
QString normalisedSourceOf(const QString &source)
{
    // The order matters: the fragment goes first, so a slash in front of it is at the end when the
    // loop runs. "a/b//#top" becomes "a/b//" and then "a/b". A source of nothing but slashes ends
    // up empty, which preparePackage does not count as a real source.
    QString out = source.section(QLatin1Char('#'), 0, 0).trimmed();
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// Makes a stored entry's name comparable with a package's lowerName: "My Tool [2]" becomes "my
// tool". The number has to follow whitespace and close the name, so "Tool[2]" only loses its
// capitals.
QString withoutSiblingNumber(const QString &name)
{
    static const QRegularExpression sibling(QStringLiteral("\\s\\[\\d+\\]$"));
    // remove() edits the string in place, hence the copy of the caller's name.
    return QString(name).remove(sibling).trimmed().toLower();
}

QString manifestError(const QString &what) { return QStringLiteral("Invalid extension manifest: %1.").arg(what); }

// A manifest text field: absent gives the fallback; anything but text is a fault.
std::optional<QString> manifestText(const QJsonObject &manifest, const char *key, const QString &fallback, QString &error)
{
    const QJsonValue value = manifest.value(QLatin1StringView(key));
    // An explicit null counts as absent. An empty string does not: it is returned as it is,
    // without the fallback.
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString()) {
        error = manifestError(QStringLiteral("\"%1\" is not text").arg(QLatin1StringView(key)));
        return std::nullopt;
    }
    return value.toString();
}

// Reads an optional list of strings. Absent, null and [] all give an empty list, so callers can't
// tell them apart; none is returned only together with an error. "where" is the path put before
// the key, as in "content_scripts[0].js".
std::optional<QStringList> textList(const QJsonObject &object, const char *key, const QString &where, QString &error)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    QStringList out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (value.isArray()) {
        bool allText = true;
        for (const QJsonValue &item : value.toArray()) {
            // A non-text item is appended as an empty string, but one such item clears allText and
            // the whole list is then dropped, so no caller sees the blanks.
            allText = allText && item.isString();
            out.append(item.toString());
        }
        if (allText)
            return out;
    }
    error = manifestError(QStringLiteral("\"%1.%2\" is not a list of text").arg(where, QLatin1StringView(key)));
    return std::nullopt;
}

// Finds and reads the files the manifest names. It keeps a reference to the archive and no copy,
// so the archive must outlive it; in preparePackage both are locals of the same call. The index
// maps a normalised path to the position in entries(), the same number that ExtensionArchive::read
// takes.
class PackageReader {
public:
    PackageReader(const ExtensionArchive &archive)
        : m_archive(archive)
    {
        const QList<ExtensionArchive::Entry> &entries = archive.entries();
        for (int i = 0; i < entries.size(); ++i) {
            // Folders are left out, so a path that names one is not found in the index.
            if (!entries.at(i).isDir)
                m_index.insert(UserScriptService::normaliseArchivePath(entries.at(i).name), i);
        }
    }

    std::optional<int> lookup(const QString &path) const
    {
        // The hash answers for paths that match once both sides are normalised. Only a miss goes
        // on to the lookup that ignores letter case, so an exact match wins over one that differs
        // in case.
        if (auto it = m_index.constFind(UserScriptService::normaliseArchivePath(path)); it != m_index.cend())
            return *it;
        return UserScriptService::findFileCaseInsensitive(m_archive, path);
    }

    // Text of a file the manifest names, strict UTF-8; none when the archive has no such file.
    std::optional<QString> text(const QString &path, QString &error) const
    {
        const std::optional<int> index = lookup(path);
        // No file is not an error here: the result is none and error stays as it was. Callers tell
        // the cases apart by error alone, so it must be empty when they call. None with an error
        // set means the file exists but could not be read or decoded.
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
    // The size the archive states for a file the manifest names; 0 when there is no such file.
    qint64 statedSize(const QString &path) const
    {
        const std::optional<int> index = lookup(path);
        // The 0 for a missing file lets it pass the size check in blockContent; text() then finds
        // nothing and the file is skipped.
        return index ? m_archive.entries().at(*index).size : 0;
    }

    // Every failure gives none with no reason: an empty path, a missing file, one over the limit
    // or one that can't be read. An icon problem therefore makes findIcon try elsewhere and does
    // not refuse the package.
    std::optional<QByteArray> icon(const QString &path) const
    {
        if (path.isEmpty())
            return std::nullopt;
        const std::optional<int> index = lookup(path);
        // The limit is checked on the stated size, so an oversized icon is turned down before it
        // is inflated.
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
        // A key that is not a number counts as size 0 and sorts behind the real sizes: the keys
        // "16", "48" and "big" come out as 48, 16, 0.
        const int size = it.key().toInt(&ok);
        const QString path = settings::jsonValueAsText(it.value());
        if (!path.isEmpty() && !it.value().isNull())
            pairs.append({ok ? size : 0, path});
    }
    // The stable sort keeps pairs of equal size in the order the object lists them, so the same
    // manifest gives the same choice each time.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return pairs;
}

// Gives the icon as base64 text. "icons" is tried first, then the default icon of the toolbar
// actions; none means that no candidate could be read within the icon limit, and the package is
// still accepted.
std::optional<QString> findIcon(const QJsonObject &manifest, const PackageReader &reader)
{
    if (const QJsonValue icons = manifest.value(QLatin1StringView("icons")); icons.isObject()) {
        // Each size gets its turn, largest first. If the 128 entry is missing or too large, the 48
        // one is tried next.
        for (const auto &[size, path] : iconPairs(icons.toObject())) {
            if (const std::optional<QByteArray> bytes = reader.icon(path))
                return QString::fromLatin1(bytes->toBase64());
        }
    }
    // Unlike "icons", an action offers a single candidate: its one path, or the largest of its
    // map. If that fails, the next key is tried and not a smaller size.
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
        // The path is still empty when default_icon is absent or has another type; icon() answers
        // none for it and the loop goes on.
        if (const std::optional<QByteArray> bytes = reader.icon(path))
            return QString::fromLatin1(bytes->toBase64());
    }
    return std::nullopt;
}

QString scriptsTooLarge() { return QStringLiteral("Invalid extension: its content scripts are too large."); }

// spent: the code of the blocks before this one. A file is measured by the size the archive states
// before it is read (its UTF-8 bytes are never fewer than its UTF-16 code units), so a package that
// names one large file in many places cannot fill the memory.
QString blockContent(const PreparedPackage &package, const PreparedPackage::Block &block, const QStringList &css,
                     const QStringList &js, const PackageReader &reader, qsizetype spent, QString &error)
{
    // Two limits apply at once: one for this block alone and one for the package, where the
    // earlier blocks' code is added. A small block can therefore be refused because those before
    // it used up the total.
    const auto fits = [spent](qint64 size) {
        return size <= UserScriptService::kMaxInjectedCodeUnits && spent + size <= UserScriptService::kMaxPackageCodeUnits;
    };
    // The metadata header is part of content from the start, so its lines count towards both
    // limits along with the files.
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
    // Each block is given the whole list from extensionGrants(); nothing in the manifest changes
    // it.
    for (const QString &grant : extensionGrants())
        content += QStringLiteral("// @grant        ") + grant + u'\n';
    content += QStringLiteral("// ==/UserScript==\n\n");
    // A file's text, measured before it is read; false (error set) when it cannot be taken.
    const auto readFile = [&](const QString &path, std::optional<QString> &text) {
        // The sum mixes units on purpose: code units already built plus the bytes of the next
        // file. It can only overestimate. A character of three UTF-8 bytes counts as 3 here and as
        // 1 once decoded, so a script with much non-Latin text may be refused although its decoded
        // form would fit.
        if (!fits(content.size() + reader.statedSize(path))) {
            error = scriptsTooLarge();
            return false;
        }
        text = reader.text(path, error);
        // Success is judged by error and not by text, so a missing file returns true with text
        // empty, and the loops below leave it out. This relies on error being empty when
        // blockContent is called.
        return error.isEmpty();
    };
    // Style sheets become calls placed ahead of the script files, so the styles are added before
    // the first script's code runs. Within each list the manifest's order is kept, as later
    // scripts may depend on earlier ones.
    for (const QString &path : css) {
        std::optional<QString> text;
        if (!readFile(path, text))
            return {};
        if (text)
            content += QStringLiteral("GM_addStyle(") + QString::fromUtf8(settings::encodeJsonValue(*text)) + QStringLiteral(");\n");
    }
    for (const QString &path : js) {
        std::optional<QString> text;
        if (!readFile(path, text))
            return {};
        if (text)
            content += QStringLiteral("/* \u2500\u2500\u2500 ") + path + QStringLiteral(" \u2500\u2500\u2500 */\n") + *text
                       + QStringLiteral("\n\n");
    }
    // Escaping a style sheet into its call can make it longer than its file.
    if (!fits(content.size())) {
        error = scriptsTooLarge();
        return {};
    }
    return content;
}

} // namespace

// Built on the first call and shared after that; the reference stays valid for the life of the
// program.
const QStringList &extensionGrants()
{
    static const QStringList grants{
        QStringLiteral("GM_addStyle"), QStringLiteral("GM_getValue"), QStringLiteral("GM_setValue"),
        QStringLiteral("GM_deleteValue"), QStringLiteral("GM_listValues"), QStringLiteral("GM_xmlhttpRequest"),
        QStringLiteral("GM_openInTab"), QStringLiteral("GM_setClipboard"), QStringLiteral("GM_notification"),
        QStringLiteral("GM_download"), QStringLiteral("GM_getResourceText"), QStringLiteral("GM_getResourceURL"),
        QStringLiteral("GM_cookie"), QStringLiteral("unsafeWindow")};
    return grants;
}

// Turns a page reference from the manifest into a path relative to the package root:
// "/popup/index.html?x=1#top" becomes "popup/index.html". A value that is not text reads as empty,
// so it gives none, as do "/" and "?x=1".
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

// Says whether an installed entry is the same extension as this package. The strongest key
// decides: with an extension id only the id counts, and neither source nor name is looked at.
// Without one, an equal real source is enough, and if the sources differ the names are still
// compared. It reads extensionId, realSource, normalisedSource and lowerName, so it is of use only
// after preparePackage has filled them.
bool PreparedPackage::sameExtensionIdentity(const UserScript &entry) const
{
    if (!entry.isExtension())
        return false;
    if (extensionId)
        return UserScriptService::extensionIdOf(entry) == extensionId;
    if (realSource && normalisedSourceOf(entry.sourceUrl.value_or(QString())) == normalisedSource)
        return true;
    // The number is taken off the stored name only, so an installed "My Tool [2]" matches a
    // package whose lowerName is "my tool".
    return withoutSiblingNumber(entry.name) == lowerName;
}

namespace {

// The archive's manifest.json as an object, or why it is not one.
platform::Result<QJsonObject, QString> readManifest(const ExtensionArchive &archive)
{
    const std::optional<int> manifestIndex = UserScriptService::findFileCaseInsensitive(archive, QStringLiteral("manifest.json"));
    if (!manifestIndex) {
        qCWarning(lcExtensions).noquote() << "[CRX]   FAIL \u2014 no manifest.json in archive";
        return QStringLiteral("Invalid extension: no manifest.json.");
    }
    // The manifest has its own limit, passed to read() so that a larger one is refused before it
    // is inflated.
    const platform::Result<QByteArray, QString> manifestBytes = archive.read(*manifestIndex, UserScriptService::kMaxManifestBytes);
    if (!manifestBytes)
        return manifestBytes.error();
    // Only the verdict is used; the parser below gets the original bytes. Checking first gives bad
    // encoding its own message instead of a parse error.
    if (!UserScriptService::decodeStrictUtf8(*manifestBytes))
        return manifestError(QStringLiteral("it is not valid UTF-8"));
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(*manifestBytes, &parse);
    // Two failures share this branch: text that does not parse, reported with the parser's reason,
    // and valid JSON whose top level is not an object, such as [].
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return parse.error != QJsonParseError::NoError ? manifestError(parse.errorString())
                                                       : QStringLiteral("Invalid extension manifest.");
    return doc.object();
}

// The extension's own pages (home, popup, options) and what kinds of part it has.
void readPagesAndKinds(const QJsonObject &manifest, const ExtensionArchive &archive, PreparedPackage &package)
{
    if (const QJsonValue homepage = manifest.value(QLatin1StringView("homepage_url")); homepage.isString()) {
        const QString url = homepage.toString();
        // Other schemes leave homepage unset without an error.
        if (url.startsWith(QLatin1StringView("http://")) || url.startsWith(QLatin1StringView("https://")))
            package.homepage = url;
    }
    // The first key with a textual default_popup ends the search, even if cleanPath makes nothing
    // of it: an empty popup under "action" leaves popupPath unset although "browser_action" names
    // one.
    for (const char *key : {"action", "browser_action", "page_action"}) {
        const QJsonValue action = manifest.value(QLatin1StringView(key));
        if (action.isObject() && action.toObject().value(QLatin1StringView("default_popup")).isString()) {
            package.popupPath = cleanPath(action.toObject().value(QLatin1StringView("default_popup")));
            break;
        }
    }
    if (const QJsonValue page = manifest.value(QLatin1StringView("options_page")); page.isString() && !page.toString().isEmpty())
        package.optionsPath = cleanPath(page);
    // Tests the cleaned path and not the presence of the key, so an options_page of "/" still
    // falls back to options_ui.
    if (!package.optionsPath) {
        const QJsonValue ui = manifest.value(QLatin1StringView("options_ui"));
        if (ui.isObject() && ui.toObject().value(QLatin1StringView("page")).isString())
            package.optionsPath = cleanPath(ui.toObject().value(QLatin1StringView("page")));
    }
    // A service worker, a non-empty script list or a page each count as a background part. An
    // empty object does not.
    if (const QJsonValue background = manifest.value(QLatin1StringView("background")); background.isObject()) {
        const QJsonObject b = background.toObject();
        package.background = b.value(QLatin1StringView("service_worker")).isString()
                             || !b.value(QLatin1StringView("scripts")).toArray().isEmpty() || b.value(QLatin1StringView("page")).isString();
    }
    if (const QJsonValue dnr = manifest.value(QLatin1StringView("declarative_net_request")); dnr.isObject()) {
        package.ruleResources = dnr.toObject().value(QLatin1StringView("rule_resources")).toArray();
        package.requestRules = !package.ruleResources.isEmpty();
    }
    package.locales = std::any_of(archive.entries().cbegin(), archive.entries().cend(), [](const ExtensionArchive::Entry &entry) {
        // A substring test on the stored name, so a folder entry is enough and the folder need not
        // be at the top of the archive.
        return entry.name.contains(QLatin1StringView("_locales/"));
    });
    // Text is kept as the manifest has it, without a check against known modes; a missing or
    // non-text value becomes "spanning".
    const QJsonValue incognito = manifest.value(QLatin1StringView("incognito"));
    package.incognitoMode = incognito.isString() ? incognito.toString() : QStringLiteral("spanning");
}

// Each content-script block with its files read; the first bad block sets the package's error.
void readContentScripts(const QJsonArray &blocks, const PackageReader &reader, PreparedPackage &package)
{
    // One error string serves all blocks. It stays empty until the first failure, which ends the
    // loop, and blockContent depends on that.
    QString error;
    // Code units of the blocks finished so far. If three blocks hold 100, 200 and 50 units, the
    // third is checked with spent at 300.
    qsizetype spent = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // preparePackage has already refused lists with an item that is not an object, so
        // toObject() doesn't hide a wrong type here.
        const QJsonObject block = blocks.at(i).toObject();
        const QString where = QStringLiteral("content_scripts[%1]").arg(i);
        const std::optional<QStringList> matches = textList(block, "matches", where, error);
        const std::optional<QStringList> excludes = textList(block, "exclude_matches", where, error);
        const std::optional<QStringList> css = textList(block, "css", where, error);
        const std::optional<QStringList> js = textList(block, "js", where, error);
        // All four lists are read before the test, so with several bad ones the message names the
        // last: "css" and "js" both wrong reports "js".
        if (!matches || !excludes || !css || !js) {
            package.error = error;
            return;
        }
        PreparedPackage::Block entry;
        // A missing list and an empty one both end up here, and the block then runs on every site.
        entry.matches = matches->isEmpty() ? QStringList{QString::fromLatin1(ExtensionPermissionPreview::kEverySite)} : *matches;
        entry.excludes = *excludes;
        const QJsonValue runAt = block.value(QLatin1StringView("run_at"));
        entry.runAt = UserScriptService::normaliseRunAt(runAt.isString() ? runAt.toString() : QStringLiteral("document_idle"));
        // Only the JSON literal true counts; the text "true" or the number 1 gives false.
        entry.allFrames = block.value(QLatin1StringView("all_frames")) == QJsonValue(true);
        entry.content = blockContent(package, entry, *css, *js, reader, spent, error);
        spent += entry.content.size();
        // Blocks appended before the bad one stay in the package, so the package's error has to be
        // checked before its blocks are used.
        if (!error.isEmpty()) {
            package.error = error;
            return;
        }
        package.blocks.append(entry);
    }
}

} // namespace

// Works on the raw manifest and needs no archive. It returns the message for the first pattern
// that fails, or none when all pass or there are no content scripts.
std::optional<QString> contentScriptPatternError(const QJsonObject &manifest)
{
    // Only match patterns say where a content script runs: "*", a glob or an expression would run
    // it on every site while the review lists it as one.
    const QJsonArray blocks = manifest.value(QLatin1StringView("content_scripts")).toArray();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const QJsonObject block = blocks.at(i).toObject();
        for (const char *key : {"matches", "exclude_matches"}) {
            for (const QJsonValue &pattern : block.value(QLatin1StringView(key)).toArray()) {
                // Items that are not text are passed over here; textList refuses them when the
                // block is read.
                if (pattern.isString() && !UserScriptService::isMatchPattern(pattern.toString()))
                    return manifestError(QStringLiteral("\"content_scripts[%1].%2\" holds \"%3\", which is not a match pattern")
                                             .arg(i)
                                             .arg(QLatin1StringView(key), pattern.toString()));
            }
        }
    }
    return std::nullopt;
}

// Runs every step from raw bytes to finished blocks. The result is never null: a failure is
// reported in its error field, with the fields filled up to that point left in place, so callers
// must look at error first. The steps build on each other: the names come before the preview and
// the log line, and all manifest checks on content scripts come before their files are read.
std::shared_ptr<PreparedPackage> preparePackage(QByteArray bytes, std::optional<QString> name, QString sourceUrl)
{
    auto package = std::make_shared<PreparedPackage>();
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
    // A reference into opened, which lives until the function returns; reader in turn refers to
    // archive.
    const ExtensionArchive &archive = *opened;
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX]   archive entries=") + QString::number(archive.count());
    const PackageReader reader(archive);
    const platform::Result<QJsonObject, QString> read = readManifest(archive);
    if (!read) {
        package->error = read.error();
        return package;
    }
    const QJsonObject &manifest = *read;
    QString error;
    // A name of only whitespace counts as not given. A real one replaces the manifest's name and
    // is used as passed, without the message lookup the manifest's own name goes through.
    const bool named = name && !name->trimmed().isEmpty();
    // The three fields are read before the test and share one error, so the last fault is
    // reported: with "name" and "version" both wrong, the message is about "version".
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
        // toArray() gives an empty array for another type, and the loop would then find no fault;
        // starting from isArray() is what catches a "content_scripts" that is text or an object.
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
    package->lockKey = package->extensionId  ? *package->extensionId
                       : package->realSource ? QStringLiteral("source:") + package->normalisedSource
                                             : QStringLiteral("name:") + package->lowerName;

    readPagesAndKinds(manifest, archive, *package);
    // Done before a script file is read, so a package with a bad pattern is refused without
    // inflating its scripts.
    if (const std::optional<QString> patterns = contentScriptPatternError(manifest)) {
        package->error = *patterns;
        return package;
    }
    // Has to come after displayName, version and description are set, as each block's header is
    // written from them. It reports failure through the package's error, so there is nothing to
    // test here.
    readContentScripts(blocks, reader, *package);
    return package;
}

} // namespace corvane::filtering::detail
