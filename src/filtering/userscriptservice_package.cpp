// Reading extension packages: the CRX header, archive paths, files whatever their letter case, the
// manifest's "__MSG_" names, extension ids, and the permission preview.
#include "filtering/userscriptservice.h"

#include "filtering/extensionpackage.h"
#include "filtering/logging.h"
#include "platform/extensionids.h"
#include "platform/orderedjson.h"
#include "settings/orderedjson.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QtEndian>


namespace corvane::filtering {

namespace {

// Does no bounds check: the caller must know that four bytes exist from at on. extractZip's
// minimum of 16 bytes covers its reads at 4, 8 and 12.
quint32 le32(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }

// The message of key in one messages.json: the first member whose name equals it ignoring case
// (in the file's own order), when that is an object with non-empty text under "message".
std::optional<QString> messageIn(const ExtensionArchive &archive, int index, const QString &key)
{
    // The size cap goes into the read itself, and the bytes must be strict UTF-8 before the JSON
    // reader sees them. A failure of either counts as "no message here", so resolveMessage can go
    // on to another locale.
    const platform::Result<QByteArray, QString> bytes = archive.read(index, UserScriptService::kMaxMessagesBytes);
    if (!bytes || !UserScriptService::decodeStrictUtf8(*bytes))
        return std::nullopt;
    // The readers' JSON for outside text in document order: keys found by hash, not by a scan of
    // the object (4 MiB of keys took minutes), and nesting or a tree past the caps refused before it is built.
    if (!platform::jsonWithinLimits(bytes->constBegin(), bytes->constEnd()))
        return std::nullopt;
    // With no callback and exceptions off, malformed text gives a discarded value instead of a
    // throw; the is_object() test below turns that away too.
    const platform::OrderedJson json = platform::OrderedJson::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    for (const auto &[name, value] : json.items()) {
        if (QString::fromStdString(name).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // The first name that matches settles the answer. If its value is unusable the search ends
        // here, even when a later member differs from it just in case and holds good text.
        if (!value.is_object())
            return std::nullopt;
        const auto message = value.find("message");
        if (message == value.end() || !message->is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(message->get<std::string>());
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    return std::nullopt;
}

// Walks key, then "gecko", then "id", checking the type at each step, so a manifest with another
// shape gives none. An empty id counts as none as well, which lets packageExtensionId try its next
// key.
std::optional<QString> geckoIdIn(const QJsonObject &manifest, const char *key)
{
    const QJsonValue settings = manifest.value(QLatin1StringView(key));
    if (!settings.isObject())
        return std::nullopt;
    const QJsonValue gecko = settings.toObject().value(QLatin1StringView("gecko"));
    if (!gecko.isObject())
        return std::nullopt;
    const QJsonValue id = gecko.toObject().value(QLatin1StringView("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

} // namespace

// Capture 1 is the extension id inside an entry id, between "crx_" and the next underscore;
// extensionIdOf reads it by that number, so a group added before it would shift the result.
const QRegularExpression &UserScriptService::kCrxIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^crx_(%1)_").arg(platform::kExtensionIdForm));
    return pattern;
}

const QRegularExpression &UserScriptService::kCwsIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("/detail/([a-z]{32})"));
    return pattern;
}

std::optional<QString> UserScriptService::decodeStrictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping it
    // for a next call. The decoding runs when the result becomes a QString, so hasError() has to
    // be asked after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

platform::Result<QByteArray, QString> UserScriptService::extractZip(const QByteArray &bytes)
{
    // This comes before the "PK" test, so it holds for a plain ZIP too, and it makes the header
    // reads below stay inside the data.
    if (bytes.size() < 16)
        return QStringLiteral("File too short to be a CRX");
    if (bytes.startsWith("PK"))
        return bytes;
    if (!bytes.startsWith("Cr24"))
        return QStringLiteral("Not a valid CRX file (magic=%1)").arg(QString::fromLatin1(bytes.left(4)));
    const quint32 version = le32(bytes, 4);
    // Summed in 64 bits because the lengths come from the file: 12 + 4294967295 would wrap to 11
    // in 32 bits and pass the end check.
    quint64 start = 0;
    // Version 3 has 12 fixed bytes and one header length: a length of 588 puts the ZIP at 600.
    // Version 2 has 16 fixed bytes and two lengths, key and signature: 294 and 256 put it at 566.
    if (version == 3)
        start = 12 + quint64(le32(bytes, 8));
    else if (version == 2)
        start = 16 + quint64(le32(bytes, 8)) + quint64(le32(bytes, 12));
    else
        return QStringLiteral("Unknown CRX version %1").arg(version);
    // Equality is refused as well, since nothing would follow the header. Past this test start is
    // below the size, so the cast to qsizetype loses nothing.
    if (start >= quint64(bytes.size()))
        return QStringLiteral("CRX header offset (%1) is past end of file").arg(start);
    return bytes.mid(qsizetype(start));
}

// Makes a key for comparing names: "\_locales\EN\Messages.json" becomes
// "_locales/en/messages.json". Leading slashes go before leading "./" pairs, and ".." segments
// stay as they are.
QString UserScriptService::normaliseArchivePath(const QString &path)
{
    QString key = QString(path).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    while (key.startsWith(QLatin1StringView("./")))
        key.remove(0, 2);
    return key.toLower();
}

std::optional<int> UserScriptService::findFileCaseInsensitive(const ExtensionArchive &archive, const QString &name)
{
    // An exact name wins over one that differs in case or slashes. Failing that, the first entry
    // in archive order whose normalised name agrees is taken.
    if (const std::optional<int> exact = archive.indexOf(name))
        return exact;
    const QString wanted = normaliseArchivePath(name);
    const QList<ExtensionArchive::Entry> &entries = archive.entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (normaliseArchivePath(entries.at(i).name) == wanted)
            return i;
    }
    return std::nullopt;
}

// Text without the prefix comes back unchanged. "__MSG_appName__" gives the key "appName", and
// that bare key is the answer when no message is found, so a caller never gets the placeholder
// itself.
QString UserScriptService::resolveMessage(const QString &text, const ExtensionArchive &archive)
{
    if (!text.startsWith(QLatin1StringView("__MSG_")))
        return text;
    QString key = text.mid(6);
    if (key.endsWith(QLatin1StringView("__")))
        key.chop(2);
    // A locale whose file is absent, unreadable or lacks the key doesn't end the search; the next
    // one is tried.
    for (const char *locale : {"en", "en_US", "en_GB"}) {
        const QString file = QStringLiteral("_locales/%1/messages.json").arg(QLatin1StringView(locale));
        if (const std::optional<int> index = findFileCaseInsensitive(archive, file)) {
            if (const std::optional<QString> message = messageIn(archive, *index, key))
                return *message;
        }
    }
    const QList<ExtensionArchive::Entry> &entries = archive.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const QString &path = entries.at(i).name;
        // After the English locales, the first messages file in archive order decides alone: if it
        // lacks the key, the key is returned and later locales are not read.
        if (path.contains(QLatin1StringView("_locales/")) && path.endsWith(QLatin1StringView("messages.json")))
            return messageIn(archive, i, key).value_or(key);
    }
    return key;
}

// The id built into the entry's own id outranks the one in its source address. With neither there
// is none, and remove() then uses the whole entry id for its preference keys.
std::optional<QString> UserScriptService::extensionIdOf(const UserScript &entry)
{
    if (const QRegularExpressionMatch match = kCrxIdPattern().match(entry.id); match.hasMatch())
        return match.captured(1);
    if (entry.sourceUrl && !entry.sourceUrl->isEmpty()) {
        if (const QRegularExpressionMatch match = kCwsIdPattern().match(*entry.sourceUrl); match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

std::optional<QString> UserScriptService::packageExtensionId(const QString &sourceUrl, const QJsonObject &manifest)
{
    if (const QRegularExpressionMatch match = kCwsIdPattern().match(sourceUrl); match.hasMatch())
        return match.captured(1);
    // The order matters when a manifest has both keys: a usable id under the first hides the
    // second.
    for (const char *key : {"browser_specific_settings", "applications"}) {
        if (const std::optional<QString> gecko = geckoIdIn(manifest, key)) {
            const QString id = geckoIdTo32(*gecko);
            qCInfo(lcExtensions).noquote() << QStringLiteral("[XPI]   derived extId=%1 from gecko id %2").arg(id, *gecko);
            return id;
        }
    }
    return std::nullopt;
}

// Maps an id of any length to 32 letters from 'a' to 'p', the same for the same input. Case and
// outer spaces don't count. A change to any step here gives an already known add-on a different
// id.
QString UserScriptService::geckoIdTo32(const QString &geckoId)
{
    constexpr quint64 prime = 1099511628211ULL;
    const QString s = geckoId.toLower().trimmed();
    quint64 h1 = 14695981039346656037ULL;
    // The first pass goes forward over code points; the second starts from its result and goes
    // backward over UTF-16 units, so a character outside the basic plane counts once here and
    // twice there. The products wrap modulo 2^64 as unsigned arithmetic does.
    for (const char32_t codePoint : s.toUcs4())
        h1 = (h1 ^ quint64(codePoint)) * prime;
    quint64 h2 = h1;
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        h2 = (h2 ^ quint64(s.at(i).unicode())) * prime;
    QString id;
    id.reserve(32);
    for (quint64 h : {h1, h2}) {
        for (int i = 0; i < 16; ++i) {
            // Four bits make one letter, lowest first: a hash ending in hex 3a starts with 'k'
            // (10), then 'd' (3). Sixteen rounds use up the 64 bits.
            id += QLatin1Char(char('a' + (h & 15)));
            h >>= 4;
        }
    }
    return id;
}

platform::Result<ExtensionPermissionPreview, ExtensionInstallError> UserScriptService::inspectCrxBytes(const QByteArray &bytes,
                                                                                                       const std::optional<QString> &name,
                                                                                                       const std::optional<QString> &unnamed)
{
    platform::Result<ExtensionPermissionPreview, QString> preview = readPackagePreview(bytes, name, unnamed);
    if (!preview)
        return ExtensionInstallError::invalidPackage(preview.error());
    return std::move(preview).value();
}

// Each stage needs the one before it, and the first failure is returned as text, which
// inspectCrxBytes wraps as an invalid package.
platform::Result<ExtensionPermissionPreview, QString> UserScriptService::readPackagePreview(const QByteArray &bytes,
                                                                                            const std::optional<QString> &name,
                                                                                            const std::optional<QString> &unnamed)
{
    const platform::Result<QByteArray, QString> zip = extractZip(bytes);
    if (!zip)
        return zip.error();
    const platform::Result<ExtensionArchive, QString> archive = ExtensionArchive::open(*zip);
    if (!archive)
        return archive.error();
    const std::optional<int> manifestIndex = findFileCaseInsensitive(*archive, QStringLiteral("manifest.json"));
    if (!manifestIndex)
        return QStringLiteral("Invalid extension: no manifest.json.");
    const platform::Result<QByteArray, QString> manifestBytes = archive->read(*manifestIndex, kMaxManifestBytes);
    if (!manifestBytes)
        return manifestBytes.error();
    if (!decodeStrictUtf8(*manifestBytes))
        return QStringLiteral("Invalid extension manifest: it is not valid UTF-8.");
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(*manifestBytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return QStringLiteral("Invalid extension manifest: %1.").arg(parse.errorString());
    // A top-level array parses without error, so it has to be refused separately.
    if (!doc.isObject())
        return QStringLiteral("Invalid extension manifest.");
    const QJsonObject manifest = doc.object();
    // The review shows where the content scripts run: a package that says it in anything but match
    // patterns is refused here, as its install is.
    if (const std::optional<QString> patterns = detail::contentScriptPatternError(manifest))
        return *patterns;
    // The caller's name comes first, then the manifest's, then unnamed, then "Extension". A blank
    // one is passed over at each step; the caller's names are used untrimmed.
    QString displayName;
    if (name && !name->trimmed().isEmpty()) {
        displayName = *name;
    } else {
        const QJsonValue manifestName = manifest.value(QLatin1StringView("name"));
        const bool absent = manifestName.isUndefined() || manifestName.isNull();
        if (!absent)
            displayName = resolveMessage(settings::jsonValueAsText(manifestName), *archive).trimmed();
        if (displayName.isEmpty())
            displayName = unnamed && !unnamed->trimmed().isEmpty() ? *unnamed : QStringLiteral("Extension");
    }
    return ExtensionPermissionPreview::fromManifest(manifest, displayName);
}

} // namespace corvane::filtering
