#include "quickdl/quickdownloadresult.h"

namespace corvane::quickdl {

QuickDownloadResult::QuickDownloadResult(QObject *parent)
    : QObject(parent)
{
}

void QuickDownloadResult::announce(const QuickDownloadFields &before)
{
    // Compared one by one against what is there now: a reader that changes the result while it is
    // told makes a change of its own, announced by its own call.
    const auto tell = [this](bool changed, void (QuickDownloadResult::*signal)()) {
        if (changed)
            emit(this->*signal)();
    };
    tell(before.videoInfo != m_fields.videoInfo, &QuickDownloadResult::videoInfoChanged);
    tell(before.resolvedUrl != m_fields.resolvedUrl, &QuickDownloadResult::resolvedUrlChanged);
    tell(before.qualityOptions != m_fields.qualityOptions, &QuickDownloadResult::qualityOptionsChanged);
    tell(before.selectedQuality != m_fields.selectedQuality, &QuickDownloadResult::selectedQualityChanged);
    tell(before.needsQualityChoice != m_fields.needsQualityChoice, &QuickDownloadResult::needsQualityChoiceChanged);
    tell(before.qualityChosen != m_fields.qualityChosen, &QuickDownloadResult::qualityChosenChanged);
    tell(before.autoStartedSourceUrl != m_fields.autoStartedSourceUrl, &QuickDownloadResult::autoStartedSourceUrlChanged);
    tell(before.mediaItems != m_fields.mediaItems, &QuickDownloadResult::mediaItemsChanged);
    tell(before.selectedItems != m_fields.selectedItems, &QuickDownloadResult::selectedItemsChanged);
    tell(before.isMultiItem != m_fields.isMultiItem, &QuickDownloadResult::isMultiItemChanged);
    tell(before.isPlaylist != m_fields.isPlaylist, &QuickDownloadResult::isPlaylistChanged);
    tell(before.isAudioMode != m_fields.isAudioMode, &QuickDownloadResult::isAudioModeChanged);
}

} // namespace corvane::quickdl
