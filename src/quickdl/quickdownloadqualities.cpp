#include "quickdl/quickdownloadqualities.h"

#include "desktop/downloadformatutils.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadstrings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace corvane::quickdl {

namespace {

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }
// A count of chosen items in the form the app's language gives that number.
QString chosen(const char *key, int n)
{
    return i18n::catalogText(QStringLiteral("quick_download"), QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}});
}

QString s(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toString(); }

bool isTrueValue(const QVariant &v) { return QuickDownloadFields::isTrueValue(v); }

QVariantMap quality(const char *label, int num, const char *streamType, bool hasAudio, const QString &url)
{
    return {{QStringLiteral("quality"), QLatin1String(label)},
            {QStringLiteral("qualityNum"), num},
            {QStringLiteral("streamType"), QLatin1String(streamType)},
            {QStringLiteral("hasAudio"), hasAudio},
            {QStringLiteral("url"), url}};
}

bool isWebEntry(const QVariantMap &format)
{
    const QString url = format.value(QStringLiteral("url")).toString();
    return url.startsWith(u"http://") || url.startsWith(u"https://");
}

} // namespace

QVariantList QuickDownloadQualities::createDefaultAudioQualities(const QString &url)
{
    return {quality("128 kb/s", 128, "audioOnly", true, url), quality("256 kb/s", 256, "audioOnly", true, url)};
}

QVariantList QuickDownloadQualities::createDefaultVideoQualities(const QString &url)
{
    return {quality("144p", 144, "muxed", true, url), quality("240p", 240, "muxed", true, url),
            quality("360p", 360, "muxed", true, url), quality("480p", 480, "muxed", true, url),
            quality("720p", 720, "videoOnly", false, url), quality("1080p", 1080, "videoOnly", false, url)};
}

QVariantMap QuickDownloadQualities::pickYouTubePreviewStream(const QVariantList &formats, const QString &preferredUrl)
{
    QList<QVariantMap> candidates;
    for (const QVariant &v : formats) {
        const QVariantMap f = v.toMap();
        if (isWebEntry(f) && s(f, "streamType") == u"muxed")
            candidates.append(f);
    }
    if (!preferredUrl.isEmpty())
        for (const QVariantMap &c : std::as_const(candidates))
            if (s(c, "url") == preferredUrl)
                return c;
    if (!candidates.isEmpty()) {
        for (const QVariantMap &c : std::as_const(candidates))
            if (c.value(QStringLiteral("qualityNum")).toInt() == 360)
                return c;
        std::stable_sort(candidates.begin(), candidates.end(), [](const QVariantMap &a, const QVariantMap &b) {
            return std::abs(a.value(QStringLiteral("qualityNum")).toInt() - 360)
                   < std::abs(b.value(QStringLiteral("qualityNum")).toInt() - 360);
        });
        return candidates.first();
    }
    for (const QVariant &v : formats)
        if (isWebEntry(v.toMap()))
            return v.toMap();
    return {};
}

QString QuickDownloadQualities::formatQualityLabel(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("?");
    const QString t = value.toString().toLower();
    static const QRegularExpression digitsP(QStringLiteral("(\\d+)p"));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    if (t.contains(u'p'))
        if (const auto m = digitsP.match(t); m.hasMatch())
            return m.captured(1) + u'p';
    if (t.contains(u"kb/s"))
        if (const auto m = digits.match(t); m.hasMatch())
            return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kbps"), m.captured().toDouble());
    if (t.contains(u"mp4"))
        return t;
    const auto audio = [](const QString &format) { return i18n::catalogText(QStringLiteral("quick_download"), QStringLiteral("format_audio"), {{QStringLiteral("format"), format}}); };
    if (t.contains(u"opus"))
        return audio(QStringLiteral("Opus"));
    if (t.contains(u"m4a"))
        return audio(QStringLiteral("M4A"));
    return QString(t).remove(u'(').remove(u')');
}

void QuickDownloadQualities::setupExtracted(QuickDownloadFields &result, const QString &url)
{
    if (!result.videoInfo)
        return;
    result.qualityOptions = desktop::DownloadFormatUtils::selectableFormats(*result.videoInfo, result.isAudioMode);
    result.needsQualityChoice = result.qualityOptions.size() > 1;
    if (result.qualityOptions.isEmpty()) {
        result.selectedQuality.reset();
        return;
    }
    const QVariantMap best = result.qualityOptions.first().toMap();
    result.selectedQuality = s(best, "quality");
    result.videoInfo->insert(QStringLiteral("selectedQuality"), best);
    const QString bestUrl = s(best, "url");
    if (!bestUrl.isEmpty()) {
        result.videoInfo->insert(QStringLiteral("url"), bestUrl);
        result.resolvedUrl = s(best, "streamType") == u"videoOnly" ? url : bestUrl;
    } else {
        result.resolvedUrl = url;
    }
}

QuickDownloadQualities::PreviewStep QuickDownloadQualities::setupYouTube(QuickDownloadFields &result, const QString &url)
{
    if (!result.videoInfo)
        return PreviewStep::Keep;
    QVariant streams = result.videoInfo->value(QStringLiteral("allFormats"));
    if (!streams.isValid() || streams.isNull())
        streams = result.videoInfo->value(QStringLiteral("formats"));
    if (streams.typeId() != QMetaType::QVariantList) {
        result.qualityOptions = result.isAudioMode ? createDefaultAudioQualities(url) : createDefaultVideoQualities(url);
        result.selectedQuality = result.isAudioMode ? QStringLiteral("128 kb/s") : QStringLiteral("360p");
        result.needsQualityChoice = true;
        return PreviewStep::Keep;
    }
    const QVariantList all = streams.toList();
    QVariantList video, audio;
    for (const QVariant &v : all) {
        const QString type = s(v.toMap(), "streamType");
        if (type == u"audioOnly")
            audio.append(v.toMap());
        else if (type == u"muxed" || type == u"videoOnly")
            video.append(v.toMap());
    }
    const auto byNumber = [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(QStringLiteral("qualityNum")).toInt() < b.toMap().value(QStringLiteral("qualityNum")).toInt();
    };
    std::stable_sort(video.begin(), video.end(), byNumber);
    std::stable_sort(audio.begin(), audio.end(), byNumber);
    result.videoInfo->insert(QStringLiteral("videoFormats"), video);
    result.videoInfo->insert(QStringLiteral("audioFormats"), audio);
    PreviewStep step = PreviewStep::Release;
    if (result.isAudioMode) {
        result.qualityOptions = audio;
        if (!audio.isEmpty()) {
            result.selectedQuality = s(audio.last().toMap(), "quality");
            result.videoInfo->insert(QStringLiteral("selectedQuality"), audio.last());
        }
    } else {
        chooseYouTubeVideo(result, all, video, url);
        step = result.resolved().isEmpty() ? PreviewStep::Keep : PreviewStep::Show;
    }
    result.needsQualityChoice = result.qualityOptions.size() > 1;
    return step;
}

void QuickDownloadQualities::chooseYouTubeVideo(QuickDownloadFields &result, const QVariantList &all,
                                                const QVariantList &video, const QString &url)
{
    result.qualityOptions = video;
    QString preferred = s(*result.videoInfo, "previewUrl");
    if (preferred.isEmpty())
        preferred = s(*result.videoInfo, "url");
    if (preferred.isEmpty())
        preferred = url;
    const QVariantMap previewStream = pickYouTubePreviewStream(all, preferred);
    const QString previewUrl = s(previewStream, "url");
    result.resolvedUrl = previewUrl.isEmpty() ? url : previewUrl;
    if (video.isEmpty())
        return;
    QVariantMap chosen = video.first().toMap();
    for (const QVariant &v : std::as_const(video))
        if (v.toMap().value(QStringLiteral("qualityNum")).toInt() == 360) {
            chosen = v.toMap();
            break;
        }
    result.selectedQuality = s(chosen, "quality");
    result.videoInfo->insert(QStringLiteral("selectedQuality"), chosen);
}

bool QuickDownloadQualities::selectExtracted(QuickDownloadFields &result, const QVariantMap &format)
{
    const QString url = s(format, "url");
    if (url.isEmpty())
        return false;
    result.selectedQuality = s(format, "quality");
    if (result.videoInfo) {
        result.videoInfo->insert(QStringLiteral("selectedQuality"), format);
        result.videoInfo->insert(QStringLiteral("url"), url);
    }
    return true;
}

void QuickDownloadQualities::applySelection(QuickDownloadFields &result, const QVariantMap &format)
{
    result.qualityChosen = true;
    result.selectedQuality = s(format, "quality");
    if (result.videoInfo)
        result.videoInfo->insert(QStringLiteral("selectedQuality"), format);
    const QString type = format.contains(QStringLiteral("streamType")) ? s(format, "streamType") : QStringLiteral("muxed");
    if (type != u"videoOnly" && format.contains(QStringLiteral("url"))) {
        result.resolvedUrl = s(format, "url");
        if (result.videoInfo)
            result.videoInfo->insert(QStringLiteral("url"), *result.resolvedUrl);
    }
    result.needsQualityChoice = false;
}

void QuickDownloadQualities::refreshDisplay(QuickDownloadFields &result)
{
    const QVariantList videoList = result.videoInfo->value(QStringLiteral("videoFormats")).toList();
    const QVariantList audioList = result.videoInfo->value(QStringLiteral("audioFormats")).toList();
    if (result.isAudioMode) {
        result.qualityOptions = audioList;
        if (!audioList.isEmpty()) {
            const QString q = s(audioList.last().toMap(), "quality");
            result.selectedQuality = q.isEmpty() ? QStringLiteral("128kb/s") : q;
        }
        result.needsQualityChoice = result.qualityOptions.size() > 1;
        return;
    }
    result.qualityOptions = videoList;
    if (videoList.isEmpty() && result.resolvedUrl)
        result.qualityOptions = {QVariantMap{{QStringLiteral("quality"), QStringLiteral("360p")},
                                             {QStringLiteral("qualityNum"), 360},
                                             {QStringLiteral("url"), *result.resolvedUrl},
                                             {QStringLiteral("type"), QStringLiteral("video/mp4")},
                                             {QStringLiteral("extension"), QStringLiteral("mp4")},
                                             {QStringLiteral("hasAudio"), true}}};
    if (!result.qualityOptions.isEmpty()) {
        QVariantMap pick = result.qualityOptions.first().toMap();
        for (const QVariant &v : std::as_const(result.qualityOptions))
            if (s(v.toMap(), "quality").contains(u"360")) {
                pick = v.toMap();
                break;
            }
        const QString q = s(pick, "quality");
        result.selectedQuality = q.isEmpty() ? QStringLiteral("360p") : q;
    } else {
        result.selectedQuality = QStringLiteral("360p");
    }
    result.needsQualityChoice = result.qualityOptions.size() > 1;
}

void QuickDownloadQualities::chooseForRun(QuickDownloadFields &result)
{
    QVariantMap chosen;
    for (const QVariant &v : std::as_const(result.qualityOptions))
        if (v.toMap().value(QStringLiteral("quality")).toString() == *result.selectedQuality) {
            chosen = v.toMap();
            break;
        }
    if (chosen.isEmpty())
        for (const QVariant &v : std::as_const(result.qualityOptions))
            if (v.toMap().value(QStringLiteral("quality")).toString().contains(u"360")) {
                chosen = v.toMap();
                break;
            }
    if (chosen.isEmpty())
        chosen = result.qualityOptions.first().toMap();
    // An option without a stream address (a playlist's labels) keeps the link: the screen's
    // download area stays up while it runs.
    if (!chosen.value(QStringLiteral("url")).toString().isEmpty()) {
        result.resolvedUrl = chosen.value(QStringLiteral("url")).toString();
        if (result.videoInfo) {
            result.videoInfo->insert(QStringLiteral("url"), *result.resolvedUrl);
            result.videoInfo->insert(QStringLiteral("selectedQuality"), chosen);
        }
    }
}

std::optional<QString> QuickDownloadQualities::autoStartSource(const QuickDownloadFields &result, const QString &linkText)
{
    if (result.resolved().isEmpty())
        return std::nullopt;
    const QVariantMap info = result.info();
    if (result.isPlaylist || isTrueValue(info.value(QStringLiteral("isYouTubePlaylist")))
        || isTrueValue(info.value(QStringLiteral("isPlaylist"))))
        return std::nullopt;
    if (result.isMultiItem || result.mediaItems.size() > 1 || info.value(QStringLiteral("mediaItems")).toList().size() > 1
        || isTrueValue(info.value(QStringLiteral("isImageSlideshow"))))
        return std::nullopt;
    if (result.needsQualityChoice || result.qualityOptions.size() > 1)
        return std::nullopt;
    QString sourceUrl = s(info, "sourceUrl");
    if (sourceUrl.isEmpty())
        sourceUrl = linkText.trimmed();
    if (result.autoStartedSourceUrl && *result.autoStartedSourceUrl == sourceUrl)
        return std::nullopt;
    return sourceUrl;
}

QString QuickDownloadQualities::downloadButtonLabel(const QuickDownloadFields &result)
{
    const bool several = result.isMultiItem;
    if (result.isAudioMode) {
        if (several && isTrueValue(result.info().value(QStringLiteral("isImageSlideshow"))))
            return qs("button_extract_audio_track");
        if (!several)
            return qs("button_extract_audio");
        int n = 0;
        for (int i : result.selectedItems)
            if (i >= 0 && i < result.mediaItems.size() && !QuickDownloadFields::isImageItem(result.mediaItems.at(i)))
                ++n;
        if (n == 0)
            return qs("button_no_videos_selected");
        return chosen("button_extract_audio_count", n);
    }
    if (!several)
        return qs("button_download");
    const int n = int(result.selectedItems.size());
    if (n == 0)
        return qs("button_select_items");
    return chosen("button_download_count", n);
}

} // namespace corvane::quickdl
