#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::video {

Q_NAMESPACE
// Stored by index: bottom 0, middle 1, top 2.
enum class SubtitlePosition { Bottom,
                              Middle,
                              Top };
Q_ENUM_NS(SubtitlePosition)
// Stored by index: none 0, shadow 1, outline 2, glow 3.
enum class SubtitleEdge { None,
                          Shadow,
                          Outline,
                          Glow };
Q_ENUM_NS(SubtitleEdge)

// One shadow under the cue text (offsets and blur in logical pixels).
struct SubtitleShadow {
    QRgb color = 0;
    double dx = 0;
    double dy = 0;
    double blur = 0;
    bool operator==(const SubtitleShadow &) const = default;
};

// The user's appearance of subtitles, drawn by both players; the defaults are white 16-pixel text of
// weight 600 on black at 0.68, at the bottom, with the shadow edge, lyrics fallback on.
struct SubtitleStyle {
    QRgb textColor = 0xFFFFFFFF;
    double fontSize = 16.0;
    int weight = 600;
    QRgb backgroundColor = 0xFF000000;
    double backgroundOpacity = 0.68;
    SubtitlePosition position = SubtitlePosition::Bottom;
    SubtitleEdge edge = SubtitleEdge::Shadow;
    bool lyricsFallbackEnabled = true;

    bool operator==(const SubtitleStyle &) const = default;

    // The edge's shadows, in drawing order.
    QList<SubtitleShadow> shadows() const;
    // The plate behind the text: the background colour at the background opacity; none at 0.
    std::optional<QRgb> plateColor() const;
    // Line height over font size.
    static constexpr double kLineHeight = 1.25;
};

// Holds the current style, reads it from and writes it to the eight "subtitle_" preferences, and
// tells both players and the style sheet when it changes. The program makes one and hands it to
// the viewers and the style sheet (VideoViews).
class SubtitleStyleService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY styleChanged)
    Q_PROPERTY(int fontWeight READ fontWeight NOTIFY styleChanged)
    Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(bool hasPlate READ hasPlate NOTIFY styleChanged)
    Q_PROPERTY(QColor plateColor READ plateQColor NOTIFY styleChanged)
    // The indexes of SubtitlePosition (bottom 0, middle 1, top 2) and SubtitleEdge (none 0, shadow 1,
    // outline 2, glow 3), as views compare them.
    Q_PROPERTY(int position READ positionIndex NOTIFY styleChanged)
    Q_PROPERTY(int edge READ edgeIndex NOTIFY styleChanged)
    Q_PROPERTY(bool lyricsFallbackEnabled READ lyricsFallbackEnabled NOTIFY styleChanged)
public:
    static constexpr QLatin1StringView kTextColorKey{"subtitle_text_color"};
    static constexpr QLatin1StringView kFontSizeKey{"subtitle_font_size"};
    static constexpr QLatin1StringView kWeightKey{"subtitle_weight"};
    static constexpr QLatin1StringView kBackgroundColorKey{"subtitle_bg_color"};
    static constexpr QLatin1StringView kBackgroundOpacityKey{"subtitle_bg_opacity"};
    static constexpr QLatin1StringView kPositionKey{"subtitle_position"};
    static constexpr QLatin1StringView kEdgeKey{"subtitle_edge"};
    static constexpr QLatin1StringView kLyricsFallbackKey{"subtitle_lyrics_fallback"};

    // prefs: the store to read and write (null: the installed one at each use).
    explicit SubtitleStyleService(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);

    // Once per process: the stored style (clamped), or the whole default when any key holds a value
    // of another type. Tells the listeners.
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }
    // Makes the style current, tells the listeners, then writes all eight keys.
    void update(const SubtitleStyle &style);
    const SubtitleStyle &style() const { return m_style; }

    // The weight of an index clamped to 0 … 8 (0 is 100, 8 is 900).
    static int weightFromInt(qint64 index);
    // The stored index of a weight (weight / 100 − 1, clamped to 0 … 8).
    static int weightIndex(int weight);
    // How far above the bottom safe area a bottom subtitle sits, with the controls shown or hidden.
    Q_INVOKABLE static double bottomOffset(bool controlsVisible) { return controlsVisible ? 132.0 : 36.0; }

    QColor textColor() const { return QColor::fromRgba(m_style.textColor); }
    double fontSize() const { return m_style.fontSize; }
    int fontWeight() const { return m_style.weight; }
    double lineHeight() const { return SubtitleStyle::kLineHeight; }
    bool hasPlate() const { return m_style.plateColor().has_value(); }
    QColor plateQColor() const;
    SubtitlePosition position() const { return m_style.position; }
    SubtitleEdge edge() const { return m_style.edge; }
    int positionIndex() const { return int(m_style.position); }
    int edgeIndex() const { return int(m_style.edge); }
    bool lyricsFallbackEnabled() const { return m_style.lyricsFallbackEnabled; }
    // The edge's shadows for views: maps of color, dx, dy and blur.
    Q_INVOKABLE QVariantList shadows() const;

signals:
    void styleChanged();

private:
    platform::PrefsStore &prefs() const;
    std::optional<SubtitleStyle> readStored() const;

    platform::PrefsStore *m_prefs;
    SubtitleStyle m_style;
    bool m_loaded = false;
};

} // namespace corvane::video
