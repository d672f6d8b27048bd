#pragma once

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace corvane::quickdl {

// What the analysis of one link found and what the user chose of it: the media's information, the
// stream to preview and download, the qualities, the carousel's items with the selection, and the
// audio or video mode. The screen holds one; its analysis fills it, the runs read it and the
// screen's controls change the choice.
struct QuickDownloadResult {
    std::optional<QVariantMap> videoInfo;
    std::optional<QString> resolvedUrl;
    QVariantList qualityOptions;
    std::optional<QString> selectedQuality;
    bool needsQualityChoice = false;
    bool qualityChosen = false;
    // The link a download already started by itself for, so it never starts twice.
    std::optional<QString> autoStartedSourceUrl;
    QVariantList mediaItems;
    QSet<int> selectedItems{0};
    bool isMultiItem = false;
    bool isPlaylist = false;
    bool isAudioMode = false;

    QVariantMap info() const { return videoInfo.value_or(QVariantMap{}); }
    QString resolved() const { return resolvedUrl.value_or(QString()); }

    // One item (or none): the carousel is empty and the first is selected.
    void clearItems()
    {
        mediaItems.clear();
        isMultiItem = false;
        selectedItems = {0};
    }
    // The link's media goes: no information, no stream, no items.
    void forgetMedia()
    {
        videoInfo.reset();
        resolvedUrl.reset();
        clearItems();
    }
    // Several items, every one selected.
    void showItems(const QVariantList &items)
    {
        mediaItems = items;
        isMultiItem = true;
        selectedItems.clear();
        for (int i = 0; i < items.size(); ++i)
            selectedItems.insert(i);
    }
    // Audio mode saves no images: they leave the selection, and when nothing is left the first
    // video is selected.
    void dropImagesFromSelectionInAudioMode()
    {
        for (int i = 0; i < mediaItems.size(); ++i)
            if (isImageItem(mediaItems.at(i)))
                selectedItems.remove(i);
        if (selectedItems.isEmpty())
            for (int i = 0; i < mediaItems.size(); ++i)
                if (!isImageItem(mediaItems.at(i))) {
                    selectedItems.insert(i);
                    break;
                }
    }
    // A tile tap: the item in or out of the selection; false (nothing changed) for an index out of
    // range or an image in audio mode.
    bool toggleItem(int index)
    {
        if (index < 0 || index >= mediaItems.size())
            return false;
        if (isImageItem(mediaItems.at(index)) && isAudioMode)
            return false;
        if (selectedItems.contains(index))
            selectedItems.remove(index);
        else
            selectedItems.insert(index);
        return true;
    }
    // Every item selected, or none.
    void selectAll(bool select)
    {
        selectedItems.clear();
        if (select)
            for (int i = 0; i < mediaItems.size(); ++i)
                selectedItems.insert(i);
    }
    // The selected indices, in order.
    QList<int> sortedSelection() const
    {
        QList<int> sorted = selectedItems.values();
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    static bool isImageItem(const QVariant &item)
    {
        return item.toMap().value(QStringLiteral("type")).toString().toLower() == u"image";
    }
    static bool isTrueValue(const QVariant &v)
    {
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toString() == u"true";
    }
};

} // namespace corvane::quickdl
