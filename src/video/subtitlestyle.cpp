/*
 * Keeps the current subtitle style, turns it into the shadows and plate that get drawn, and
 * carries it to and from the preference store. load() takes the style from the store through
 * readStored() and announces it without writing anything back. update() goes the other way: it
 * replaces the style, announces it, then writes the keys. Colours, weight, position and edge are
 * stored as integers, font size and opacity as real numbers, and readStored() insists on exactly
 * those types.
 */
#include "video/subtitlestyle.h"

#include "platform/prefsstore.h"
#include "video/logging.h"

#include <QVariantMap>

namespace corvane::video {

QList<SubtitleShadow> SubtitleStyle::shadows() const
{
    // Offsets are in x, y, blur order after the colour. The outline has no blur: it is four opaque
    // black copies of the text, each moved one pixel along a diagonal. The soft second shadows
    // have alpha 138 and 221 of 255, about 54 % and 87 %.
    switch (edge) {
    case SubtitleEdge::None:
        return {};
    case SubtitleEdge::Shadow:
        return {{0xFF000000, 0, 0, 2}, {qRgba(0, 0, 0, 138), 0, 1, 4}};
    case SubtitleEdge::Outline:
        return {{0xFF000000, -1, -1, 0}, {0xFF000000, -1, 1, 0}, {0xFF000000, 1, -1, 0}, {0xFF000000, 1, 1, 0}};
    case SubtitleEdge::Glow:
        return {{0xFF000000, 0, 0, 8}, {qRgba(0, 0, 0, 221), 0, 0, 16}};
    }
    // Reached when edge holds a number outside the enumerators, which a cast can produce; the text
    // then gets no shadow.
    return {};
}

std::optional<QRgb> SubtitleStyle::plateColor() const
{
    if (backgroundOpacity <= 0)
        return std::nullopt;
    // The alpha stored inside backgroundColor is ignored; the opacity replaces it. The default
    // 0.68 gives 173.4, rounded to 173.
    const int alpha = qBound(0, qRound(backgroundOpacity * 255.0), 255);
    return qRgba(qRed(backgroundColor), qGreen(backgroundColor), qBlue(backgroundColor), alpha);
}

SubtitleStyleService::SubtitleStyleService(platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

platform::PrefsStore &SubtitleStyleService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

// Clamped while still 64 bits wide, so a huge stored number cannot wrap when narrowed to int.
// Index 5 gives 600, and 12 is held at 8 and gives 900.
int SubtitleStyleService::weightFromInt(qint64 index) { return int(qBound(qint64(0), index, qint64(8)) + 1) * 100; }

// Integer division drops what lies between the hundreds: 600 and 650 both give 5, so 650 would
// come back from the store as 600.
int SubtitleStyleService::weightIndex(int weight) { return qBound(0, weight / 100 - 1, 8); }

std::optional<SubtitleStyle> SubtitleStyleService::readStored() const
{
    // Each key's stored type is checked as it is: a font size kept as an integer is a value of
    // another type, not a real number.
    platform::PrefsStore &store = prefs();
    // Separates the two reasons read() returns nothing: an absent key leaves the member at its
    // default, while a mistyped one sets this flag and discards the whole style at the end.
    bool wrongType = false;
    const auto read = [&](QLatin1StringView key, QMetaType::Type type) -> std::optional<QVariant> {
        const QVariant value = store.value(key);
        if (!value.isValid())
            return std::nullopt;
        if (value.typeId() != type) {
            wrongType = true;
            return std::nullopt;
        }
        return value;
    };
    SubtitleStyle style;
    // The mask keeps the low 32 bits, the ARGB value, so a colour stored as the signed number -1
    // still reads as opaque white.
    if (const auto v = read(kTextColorKey, QMetaType::LongLong))
        style.textColor = QRgb(v->toLongLong() & 0xFFFFFFFF);
    if (const auto v = read(kFontSizeKey, QMetaType::Double))
        style.fontSize = qBound(10.0, v->toDouble(), 36.0);
    if (const auto v = read(kWeightKey, QMetaType::LongLong))
        style.weight = weightFromInt(v->toLongLong());
    if (const auto v = read(kBackgroundColorKey, QMetaType::LongLong))
        style.backgroundColor = QRgb(v->toLongLong() & 0xFFFFFFFF);
    if (const auto v = read(kBackgroundOpacityKey, QMetaType::Double))
        style.backgroundOpacity = qBound(0.0, v->toDouble(), 1.0);
    // The clamp comes before the cast so that the enum always holds one of its enumerators; a
    // stored 7 becomes 2, Top.
    if (const auto v = read(kPositionKey, QMetaType::LongLong))
        style.position = SubtitlePosition(qBound(qint64(0), v->toLongLong(), qint64(2)));
    if (const auto v = read(kEdgeKey, QMetaType::LongLong))
        style.edge = SubtitleEdge(qBound(qint64(0), v->toLongLong(), qint64(3)));
    if (const auto v = read(kLyricsFallbackKey, QMetaType::Bool))
        style.lyricsFallbackEnabled = v->toBool();
    if (wrongType)
        return std::nullopt;
    return style;
}

QCoro::Task<> SubtitleStyleService::load()
{
    if (m_loaded)
        co_return;
    // Set before reading, so a listener of styleChanged that calls load() again returns at once.
    m_loaded = true;
    const std::optional<SubtitleStyle> stored = readStored();
    if (!stored)
        qCWarning(lcVideo) << "SubtitleStyleService: a stored subtitle setting has another type; the default style is used";
    m_style = stored.value_or(SubtitleStyle{});
    emit styleChanged();
    co_return;
}

void SubtitleStyleService::update(const SubtitleStyle &style)
{
    // An unchanged style causes neither a signal nor store writes.
    if (style == m_style)
        return;
    // Assigned before the signal because listeners read the new values back through the getters.
    m_style = style;
    emit styleChanged();
    platform::PrefsStore &store = prefs();
    store.setInt(kTextColorKey, qint64(style.textColor));
    store.setDouble(kFontSizeKey, style.fontSize);
    // The weight goes in as its index, 600 as 5, the form readStored() turns back with
    // weightFromInt().
    store.setInt(kWeightKey, weightIndex(style.weight));
    store.setInt(kBackgroundColorKey, qint64(style.backgroundColor));
    store.setDouble(kBackgroundOpacityKey, style.backgroundOpacity);
    store.setInt(kPositionKey, int(style.position));
    store.setInt(kEdgeKey, int(style.edge));
    store.setBool(kLyricsFallbackKey, style.lyricsFallbackEnabled);
}

QColor SubtitleStyleService::plateQColor() const
{
    const std::optional<QRgb> plate = m_style.plateColor();
    return plate ? QColor::fromRgba(*plate) : QColor(Qt::transparent);
}

QVariantList SubtitleStyleService::shadows() const
{
    QVariantList out;
    for (const SubtitleShadow &s : m_style.shadows())
        out.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(s.color)},
                               {QStringLiteral("dx"), s.dx},
                               {QStringLiteral("dy"), s.dy},
                               {QStringLiteral("blur"), s.blur}});
    return out;
}

} // namespace corvane::video
