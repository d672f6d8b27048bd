#include "quickdl/quickdownloadchoice.h"

#include "quickdl/quicklinks.h"

namespace corvane::quickdl {

QuickDownloadChoice::QuickDownloadChoice(QuickDownloadResult &result, Screen screen, QObject *parent)
    : QObject(parent)
    , m_result(result)
    , m_screen(std::move(screen))
{
}

QVariantList QuickDownloadChoice::selectedItemList() const
{
    QVariantList out;
    for (int i : m_result.sortedSelection())
        out.append(i);
    return out;
}

bool QuickDownloadChoice::isYouTube() const
{
    return QuickLinks::getPlatformFromUrl(m_screen.linkText()) == u"youtube";
}

// --- Qualities -----------------------------------------------------------------------------------

void QuickDownloadChoice::setupYouTubeQualityFormats(const QString &url)
{
    applyPreviewStep(QuickDownloadQualities::setupYouTube(m_result, url));
}

void QuickDownloadChoice::applyPreviewStep(QuickDownloadQualities::PreviewStep step)
{
    if (step == QuickDownloadQualities::PreviewStep::Release)
        m_screen.releasePreview();
    else if (step == QuickDownloadQualities::PreviewStep::Show)
        m_screen.showPreview(resolvedUrl());
}

void QuickDownloadChoice::selectQuality(const QVariantMap &format)
{
    if (isYouTube())
        selectYoutubeQuality(format);
    else
        selectExtractedQuality(format);
}

void QuickDownloadChoice::selectYoutubeQuality(const QVariantMap &format)
{
    if (m_result.selectedQuality && *m_result.selectedQuality == format.value(QStringLiteral("quality")).toString()
        && m_result.qualityChosen) {
        m_screen.startDownload();
        return;
    }
    applyQualitySelection(format);
    maybeAutoStartDownloadAfterSearch();
}

void QuickDownloadChoice::selectExtractedQuality(const QVariantMap &format)
{
    if (QuickDownloadQualities::selectExtracted(m_result, format))
        emit changed();
}

void QuickDownloadChoice::applyQualitySelection(const QVariantMap &format)
{
    QuickDownloadQualities::applySelection(m_result, format);
    emit changed();
}

void QuickDownloadChoice::maybeAutoStartDownloadAfterSearch()
{
    if (!m_screen.autoStartAfterSearch() || m_screen.busy() || isYouTube())
        return;
    const std::optional<QString> source = QuickDownloadQualities::autoStartSource(m_result, m_screen.linkText());
    if (!source)
        return;
    m_result.autoStartedSourceUrl = *source;
    m_screen.startDownload();
}

void QuickDownloadChoice::refreshQualityDisplay()
{
    if (!m_result.videoInfo || !isYouTube())
        return;
    QuickDownloadQualities::refreshDisplay(m_result);
    emit changed();
}

// --- The mode ------------------------------------------------------------------------------------

void QuickDownloadChoice::selectAudioMode()
{
    if (!m_screen.mounted())
        return;
    m_result.isAudioMode = true;
    m_screen.releasePreview();
    emit changed();
    refreshQualityDisplay();
}

void QuickDownloadChoice::selectVideoMode()
{
    m_result.isAudioMode = false;
    emit changed();
    refreshQualityDisplay();
    // Audio mode ended the preview; back in video mode the frame would wait for a player forever.
    if (m_screen.mounted() && !m_screen.hasPreview() && !m_result.isMultiItem && !resolvedUrl().isEmpty()
        && !QuickDownloadResult::isTrueValue(videoInfo().value(QStringLiteral("isImageSlideshow"))))
        m_screen.showPreview(resolvedUrl());
}

void QuickDownloadChoice::startInAudioMode()
{
    m_result.isAudioMode = true;
    m_result.dropImagesFromSelectionInAudioMode();
    refreshQualityDisplay();
}

// --- The carousel --------------------------------------------------------------------------------

void QuickDownloadChoice::toggleItem(int index)
{
    if (m_result.toggleItem(index))
        emit changed();
}

void QuickDownloadChoice::selectAllItems(bool select)
{
    m_result.selectAll(select);
    emit changed();
}

} // namespace corvane::quickdl
