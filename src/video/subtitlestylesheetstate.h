#pragma once

#include "video/subtitlestyle.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::video {

// The subtitle style sheet's state: the style being shown (the draft), the marks of its rows and
// one operation per choice. Each choice takes effect at once: it becomes the draft and goes to
// SubtitleStyleService, so both players and the stored preferences follow; there is nothing to
// confirm. SubtitleStyleSheet.qml (opened from the subtitle hub) lays it out. Made by QML: the
// service is the one of its engine's table (VideoViews), taken when the engine starts it.
class SubtitleStyleSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The service the preview draws with (SubtitleStyleService).
    Q_PROPERTY(QObject *service READ service CONSTANT)
    Q_PROPERTY(int textColorIndex READ textColorIndex NOTIFY draftChanged)
    Q_PROPERTY(int backgroundColorIndex READ backgroundColorIndex NOTIFY draftChanged)
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY draftChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY draftChanged)
    Q_PROPERTY(int weightIndex READ weightIndex NOTIFY draftChanged)
    // Pills in the sheet's order: top 0, middle 1, bottom 2.
    Q_PROPERTY(int positionPill READ positionPill NOTIFY draftChanged)
    Q_PROPERTY(int edgeIndex READ edgeIndex NOTIFY draftChanged)
    Q_PROPERTY(bool lyricsFallback READ lyricsFallback NOTIFY draftChanged)
    Q_PROPERTY(QString opacityCaption READ opacityCaption NOTIFY draftChanged)
    Q_PROPERTY(QString fontSizeCaption READ fontSizeCaption NOTIFY draftChanged)
public:
    static constexpr int kWeights[] = {300, 400, 600, 700, 900};

    // service: the style service the choices go to (outliving this).
    explicit SubtitleStyleSheetState(SubtitleStyleService &service, QObject *parent = nullptr);
    // Made by QML, over its engine's service from classBegin.
    explicit SubtitleStyleSheetState(QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    const SubtitleStyle &draft() const { return m_draft; }
    QObject *service() const { return m_service; }
    int textColorIndex() const;
    int backgroundColorIndex() const;
    double backgroundOpacity() const { return m_draft.backgroundOpacity; }
    double fontSize() const { return m_draft.fontSize; }
    int weightIndex() const;
    int positionPill() const;
    int edgeIndex() const { return int(m_draft.edge); }
    bool lyricsFallback() const { return m_draft.lyricsFallbackEnabled; }
    QString opacityCaption() const;
    QString fontSizeCaption() const;

    // The offered colours (ARGB), in the sheet's order.
    Q_INVOKABLE static QVariantList textColors();
    Q_INVOKABLE static QVariantList backgroundColors();

    void apply(const SubtitleStyle &style);
    Q_INVOKABLE void chooseTextColor(int index);
    Q_INVOKABLE void chooseBackgroundColor(int index);
    // Slider values, kept to their steps (0.05 and 1) and ranges.
    Q_INVOKABLE void setBackgroundOpacity(double opacity);
    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void chooseWeight(int index);
    Q_INVOKABLE void choosePositionPill(int pill);
    Q_INVOKABLE void chooseEdge(int index);
    Q_INVOKABLE void setLyricsFallback(bool on);
    Q_INVOKABLE void reset();

signals:
    void draftChanged();

private:
    SubtitleStyleService *m_service = nullptr;
    SubtitleStyle m_draft;
};

} // namespace corvane::video
