#include "uikit/screentheme.h"

#include "uikit/accessibilityservice.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"

#include <cmath>

#include <QQmlEngine>

namespace corvane::uikit {

ScreenTheme::ScreenTheme(QObject *parent)
    : QObject(parent)
{
    connect(&SharedHolders::instance(), &SharedHolders::holdersChanged, this, &ScreenTheme::follow);
    connect(&ThemeColorService::instance(), &ThemeColorService::changed, this, &ScreenTheme::changed);
    connect(&AccessibilityService::instance(), &AccessibilityService::changed, this, &ScreenTheme::changed);
    follow();
}

ScreenTheme &ScreenTheme::instance()
{
    static ScreenTheme theme;
    return theme;
}

ScreenTheme *ScreenTheme::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ScreenTheme::follow()
{
    ThemeNotifier *notifier = SharedHolders::instance().theme();
    if (notifier == m_notifier)
        return;
    disconnect(m_notifierChanged);
    m_notifier = notifier;
    if (notifier)
        m_notifierChanged = connect(notifier, &ThemeNotifier::changed, this, &ScreenTheme::changed);
    emit changed();
}

bool ScreenTheme::dark() const { return m_notifier && m_notifier->isDark(); }

QUrl ScreenTheme::logoFor(bool dark)
{
    return QUrl(dark ? QStringLiteral("qrc:/Corvane/Ui/assets/images/app_logo_white.png")
                     : QStringLiteral("qrc:/Corvane/Ui/assets/images/app_logo.png"));
}

QColor ScreenTheme::accentText() const
{
    const QRgb accent = ThemeColorService::instance().accent();
    const AppTheme theme = colors();
    // The lightest ground in the light theme and the darkest in the dark one set the ratio; a
    // tint of 15 % of the accent over the card is the nearest ground to the accent itself.
    const QRgb card = theme.card.rgb();
    const auto mix = [&](int a, int b) { return int(std::lround(a * 0.8 + b * 0.2)); };
    const QRgb tint = qRgb(mix(qRed(card), qRed(accent)), mix(qGreen(card), qGreen(accent)), mix(qBlue(card), qBlue(accent)));
    // Above 4.5:1: the edges of small text, smoothed, show lighter than its colour.
    const double ratio = AccessibilityService::instance().highContrast() ? 7.0 : 5.0;
    QRgb text = accent;
    for (const QRgb ground : {card, theme.scaffold.rgb(), tint})
        text = readableAgainst(text, ground, ratio);
    // Moved for one ground, it may have lost another: the last pass ends on the tint, the nearest.
    return QColor::fromRgb(readableAgainst(text, tint, ratio));
}

AppTheme ScreenTheme::colors() const { return m_notifier ? m_notifier->theme() : ThemeNotifier::buildTheme(false); }

} // namespace corvane::uikit
