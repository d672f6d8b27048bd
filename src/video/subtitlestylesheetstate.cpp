/*
 * Backs the style sheet by turning each tap or slider move into a complete new style. Every setter
 * checks or rounds its input, copies the draft, changes one field and passes the copy to apply(),
 * the one place that changes the draft after set-up and calls the service. In the other direction,
 * the index methods look the draft's values up in the offered tables, so the sheet can mark the
 * matching choice. The order of a table is therefore the numbering that both directions share.
 */
#include "video/subtitlestylesheetstate.h"
#include "video/mediatext.h"
#include "video/videoviews.h"


#include <cmath>

namespace corvane::video {

namespace {

constexpr QRgb kTextColors[] = {0xFFFFFFFF, 0xFFFEE440, 0xFFFF9F1C, 0xFFE5192A, 0xFFFF6BAB,
                                0xFF9B5DE5, 0xFF00BBF9, 0xFF00F5D4, 0xFFC0C0C0};
constexpr QRgb kBackgroundColors[] = {0xFF000000, 0xFF1F2937, 0xFF7C2D12, 0xFF1E3A8A,
                                      0xFF064E3B, 0xFF581C87, 0xFFFFFFFF, 0xFF6B7280};
// Pills top, middle, bottom.
constexpr SubtitlePosition kPositions[] = {SubtitlePosition::Top, SubtitlePosition::Middle, SubtitlePosition::Bottom};

template <std::size_t N>
QVariantList colorList(const QRgb (&colors)[N])
{
    QVariantList out;
    for (const QRgb c : colors)
        out.append(QColor::fromRgba(c));
    return out;
}

// Compares all four channels, alpha included. A colour that is not offered gives -1, so no swatch
// is marked.
template <std::size_t N>
int indexOf(const QRgb (&colors)[N], QRgb value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (colors[i] == value)
            return int(i);
    }
    return -1;
}

} // namespace

SubtitleStyleSheetState::SubtitleStyleSheetState(SubtitleStyleService &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
    , m_draft(service.style())
{
}

// Leaves the service null and the draft at the default style; classBegin() must run before a
// choice is applied, since apply() uses the service.
SubtitleStyleSheetState::SubtitleStyleSheetState(QObject *parent)
    : QObject(parent)
{
}

void SubtitleStyleSheetState::classBegin()
{
    // The QML engine calls this before it assigns the object's properties, so bindings already see
    // the service's style, and no draftChanged is needed.
    m_service = &uikit::tableOf<VideoViews>(*this).subtitleStyle;
    m_draft = m_service->style();
}

int SubtitleStyleSheetState::textColorIndex() const { return indexOf(kTextColors, m_draft.textColor); }

int SubtitleStyleSheetState::backgroundColorIndex() const { return indexOf(kBackgroundColors, m_draft.backgroundColor); }

// A position in kWeights, not the stored index of SubtitleStyleService::weightIndex(): 600 is 2
// here and 5 there. A weight such as 500, which the store can hold but the sheet does not offer,
// gives -1.
int SubtitleStyleSheetState::weightIndex() const
{
    for (int i = 0; i < int(std::size(kWeights)); ++i) {
        if (kWeights[i] == m_draft.weight)
            return i;
    }
    return -1;
}

// The pills run opposite to the enum: Bottom is 0 as an enumerator but pill 2.
int SubtitleStyleSheetState::positionPill() const
{
    for (int i = 0; i < 3; ++i) {
        if (kPositions[i] == m_draft.position)
            return i;
    }
    return -1;
}

QString SubtitleStyleSheetState::opacityCaption() const
{
    return mediaText("subtitle_bg_opacity") + QStringLiteral(" \u00B7 ") + QString::number(qRound(m_draft.backgroundOpacity * 100)) + QLatin1Char('%');
}

QString SubtitleStyleSheetState::fontSizeCaption() const
{
    return mediaText("subtitle_font_size") + QStringLiteral(" \u00B7 ") + QString::number(qRound(m_draft.fontSize)) + QStringLiteral(" sp");
}

QVariantList SubtitleStyleSheetState::textColors() { return colorList(kTextColors); }

QVariantList SubtitleStyleSheetState::backgroundColors() { return colorList(kBackgroundColors); }

void SubtitleStyleSheetState::apply(const SubtitleStyle &style)
{
    // Slider moves that round to the value already held stop here, so a drag writes to the store
    // only when it reaches another step.
    if (style == m_draft)
        return;
    // The draft changes before the service is told, so the sheet is already up to date when the
    // service's own listeners run.
    m_draft = style;
    emit draftChanged();
    m_service->update(style);
}

void SubtitleStyleSheetState::chooseTextColor(int index)
{
    if (index < 0 || index >= int(std::size(kTextColors)))
        return;
    SubtitleStyle next = m_draft;
    next.textColor = kTextColors[index];
    apply(next);
}

void SubtitleStyleSheetState::chooseBackgroundColor(int index)
{
    if (index < 0 || index >= int(std::size(kBackgroundColors)))
        return;
    SubtitleStyle next = m_draft;
    next.backgroundColor = kBackgroundColors[index];
    apply(next);
}

void SubtitleStyleSheetState::setBackgroundOpacity(double opacity)
{
    // NaN would pass through the rounding and could not be clamped meaningfully.
    if (!std::isfinite(opacity))
        return;
    SubtitleStyle next = m_draft;
    // Twenty steps span the range: 0.68 becomes 13.6, rounds to 14 and gives 0.7. Anything under
    // 0.025 becomes 0, which removes the plate.
    next.backgroundOpacity = qBound(0.0, std::round(opacity * 20.0) / 20.0, 1.0);
    apply(next);
}

void SubtitleStyleSheetState::setFontSize(double size)
{
    if (!std::isfinite(size))
        return;
    SubtitleStyle next = m_draft;
    // Narrower than the 10 to 36 accepted from the store, so a stored 34 stays as loaded until the
    // size is set here.
    next.fontSize = qBound(12.0, std::round(size), 32.0);
    apply(next);
}

void SubtitleStyleSheetState::chooseWeight(int index)
{
    if (index < 0 || index >= int(std::size(kWeights)))
        return;
    SubtitleStyle next = m_draft;
    next.weight = kWeights[index];
    apply(next);
}

void SubtitleStyleSheetState::choosePositionPill(int pill)
{
    if (pill < 0 || pill > 2)
        return;
    SubtitleStyle next = m_draft;
    next.position = kPositions[pill];
    apply(next);
}

void SubtitleStyleSheetState::chooseEdge(int index)
{
    // Keeps the cast below within the enumerators, None 0 to Glow 3.
    if (index < 0 || index > 3)
        return;
    SubtitleStyle next = m_draft;
    next.edge = SubtitleEdge(index);
    apply(next);
}

void SubtitleStyleSheetState::setLyricsFallback(bool on)
{
    SubtitleStyle next = m_draft;
    next.lyricsFallbackEnabled = on;
    apply(next);
}

// Restores every field, the lyrics fallback included, and stores the defaults as ordinary values.
void SubtitleStyleSheetState::reset() { apply(SubtitleStyle{}); }

} // namespace corvane::video
