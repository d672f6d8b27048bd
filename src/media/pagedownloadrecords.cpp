#include "media/pagedownloadrecords.h"

#include "media/logging.h"

#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::media::PageDownloadRecords {

bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items)
{
    QJsonArray array;
    for (const auto &item : items)
        array.append(item.toJson());
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (text.isEmpty()) {
        qCWarning(lcMedia) << "Error saving active downloads: the list could not be encoded";
        return false;
    }
    prefs.setString(QString(kKey), QString::fromUtf8(text));
    return true;
}

QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs)
{
    QList<downloads::DownloadItem> out;
    const auto text = prefs.getString(QString(kKey));
    if (!text)
        return out;
    const QJsonArray array = QJsonDocument::fromJson(text->toUtf8()).array();
    for (const auto &value : array) {
        auto item = downloads::DownloadItem::fromJson(value.toObject());
        if (!item || !value.isObject())
            continue;
        if (item->isActive())
            item->isFailed = true;
        out.append(*item);
    }
    return out;
}

} // namespace corvane::media::PageDownloadRecords
