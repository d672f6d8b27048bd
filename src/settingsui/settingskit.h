#pragma once

#include "uikit/platformglyphs.h"
#include "uikit/settingsstyle.h"
#include "settings/browserprefs.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <QCoroTask>

namespace corvane::settingsui {

using uikit::responsiveListSidePadding;
using uikit::settingsMaxContentWidth;

// The QML face of the browser preferences record.
struct BrowserPrefsForeign {
    Q_GADGET
    QML_FOREIGN(corvane::settings::BrowserPrefs)
    QML_NAMED_ELEMENT(BrowserPrefs)
    QML_UNCREATABLE("the one record of the process: SettingsKit.prefs")
};

// What every settings screen shares: the settings colours, the two width rules, the icon glyphs
// by their stock names, the product's fixed texts and the preferences record. Each engine makes its
// own; it holds nothing but its watch on the settings look's revision.
class SettingsKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::settings::BrowserPrefs *prefs READ prefs CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString platformName READ platformName CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    // The ui kit's settings look's revision, passed to the quiet colour calls (see SettingsStyle).
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static constexpr const char *kVersion = "1.5.7";
    // The product's name, a brand that no language translates.
    static constexpr const char *kProductName = "Corvane";

    explicit SettingsKit(QObject *parent = nullptr)
        : QObject(parent)
        , m_style(new uikit::SettingsStyle(this))
    {
        connect(m_style, &uikit::SettingsStyle::revisionChanged, this, &SettingsKit::revisionChanged);
    }

    settings::BrowserPrefs *prefs() const { return &settings::BrowserPrefs::instance(); }
    QString version() const { return QString::fromLatin1(kVersion); }
    // The operating system this build runs on, as the system names itself ("Debian GNU/Linux 12
    // (bookworm)", "Windows 11 Version 23H2").
    static QString platformName();
    static QString productName() { return QString::fromLatin1(kProductName); }

    // The settings colours by the page's dark flag (the ui kit's settings look).
    Q_INVOKABLE static QColor pageBackground(bool dark) { return uikit::SettingsStyle::pageBackground(dark); }
    Q_INVOKABLE static QColor cardFill(bool dark) { return uikit::SettingsStyle::cardFill(dark); }
    Q_INVOKABLE static QColor primaryText(bool dark) { return uikit::SettingsStyle::primaryText(dark); }
    static int revision() { return uikit::SettingsStyle::revision(); }
    Q_INVOKABLE static QColor secondaryText(bool dark, int revision) { return uikit::SettingsStyle::secondaryText(dark, revision); }
    Q_INVOKABLE static QColor chevron(bool dark, int revision) { return uikit::SettingsStyle::chevron(dark, revision); }
    Q_INVOKABLE static QColor caption(bool dark, int revision) { return uikit::SettingsStyle::caption(dark, revision); }

    // The colour at this opacity (0..1).
    Q_INVOKABLE static QColor alpha(const QColor &colour, double opacity)
    {
        QColor c = colour;
        c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
        return c;
    }

    Q_INVOKABLE static double maxContentWidth(double windowWidth) { return settingsMaxContentWidth(windowWidth); }
    Q_INVOKABLE static double listPadding(double windowWidth) { return responsiveListSidePadding(windowWidth); }

    // A stock icon by name (the ui kit's settings look).
    Q_INVOKABLE static corvane::uikit::Glyph glyph(const QString &name) { return uikit::SettingsStyle::glyph(name); }
    // A brand glyph: "windows", "telegram", "whatsapp", "x", "youtube".
    Q_INVOKABLE static corvane::uikit::Glyph brand(const QString &name);

    // The qrc address of a screen of this module by its name ("SiteDetailPage").
    Q_INVOKABLE static QUrl pageUrl(const QString &name);

    // A screen of another subsystem by its name ("CustomizeToolbar", "HelpCentre", ...); the
    // call completes when it closes. Null for an unknown name.
    static QCoro::Task<QVariant> openScreenTask(const QString &name);
    Q_INVOKABLE static void openScreen(const QString &name);

    // The label, " · " and the word for beta: the extensions entries.
    Q_INVOKABLE static QString withBetaTag(const QString &label);

    // The app's message bar with text, replacing the one shown.
    Q_INVOKABLE static void snack(const QString &text, int durationMs = 4000);
    // A catalog text, for C++ callers.
    static QString text(const char *catalog, const char *key);

signals:
    void revisionChanged();

private:
    uikit::SettingsStyle *m_style;
};

} // namespace corvane::settingsui
