#include "uikit/themecolorservice.h"

#include "platform/prefsstore.h"

#include <QQmlEngine>

#include <cmath>

namespace corvane::uikit {

namespace {
const QString kPaletteId = QStringLiteral("theme_palette_id");
}

QRgb withOpacity(QRgb colour, double opacity)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), int(std::lround(opacity * 255)));
}

ThemeColorService::ThemeColorService(QObject *parent)
    : QObject(parent)
{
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
