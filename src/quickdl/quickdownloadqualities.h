#pragma once

#include "quickdl/quickdownloadresult.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace corvane::quickdl {

// The qualities a result offers and the choice among them: the lists made of a link's formats (the
// video site's, split into video and audio, or an extractor's), the defaults when a link has none,
// the stream the preview plays, the choice a download runs with, and the download button's words.
// Rules only, over the result's values: its owners call these inside QuickDownloadResult::change.
class QuickDownloadQualities {
public:
    // What the preview does after the qualities are set up.
    enum class PreviewStep { Keep,
                             Release,
                             Show };

    static QVariantList createDefaultAudioQualities(const QString &url);
    static QVariantList createDefaultVideoQualities(const QString &url);
    static QVariantMap pickYouTubePreviewStream(const QVariantList &formats, const QString &preferredUrl);
    static QString formatQualityLabel(const QVariant &value);

    // An extractor's formats: the best is chosen, the stream follows it.
    static void setupExtracted(QuickDownloadFields &result, const QString &url);
    // The video site's formats: video and audio lists, 360p or the best audio chosen; Show means
    // the preview plays the result's resolved stream.
    static PreviewStep setupYouTube(QuickDownloadFields &result, const QString &url);
    // A tap on an extractor's quality: false when it has no stream and nothing changed.
    static bool selectExtracted(QuickDownloadFields &result, const QVariantMap &format);
    // A tap on a video-site quality: it becomes the choice and its stream the resolved one.
    static void applySelection(QuickDownloadFields &result, const QVariantMap &format);
    // The lists again after the mode changed (video-site results only).
    static void refreshDisplay(QuickDownloadFields &result);
    // The chosen option (by label, else 360p, else the first) as the download's stream.
    static void chooseForRun(QuickDownloadFields &result);
    // The link a download may start by itself for: one plain item with at most one quality, not
    // yet started for; none otherwise.
    static std::optional<QString> autoStartSource(const QuickDownloadFields &result, const QString &linkText);
    static QString downloadButtonLabel(const QuickDownloadFields &result);

private:
    static void chooseYouTubeVideo(QuickDownloadFields &result, const QVariantList &all, const QVariantList &video,
                                   const QString &url);
};

} // namespace corvane::quickdl
