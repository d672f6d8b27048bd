/*
 * Compares the result's fields with the copy that change() took before its edit, emits a field's
 * own signal when its value differs, and ends with one signal that carries the same differences as
 * bits. An edit that leaves the values equal emits nothing, so a reader may write the same value
 * back without starting a loop.
 */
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
    unsigned fields = 0;
    const auto tell = [this, &fields](bool changed, Field field, void (QuickDownloadResult::*signal)()) {
        if (!changed)
            return;
        // The bit goes into this call's own mask, so a nested change() made by a reader gathers
        // its bits apart from these.
        fields |= field;
        emit(this->*signal)();
    };
    tell(before.videoInfo != m_fields.videoInfo, VideoInfo, &QuickDownloadResult::videoInfoChanged);
    tell(before.resolvedUrl != m_fields.resolvedUrl, ResolvedUrl, &QuickDownloadResult::resolvedUrlChanged);
    tell(before.qualityOptions != m_fields.qualityOptions, QualityOptions, &QuickDownloadResult::qualityOptionsChanged);
    tell(before.selectedQuality != m_fields.selectedQuality, SelectedQuality, &QuickDownloadResult::selectedQualityChanged);
    tell(before.needsQualityChoice != m_fields.needsQualityChoice, NeedsQualityChoice,
         &QuickDownloadResult::needsQualityChoiceChanged);
    tell(before.qualityChosen != m_fields.qualityChosen, QualityChosen, &QuickDownloadResult::qualityChosenChanged);
    tell(before.autoStartedSourceUrl != m_fields.autoStartedSourceUrl, AutoStartedSourceUrl,
         &QuickDownloadResult::autoStartedSourceUrlChanged);
    tell(before.mediaItems != m_fields.mediaItems, MediaItems, &QuickDownloadResult::mediaItemsChanged);
    tell(before.selectedItems != m_fields.selectedItems, SelectedItems, &QuickDownloadResult::selectedItemsChanged);
    tell(before.isMultiItem != m_fields.isMultiItem, IsMultiItem, &QuickDownloadResult::isMultiItemChanged);
    tell(before.isPlaylist != m_fields.isPlaylist, IsPlaylist, &QuickDownloadResult::isPlaylistChanged);
    tell(before.isAudioMode != m_fields.isAudioMode, IsAudioMode, &QuickDownloadResult::isAudioModeChanged);
    // An edit that sets resolvedUrl and selectedQuality leaves 2 | 8 = 10 here, sent after both
    // fields' own signals; 0 means nothing differed.
    if (fields)
        emit changed(fields);
}

} // namespace corvane::quickdl
