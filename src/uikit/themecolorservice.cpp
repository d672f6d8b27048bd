/*
 * Resolves the accent colours from the chosen palette and an optional extension override, and
 * works out which colours read well over a given ground. A choice passes through select(), which
 * stores it in memory, emits changed and then writes its id to the preferences; an override takes
 * the same path but is never written. The getters compute on each call, so nothing derived has to
 * be refreshed. The revision also rises on accessibility changes, which alter readableOn() without
 * touching the accent.
 */
#include "uikit/themecolorservice.h"

#include "platform/boundedimage.h"
#include "platform/prefsstore.h"
#include "uikit/accessibilityservice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace corvane::uikit {

namespace {
const QString kPaletteId = QStringLiteral("theme_palette_id");
}

QRgb withOpacity(QRgb colour, double opacity)
{
    // The colour's own alpha is dropped, not multiplied: 0.12 gives 30.6, rounded to an alpha of
    // 31.
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), int(std::lround(opacity * 255)));
}

ThemeColorService::ThemeColorService(QObject *parent)
    : QObject(parent)
{
    const auto count = [this] {
        ++m_revision;
        emit revisionChanged();
    };
    // Connected before anyone else can reach the service, so other listeners of changed already
    // find the revision raised.
    connect(this, &ThemeColorService::changed, this, count);
    connect(&AccessibilityService::instance(), &AccessibilityService::changed, this, count);
}

ThemeColorService &ThemeColorService::instance()
{
    static ThemeColorService service;
    return service;
}

ThemeColorService *ThemeColorService::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QColor ThemeColorService::readableOn(const QColor &colour, const QColor &background) const
{
    // Above 4.5:1: the smoothed edges of small text show lighter than its colour.
    const double ratio = AccessibilityService::instance().highContrast() ? 7.0 : 5.0;
    return QColor::fromRgba(readableAgainst(colour.rgba(), background.rgba(), ratio));
}

QColor ThemeColorService::groundOfPicture(const QUrl &picture, const QVariantList &colours, double dim) const
{
    // A picture this small still gives its mean luminance, and reads quickly.
    constexpr int kEdge = 48;
    constexpr qint64 kLargestFile = 64LL * 1024 * 1024;
    QImage small;
    if (picture.isLocalFile()) {
        const QFileInfo info(picture.toLocalFile());
        // Size and modification time are part of the key, so an edited file is read anew under the
        // same path.
        const QString key = info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|'
                            + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (auto it = m_pictures.constFind(key); it != m_pictures.cend()) {
            small = *it;
        } else if (info.isFile() && info.size() <= kLargestFile) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                small = platform::BoundedImage::decode(file.read(kLargestFile), QSize(kEdge, kEdge));
            // Checked before the insert, so the cache holds at most nine entries and the tenth
            // starts it over. A file that could not be opened is kept as a null image, which
            // avoids a new attempt on each call.
            if (m_pictures.size() > 8)
                m_pictures.clear();
            m_pictures.insert(key, small);
        }
    }
    QList<QRgb> fills;
    for (const QVariant &colour : colours)
        fills << colour.value<QColor>().rgb();
    return QColor::fromRgba(pictureGround(small, fills, dim));
}

QColor ThemeColorService::coverTone(double hue, bool end)
{
    // Hue 330 at the bottom becomes 370 and wraps to 10. fmod keeps the sign, so a negative result
    // is raised to 0 for fromHslF, which takes 0 to 1.
    const double turned = std::fmod(hue + (end ? 40.0 : 0.0), 360.0);
    return QColor::fromHslF(float(std::max(0.0, turned) / 360.0), end ? 0.5f : 0.55f, end ? 0.36f : 0.46f);
}

QVariantList ThemeColorService::paletteAccents()
{
    QVariantList accents;
    for (const ThemePalette &palette : ThemePalettes::standard())
        accents << QColor::fromRgba(palette.accent);
    return accents;
}

void ThemeColorService::applyPrefs(platform::PrefsStore &prefs)
{
    m_prefs = &prefs;
    m_palette = ThemePalettes::byId(prefs.getString(kPaletteId));
}

void ThemeColorService::select(const ThemePalette &palette)
{
    if (palette.id == m_palette.id)
        return;
    m_palette = palette;
    emit changed();
    // Only the id is written, so ThemePalettes::byId() must be able to rebuild the palette from it
    // at the next start.
    store().setString(kPaletteId, palette.id);
}

void ThemeColorService::setExtensionOverride(std::optional<QRgb> accent, std::optional<QRgb> onAccent)
{
    if (accent == m_extAccent && onAccent == m_extOnAccent)
        return;
    m_extAccent = accent;
    m_extOnAccent = onAccent;
    emit changed();
}

QRgb ThemeColorService::accent() const { return m_extAccent.value_or(m_palette.accent); }

QRgb ThemeColorService::onAccent() const
{
    // The extension's own text colour wins; with only an accent given, the text colour is derived
    // from that accent, since the palette's was chosen for another fill.
    if (m_extOnAccent)
        return *m_extOnAccent;
    if (m_extAccent)
        return onAccentFor(*m_extAccent);
    return m_palette.onAccent();
}

QRgb ThemeColorService::accentDark() const
{
    return m_extAccent ? shiftLightness(*m_extAccent, -0.12) : m_palette.accentDark();
}

QRgb ThemeColorService::accentLight() const
{
    return m_extAccent ? shiftLightness(*m_extAccent, 0.12) : m_palette.accentLight();
}

QRgb ThemeColorService::accentGlow() const { return withOpacity(accent(), 0.2); }
QRgb ThemeColorService::accentSoft() const { return withOpacity(accent(), 0.12); }

platform::PrefsStore &ThemeColorService::store() const
{
    // The pointer is a QPointer and turns null when the store is destroyed, which leads back to
    // the process-wide store.
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

void ThemeColorService::resetForTest()
{
    m_prefs.clear();
    m_palette = ThemePalettes::defaultPalette();
    m_extAccent.reset();
    m_extOnAccent.reset();
}

} // namespace corvane::uikit
