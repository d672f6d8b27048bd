#include "downloads/filenames.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::downloads::FileNames {

namespace {

bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 0x20 || forbidden.contains(c);
}

} // namespace

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot);
}

QString baseNameOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    return name.left(dot);
}

QString sanitize(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (!isForbidden(c))
            out.append(c);
    }
    out = out.trimmed();
    if (out.isEmpty())
        return QStringLiteral("download");
    if (out.size() <= 120)
        return out;
    return baseNameOf(out).left(100) + extensionOf(out);
}

QString dedupKeyForUrl(const QString &url)
{
    QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || url.isEmpty())
        return url.toLower();
    static const QSet<QString> dropped = {QStringLiteral("t"), QStringLiteral("_"), QStringLiteral("cb"),
                                          QStringLiteral("cachebust")};
    const QUrlQuery query(parsed);
    QUrlQuery kept;
    QSet<QString> seen;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        // One value per name: the first one wins, in the order the names first appear.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (dropped.contains(QUrl::fromPercentEncoding(key.toUtf8()).toLower()))
            continue;
        kept.addQueryItem(key, value);
    }
    parsed.setFragment(QString());
    if (kept.isEmpty())
        parsed.setQuery(QString());
    else
        parsed.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    parsed.setFragment(QString()); // an emptied fragment is no fragment
    QString text = parsed.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
    return text.toLower();
}

QString dedupKeyForName(const QString &fileName, const QString &mediaType)
{
    return sanitize(fileName).toLower() + QLatin1Char('|') + mediaType;
}

QString uniqueFileName(const QString &proposed, const QStringList &savedPaths)
{
    static const QString unsafe = QStringLiteral("<>:\"/\\|?*");
    QString name = proposed;
    for (QChar &c : name) {
        if (unsafe.contains(c))
            c = QLatin1Char('_');
    }
    if (name.size() > 100)
        name = baseNameOf(name).left(90) + extensionOf(name);

    QSet<QString> taken;
    for (const QString &path : savedPaths) {
        const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        taken.insert(path.mid(slash + 1));
    }
    const QString stem = baseNameOf(name);
    const QString ext = extensionOf(name);
    QString candidate = name;
    for (int counter = 1; taken.contains(candidate); ++counter)
        candidate = stem + QLatin1Char('(') + QString::number(counter) + QLatin1Char(')') + ext;
    return candidate;
}

bool looksLikeGeneratedFilename(const QString &name)
{
    const QString base = baseNameOf(name);
    static const QRegularExpression stamped(QStringLiteral("_\\d{10,}$"));
    if (stamped.match(base).hasMatch())
        return true;
    static const QSet<QString> generic = {
        QStringLiteral("download"), QStringLiteral("file"),     QStringLiteral("video"),    QStringLiteral("audio"),
        QStringLiteral("media"),    QStringLiteral("song"),     QStringLiteral("track"),    QStringLiteral("music"),
        QStringLiteral("movie"),    QStringLiteral("clip"),     QStringLiteral("image"),    QStringLiteral("photo"),
        QStringLiteral("picture"),  QStringLiteral("document"), QStringLiteral("doc"),      QStringLiteral("item"),
        QStringLiteral("content"),  QStringLiteral("resource"), QStringLiteral("attachment"),
        QStringLiteral("asset"),    QStringLiteral("get"),      QStringLiteral("fetch"),    QStringLiteral("show"),
        QStringLiteral("view"),     QStringLiteral("load")};
    const QString word = base.toLower().trimmed();
    if (word.isEmpty())
        return false;
    if (generic.contains(word))
        return true;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = word.split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &w : words) {
        if (!generic.contains(w))
            return false;
    }
    return true;
}

} // namespace corvane::downloads::FileNames
