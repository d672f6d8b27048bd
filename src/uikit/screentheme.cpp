#include "uikit/screentheme.h"

#include "uikit/accessibilityservice.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "uikit/themepalette.h"

#include <cmath>

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace corvane::uikit {

ScreenTheme::ScreenTheme(QObject *parent)
    : QObject(parent)
{
    connect(&SharedHolders::instance(), &SharedHolders::holdersChanged, this, &ScreenTheme::follow);
    connect(&ThemeColorService::instance(), &ThemeColorService::revisionChanged, this, &ScreenTheme::changed);
    follow();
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

QUrl ScreenTheme::logoUnder(const QVariantList &fill, const QColor &veil)
{
    QList<QRgb> colours;
    colours.reserve(fill.size());
    for (const QVariant &colour : fill)
        colours.append(colour.value<QColor>().rgb());
    return logoFor(textColourUnder(colours, veil.rgba()) == 0xFFFFFFFF);
}

QColor ScreenTheme::plateFor(const QString &picture, int pixelSize, const QColor &ink, const QColor &ground)
{
    if (picture.isEmpty() || pixelSize <= 0 || pixelSize > 512)
        return Qt::transparent;
    // One drawing a picture, size and ground: the screens ask again at every binding.
    static QHash<QString, QRgb> plates;
    const QString key = picture + u'|' + QString::number(pixelSize) + u'|' + QString::number(ink.rgba(), 16) + u'|'
                        + QString::number(ground.rgb(), 16);
    if (const auto it = plates.constFind(key); it != plates.cend())
        return QColor::fromRgba(*it);
    QImage drawn(pixelSize * 2, pixelSize * 2, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        QFont font = QGuiApplication::font();
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(drawn.rect(), Qt::AlignCenter, picture);
    }
    if (plates.size() > 256)
        plates.clear();
    const QRgb plate = plateUnder(drawn, ground.rgb());
    plates.insert(key, plate);
    return QColor::fromRgba(plate);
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
