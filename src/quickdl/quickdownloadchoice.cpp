/*
 * Passes the result's changes on to the properties and turns the user's choices into edits of that
 * result. Reads go through m_result->, and writes go through change(), whose signals come back
 * through the connections made in the constructor. The preview and the download are reached
 * through the Screen callbacks. The result is held by reference and must outlive this object.
 */
#include "quickdl/quickdownloadchoice.h"

#include "quickdl/quicklinks.h"

namespace corvane::quickdl {

QuickDownloadChoice::QuickDownloadChoice(QuickDownloadResult &result, Screen screen, QObject *parent)
    : QObject(parent)
    , m_result(result)
    , m_screen(std::move(screen))
{
    connect(&m_result, &QuickDownloadResult::videoInfoChanged, this, &QuickDownloadChoice::videoInfoChanged);
    connect(&m_result, &QuickDownloadResult::resolvedUrlChanged, this, &QuickDownloadChoice::resolvedUrlChanged);
    connect(&m_result, &QuickDownloadResult::qualityOptionsChanged, this, &QuickDownloadChoice::qualityOptionsChanged);
    connect(&m_result, &QuickDownloadResult::selectedQualityChanged, this, &QuickDownloadChoice::selectedQualityChanged);
    connect(&m_result, &QuickDownloadResult::needsQualityChoiceChanged, this, &QuickDownloadChoice::needsQualityChoiceChanged);
    connect(&m_result, &QuickDownloadResult::qualityChosenChanged, this, &QuickDownloadChoice::qualityChosenChanged);
    connect(&m_result, &QuickDownloadResult::mediaItemsChanged, this, &QuickDownloadChoice::mediaItemsChanged);
    connect(&m_result, &QuickDownloadResult::selectedItemsChanged, this, &QuickDownloadChoice::selectedItemsChanged);
    connect(&m_result, &QuickDownloadResult::isMultiItemChanged, this, &QuickDownloadChoice::isMultiItemChanged);
    connect(&m_result, &QuickDownloadResult::isPlaylistChanged, this, &QuickDownloadChoice::isPlaylistChanged);
    connect(&m_result, &QuickDownloadResult::isAudioModeChanged, this, &QuickDownloadChoice::isAudioModeChanged);
    // Holds the bits of the fields the button's label depends on. A change of SelectedItems alone
    // overlaps the mask and emits the signal, while a change with none of these bits does not. A
    // label that starts to read another field needs its bit here, or the button keeps its old
    // words.
    constexpr unsigned labelReads = QuickDownloadResult::VideoInfo | QuickDownloadResult::MediaItems
                                    | QuickDownloadResult::SelectedItems | QuickDownloadResult::IsMultiItem
                                    | QuickDownloadResult::IsAudioMode;
    connect(&m_result, &QuickDownloadResult::changed, this, [this](unsigned fields) {
        if (fields & labelReads)
            emit downloadButtonLabelChanged();
    });
}

QVariantList QuickDownloadChoice::selectedItemList() const
{
    // The selection is a set without a stable order, so the list is built from its sorted form.
    QVariantList out;
    for (int i : m_result->sortedSelection())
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
    // The preview step comes out of the edit and is applied after change() returns, so
    // showPreview() gets the address the edit left in the result.
    applyPreviewStep(m_result.change([&](QuickDownloadFields &r) { return QuickDownloadQualities::setupYouTube(r, url); }));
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
    // A second tap on the chosen quality is the order to download. With "720p" selected and
    // qualityChosen set, a tap on 720p starts the download, and a tap on 1080p selects that
    // instead. A quality that is selected while qualityChosen is still false is applied first.
    if (m_result->selectedQuality && *m_result->selectedQuality == format.value(QStringLiteral("quality")).toString()
        && m_result->qualityChosen) {
        m_screen.startDownload();
        return;
    }
    applyQualitySelection(format);
    maybeAutoStartDownloadAfterSearch();
}

void QuickDownloadChoice::selectExtractedQuality(const QVariantMap &format)
{
    m_result.change([&](QuickDownloadFields &r) { QuickDownloadQualities::selectExtracted(r, format); });
}

void QuickDownloadChoice::applyQualitySelection(const QVariantMap &format)
{
    m_result.change([&](QuickDownloadFields &r) { QuickDownloadQualities::applySelection(r, format); });
}

void QuickDownloadChoice::maybeAutoStartDownloadAfterSearch()
{
    if (!m_screen.autoStartAfterSearch() || m_screen.busy() || isYouTube())
        return;
    const std::optional<QString> source = QuickDownloadQualities::autoStartSource(*m_result, m_screen.linkText());
    if (!source)
        return;
    m_result.change([&](QuickDownloadFields &r) { r.autoStartedSourceUrl = *source; });
    m_screen.startDownload();
}

void QuickDownloadChoice::refreshQualityDisplay()
{
    // Both tests matter: the field can hold a video-site link before there is any information on
    // show.
    if (!m_result->videoInfo || !isYouTube())
        return;
    m_result.change([](QuickDownloadFields &r) { QuickDownloadQualities::refreshDisplay(r); });
}

// --- The mode ------------------------------------------------------------------------------------

void QuickDownloadChoice::selectAudioMode()
{
    if (!m_screen.mounted())
        return;
    // The mode is written before the refresh, because refreshDisplay() is handed nothing but the
    // result's fields.
    m_result.change([](QuickDownloadFields &r) { r.isAudioMode = true; });
    m_screen.releasePreview();
    refreshQualityDisplay();
}

void QuickDownloadChoice::selectVideoMode()
{
    // The mode changes even when the screen is not mounted; only the preview below depends on
    // that. The preview also needs no player up, a single item, a non-empty stream address and no
    // image slideshow.
    m_result.change([](QuickDownloadFields &r) { r.isAudioMode = false; });
    refreshQualityDisplay();
    // Audio mode ended the preview; back in video mode the frame would wait for a player forever.
    if (m_screen.mounted() && !m_screen.hasPreview() && !m_result->isMultiItem && !resolvedUrl().isEmpty()
        && !QuickDownloadFields::isTrueValue(videoInfo().value(QStringLiteral("isImageSlideshow"))))
        m_screen.showPreview(resolvedUrl());
}

void QuickDownloadChoice::startInAudioMode()
{
    // Both edits go through one change(), and no preview is released here, unlike in
    // selectAudioMode().
    m_result.change([](QuickDownloadFields &r) {
        r.isAudioMode = true;
        r.dropImagesFromSelectionInAudioMode();
    });
    refreshQualityDisplay();
}

// --- The carousel --------------------------------------------------------------------------------

void QuickDownloadChoice::toggleItem(int index)
{
    m_result.change([index](QuickDownloadFields &r) { r.toggleItem(index); });
}

void QuickDownloadChoice::selectAllItems(bool select)
{
    m_result.change([select](QuickDownloadFields &r) { r.selectAll(select); });
}

} // namespace corvane::quickdl
