#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace corvane::quickdl {

// What the analysis of one link found and what the user chose of it: the media's information, the
// stream to preview and download, the qualities, the carousel's items with the selection, and the
// audio or video mode. These are the values; QuickDownloadResult below owns the screen's one copy.
struct QuickDownloadFields {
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
    // A new analysis: all the last link's analysis found goes, and the choices made of it; the mode
    // stays.
    void forgetAnalysis()
    {
        const bool audio = isAudioMode;
        *this = QuickDownloadFields();
        isAudioMode = audio;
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

// The screen's result, its one owner: every owner of the screen reads the fields through it, and
// changes them only by change(), after which each field that changed tells its own readers once (a
// new selection does not tell the readers of the mode). The analysis fills it, the runs read it and
// the screen's controls change the choice.
class QuickDownloadResult : public QObject {
    Q_OBJECT
public:
    // The fields, one bit each, for changed().
    enum Field : unsigned {
        VideoInfo = 1u << 0,
        ResolvedUrl = 1u << 1,
        QualityOptions = 1u << 2,
        SelectedQuality = 1u << 3,
        NeedsQualityChoice = 1u << 4,
        QualityChosen = 1u << 5,
        AutoStartedSourceUrl = 1u << 6,
        MediaItems = 1u << 7,
        SelectedItems = 1u << 8,
        IsMultiItem = 1u << 9,
        IsPlaylist = 1u << 10,
        IsAudioMode = 1u << 11,
    };
    explicit QuickDownloadResult(QObject *parent = nullptr);

    const QuickDownloadFields &operator*() const { return m_fields; }
    const QuickDownloadFields *operator->() const { return &m_fields; }

    // Runs edit on the fields, then announces the fields it changed; gives back what edit gives.
    // A reader told of a change may change the result again: it is told of that change in turn.
    template <typename Edit>
    auto change(Edit &&edit)
    {
        const QuickDownloadFields before = m_fields;
        if constexpr (std::is_void_v<std::invoke_result_t<Edit, QuickDownloadFields &>>) {
            edit(m_fields);
            announce(before);
        } else {
            auto answer = edit(m_fields);
            announce(before);
            return answer;
        }
    }

signals:
    // Once for each change, after the changed fields' own signals: the fields it changed.
    void changed(unsigned fields);
    void videoInfoChanged();
    void resolvedUrlChanged();
    void qualityOptionsChanged();
    void selectedQualityChanged();
    void needsQualityChoiceChanged();
    void qualityChosenChanged();
    void autoStartedSourceUrlChanged();
    void mediaItemsChanged();
    void selectedItemsChanged();
    void isMultiItemChanged();
    void isPlaylistChanged();
    void isAudioModeChanged();

private:
    void announce(const QuickDownloadFields &before);

    QuickDownloadFields m_fields;
};

} // namespace corvane::quickdl
