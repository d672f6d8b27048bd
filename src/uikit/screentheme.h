#pragma once

#include "uikit/themenotifier.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::uikit {

// The colours of the theme in force, for every screen: the theme notifier the holders offer, and
// the light theme while there is none yet (so that no screen writes a fallback of its own).
// Each engine makes its own; it follows a change of holder and every change of the notifier.
class ScreenTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme colors READ colors NOTIFY changed)
    // The two themes whatever the one in force, for a view drawn on a ground of its own brightness
    // (a sheet over a picture, a screen that is always dark): `(dark ? ScreenTheme.darkColors :
    // ScreenTheme.lightColors).card`.
    Q_PROPERTY(corvane::uikit::AppTheme lightColors READ lightColors NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme darkColors READ darkColors NOTIFY changed)
    // The accent as text or a symbol on the theme's grounds: at 4.5:1 (5:1, as small text's smoothed edges show lighter) on its cards, its page and
    // the accent's own faint tints over them (up to its 20 % glow: chips, icon circles); 7:1 with high contrast on.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
public:
    explicit ScreenTheme(QObject *parent = nullptr);

    bool dark() const;
    AppTheme colors() const;
    static AppTheme lightColors() { return ThemeNotifier::buildTheme(false); }
    static AppTheme darkColors() { return ThemeNotifier::buildTheme(true); }
    QColor accentText() const;
    // The program's logo drawn on a dark or a light ground: its white form on dark, its dark form
    // on light.
    Q_INVOKABLE static QUrl logoFor(bool dark);
    // The logo drawn on a fill of these colours (a gradient's ends) under a translucent veil (a
    // scrim laid over it; transparent for none): the form that reads on the colour the fill shows.
    Q_INVOKABLE static QUrl logoUnder(const QVariantList &fill, const QColor &veil);
    // The plate a picture of the emoji font at pixelSize (drawn in its own colours; a sign the font
    // lacks in ink) needs under it to read on ground: clear when it reads there as it is (plateUnder).
    Q_INVOKABLE static QColor plateFor(const QString &picture, int pixelSize, const QColor &ink, const QColor &ground);

signals:
    void changed();

private:
    void follow();

    QPointer<ThemeNotifier> m_notifier;
    QMetaObject::Connection m_notifierChanged;
};

} // namespace corvane::uikit
