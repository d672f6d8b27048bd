#pragma once

#include "quickdl/quickdownloadqualities.h"
#include "quickdl/quickdownloadresult.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::quickdl {

// The result on show and the user's choice of it: the media's information and stream, the
// qualities and the one chosen, the carousel's items with the selection, and the audio or video
// mode. It reads and changes the screen's result; each property tells its readers when its own
// field changes (the result's signal, passed on), not when another does. The preview and the
// download it asks the screen for through Screen.
class QuickDownloadChoice : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantMap videoInfo READ videoInfo NOTIFY videoInfoChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY videoInfoChanged)
    Q_PROPERTY(QString resolvedUrl READ resolvedUrl NOTIFY resolvedUrlChanged)
    Q_PROPERTY(QVariantList qualityOptions READ qualityOptions NOTIFY qualityOptionsChanged)
    Q_PROPERTY(QString selectedQuality READ selectedQuality NOTIFY selectedQualityChanged)
    Q_PROPERTY(bool needsQualityChoice READ needsQualityChoice NOTIFY needsQualityChoiceChanged)
    Q_PROPERTY(bool qualityChosen READ qualityChosen NOTIFY qualityChosenChanged)
    Q_PROPERTY(QVariantList mediaItems READ mediaItems NOTIFY mediaItemsChanged)
    Q_PROPERTY(QVariantList selectedItems READ selectedItemList NOTIFY selectedItemsChanged)
    Q_PROPERTY(bool isMultiItem READ isMultiItem NOTIFY isMultiItemChanged)
    Q_PROPERTY(bool isPlaylist READ isPlaylist NOTIFY isPlaylistChanged)
    Q_PROPERTY(bool isAudioMode READ isAudioMode NOTIFY isAudioModeChanged)
    Q_PROPERTY(QString downloadButtonLabel READ downloadButtonLabel NOTIFY downloadButtonLabelChanged)
public:
    // What the choice asks of the screen it serves.
    struct Screen {
        std::function<bool()> mounted;
        std::function<QString()> linkText;
        // The screen was opened to start a download by itself once a result is shown.
        std::function<bool()> autoStartAfterSearch;
        // A download runs or is being prepared.
        std::function<bool()> busy;
        // The preview plays url, or stops; hasPreview: a player is up.
        std::function<void(const QString &url)> showPreview;
        std::function<void()> releasePreview;
        std::function<bool()> hasPreview;
        std::function<void()> startDownload;
    };
    QuickDownloadChoice(QuickDownloadResult &result, Screen screen, QObject *parent = nullptr);

    QVariantMap videoInfo() const { return m_result->info(); }
    bool hasResult() const { return m_result->videoInfo.has_value(); }
    QString resolvedUrl() const { return m_result->resolved(); }
    QVariantList qualityOptions() const { return m_result->qualityOptions; }
    QString selectedQuality() const { return m_result->selectedQuality.value_or(QString()); }
    bool needsQualityChoice() const { return m_result->needsQualityChoice; }
    bool qualityChosen() const { return m_result->qualityChosen; }
    QVariantList mediaItems() const { return m_result->mediaItems; }
    QSet<int> selectedItems() const { return m_result->selectedItems; }
    QVariantList selectedItemList() const;
    bool isMultiItem() const { return m_result->isMultiItem; }
    bool isPlaylist() const { return m_result->isPlaylist; }
    bool isAudioMode() const { return m_result->isAudioMode; }
    std::optional<QString> autoStartedSourceUrl() const { return m_result->autoStartedSourceUrl; }
    QString downloadButtonLabel() const { return QuickDownloadQualities::downloadButtonLabel(*m_result); }
    // The link field holds a video-site link.
    bool isYouTube() const;

    // Qualities: a chip's label, a tap on a chip, the video site's lists for a link.
    Q_INVOKABLE static QString formatQualityLabel(const QVariant &value) { return QuickDownloadQualities::formatQualityLabel(value); }
    Q_INVOKABLE void selectQuality(const QVariantMap &format);
    void selectYoutubeQuality(const QVariantMap &format);
    void selectExtractedQuality(const QVariantMap &format);
    void applyQualitySelection(const QVariantMap &format);
    void setupYouTubeQualityFormats(const QString &url);
    // The lists again after the mode changed (video-site results only).
    void refreshQualityDisplay();
    // A download starts by itself when the screen was opened for it and the result asks no choice.
    void maybeAutoStartDownloadAfterSearch();

    // The mode: audio ends the preview; video brings it back for the stream on show.
    Q_INVOKABLE void selectAudioMode();
    Q_INVOKABLE void selectVideoMode();
    // The screen opens in audio mode: images leave the selection.
    void startInAudioMode();

    // The media carousel: a tile tap (none on an image in audio mode), and select or deselect all.
    Q_INVOKABLE void toggleItem(int index);
    Q_INVOKABLE void selectAllItems(bool select);

signals:
    void videoInfoChanged();
    void resolvedUrlChanged();
    void qualityOptionsChanged();
    void selectedQualityChanged();
    void needsQualityChoiceChanged();
    void qualityChosenChanged();
    void mediaItemsChanged();
    void selectedItemsChanged();
    void isMultiItemChanged();
    void isPlaylistChanged();
    void isAudioModeChanged();
    // The button's words read the mode, the items and the selection, and the information.
    void downloadButtonLabelChanged();

private:
    void applyPreviewStep(QuickDownloadQualities::PreviewStep step);

    QuickDownloadResult &m_result;
    Screen m_screen;
};

} // namespace corvane::quickdl
