#include "downloadsui/savedlinksbookmarkservice.h"

#include "browser/browsinglibrary.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace corvane::downloadsui {

namespace {

QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

QList<SavedLinksBookmark> SavedLinksBookmarkService::loadBookmarks()
{
    const QString text = platform::PrefsStore::instance().getString(browser::BrowsingLibrary::bookmarksKey).value_or(QStringLiteral("[]"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return {};
    QList<SavedLinksBookmark> out;
    QHash<QString, qsizetype> index;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QString url = valueText(object.value(QStringLiteral("url"))).trimmed();
        const QUrl parsed(url);
        const QString scheme = parsed.scheme().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty())
            continue;
        QString title = valueText(object.value(QStringLiteral("title"))).trimmed();
        if (title.isEmpty()) {
            title = parsed.host();
            const qsizetype www = title.indexOf(QLatin1String("www."));
            if (www >= 0)
                title.remove(www, 4);
        }
        QDateTime added;
        for (const char *key : {"added", "createdAt", "timestamp"}) {
            const QJsonValue date = object.value(QLatin1String(key));
            if (date.isNull() || date.isUndefined())
                continue;
            added = QDateTime::fromString(valueText(date), Qt::ISODateWithMs);
            break;
        }
        if (!added.isValid())
            added = QDateTime::fromMSecsSinceEpoch(0);
        const auto known = index.constFind(url);
        if (known != index.constEnd()) {
            out[*known].title = title;
            out[*known].addedAt = added;
            continue;
        }
        index.insert(url, out.size());
        out.append({url, title, added});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedLinksBookmark &a, const SavedLinksBookmark &b) { return a.addedAt > b.addedAt; });
    return out;
}

QSet<QString> SavedLinksBookmarkService::selectedUrls(const settings::BrowserPrefs &prefs)
{
    QSet<QString> out;
    for (const QString &url : prefs.savedLinksBookmarkUrls()) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty())
            out.insert(trimmed);
    }
    return out;
}

void SavedLinksBookmarkService::saveSelection(settings::BrowserPrefs &prefs, const QStringList &urls)
{
    QStringList list;
    for (const QString &url : urls) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !list.contains(trimmed))
            list.append(trimmed);
    }
    prefs.set(settings::BrowserPrefs::Setting::SavedLinksBookmarkUrls, list);
}

} // namespace corvane::downloadsui
