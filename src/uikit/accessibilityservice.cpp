/*
 * Holds the accessibility settings in one process-wide object shared by C++ and QML. applyPrefs()
 * loads the stored values and remembers the store; each setter then updates the member, emits
 * changed() and writes to that store. The text size is turned into a factor, which scaledSize()
 * combines with the system's scale.
 */
#include "uikit/accessibilityservice.h"

#include "platform/prefsstore.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace corvane::uikit {

namespace {
const QString kTextScale = QStringLiteral("a11y_text_scale_v1");
const QString kHighContrast = QStringLiteral("a11y_high_contrast");
const QString kBoldText = QStringLiteral("a11y_bold_text");
const QString kOledBlack = QStringLiteral("a11y_oled_black");
} // namespace

AccessibilityService::AccessibilityService(QObject *parent)
    : QObject(parent)
{
}

AccessibilityService &AccessibilityService::instance()
{
    static AccessibilityService service;
    return service;
}

AccessibilityService *AccessibilityService::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AccessibilityService::applyPrefs(platform::PrefsStore &prefs)
{
    m_prefs = &prefs;
    // A missing or out-of-range number keeps the current size, so the cast yields only declared
    // values. Nothing is emitted here, so this belongs before the first reader.
    if (const auto scale = prefs.getInt(kTextScale); scale && *scale >= 0 && *scale <= 2)
        m_textScale = TextScalePref(*scale);
    m_highContrast = prefs.getBool(kHighContrast).value_or(m_highContrast);
    m_boldText = prefs.getBool(kBoldText).value_or(m_boldText);
    m_oledBlack = prefs.getBool(kOledBlack).value_or(m_oledBlack);
}

double AccessibilityService::textScaleFactor() const
{
    switch (m_textScale) {
    case TextScalePref::Large:
        return 1.18;
    case TextScalePref::XLarge:
        return 1.4;
    case TextScalePref::Standard:
        break;
    }
    return 1.0;
}

void AccessibilityService::setTextScale(TextScalePref value)
{
    // Setting the same value again neither notifies nor writes. The member changes before the
    // signal, so that readers called by it see the new value.
    if (value == m_textScale)
        return;
    m_textScale = value;
    emit changed();
    store().setInt(kTextScale, int(value));
}

void AccessibilityService::setHighContrast(bool value)
{
    if (value == m_highContrast)
        return;
    m_highContrast = value;
    emit changed();
    store().setBool(kHighContrast, value);
}

void AccessibilityService::setBoldText(bool value)
{
    if (value == m_boldText)
        return;
    m_boldText = value;
    emit changed();
    store().setBool(kBoldText, value);
}

void AccessibilityService::setOledBlack(bool value)
{
    if (value == m_oledBlack)
        return;
    m_oledBlack = value;
    emit changed();
    store().setBool(kOledBlack, value);
}

double AccessibilityService::scaledSize(double size, double systemScale) const
{
    return scaledSize(size, systemScale, textScaleFactor());
}

double AccessibilityService::scaledSize(double size, double systemScale, double factor)
{
    // A system scale of zero or less counts as 1. Size 14 at system scale 1.5 and factor 1.4 gives
    // 2.1, held to 2.0, so 28.
    const double scale = (systemScale > 0 ? systemScale : 1.0) * factor;
    return size * std::clamp(scale, 0.8, 2.0);
}

platform::PrefsStore &AccessibilityService::store() const
{
    // The pointer clears itself when the store is destroyed, and the shared instance takes over.
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

void AccessibilityService::resetForTest()
{
    m_prefs.clear();
    m_textScale = TextScalePref::Standard;
    m_highContrast = m_boldText = m_oledBlack = false;
}

int highContrastChannel(int own, int other1, int other2)
{
    // A channel of 128 with both others at 128 gives 160 + 5.12 + 5.12 - 32 = 138.24, so 138;
    // black falls to -32 and is clamped to 0.
    const double v = 1.25 * own + 0.04 * other1 + 0.04 * other2 - 32;
    return std::clamp(int(std::lround(v)), 0, 255);
}

} // namespace corvane::uikit
