#pragma once

#include "uikit/platformglyphs.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::uikit {

// The width settings content aims for at a window width: 920 from 1200, 840 from 900, else 760.
double settingsMaxContentWidth(double windowWidth);
// The side padding of a settings list: half of what the content leaves, kept within 24 and 280.
double responsiveListSidePadding(double windowWidth);

// The look of the settings pages and of every folder's page built of the settings rows (the
// sub-page frame, the cards, tiles and switch rows): their colours by the page's dark flag, the
// two width rules and the stock icons by name.
class SettingsStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SettingsStyle(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QColor pageBackground(bool dark) { return QColor::fromRgba(dark ? 0xFF0A0A0A : 0xFFF2F2F7); }
    Q_INVOKABLE static QColor cardFill(bool dark) { return QColor::fromRgba(dark ? 0xFF1C1C1E : 0xFFFFFFFF); }
    Q_INVOKABLE static QColor primaryText(bool dark) { return QColor::fromRgba(dark ? 0xFFFFFFFF : 0xFF0A0A0A); }
    // With high contrast on, the quiet texts and symbols take the theme's high-contrast secondary
    // text colour.
    Q_INVOKABLE static QColor secondaryText(bool dark);
    // A symbol, not text: at least 3:1 on the cards of either theme.
    Q_INVOKABLE static QColor chevron(bool dark) { return secondaryText(dark); }
    Q_INVOKABLE static QColor caption(bool dark);

    Q_INVOKABLE static double maxContentWidth(double windowWidth) { return settingsMaxContentWidth(windowWidth); }
    Q_INVOKABLE static double listPadding(double windowWidth) { return responsiveListSidePadding(windowWidth); }

    // A stock icon by name ("shield_outlined", "key_rounded", "tune"): the outlined family for
    // "_outlined", else the rounded one; an empty glyph for a name the set lacks.
    Q_INVOKABLE static corvane::uikit::Glyph glyph(const QString &name);
};

} // namespace corvane::uikit
