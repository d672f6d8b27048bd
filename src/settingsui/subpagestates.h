#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvane::settings {
class AssistantSwitch;
class QuickDownloaderSwitches;
class VideoQualitySetting;
}

namespace corvane::settingsui {

// The catalog text naming a forced dark style: "native" the website's, "deep" dark, any other system.
QString forceDarkModeLabel(const QString &mode);
// The preferred video quality as a row shows it: "1080p", "4K (2160p)", else "Automatic".
QString ytPreferredQualityLabel(const QString &quality);

// "Links & URLs": the bookmark bridge switch and the bookmark chooser row.
class LinksAndUrlsSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool includeBookmarks READ includeBookmarks NOTIFY changed)
    // Whether the chooser row shows; decided when the page (re)builds, from the setting.
    Q_PROPERTY(bool chooserShown READ chooserShown NOTIFY changed)
    Q_PROPERTY(QString chooserSubtitle READ chooserSubtitle NOTIFY changed)
public:
    explicit LinksAndUrlsSettingsPageState(QObject *parent = nullptr);

    bool includeBookmarks() const;
    bool chooserShown() const { return m_chooserShown; }
    QString chooserSubtitle() const;

    // Stores the switch; switching on opens the bookmark picker at once.
    Q_INVOKABLE void setBookmarkBridge(bool on);
    QCoro::Task<> bookmarkBridge(bool on);
    Q_INVOKABLE void chooseBookmarks();
    QCoro::Task<> choose();

signals:
    void changed();

private:
    void rebuild();
    bool m_chooserShown = false;
};

// "Navigation": the bottom-navigation value the page shows (the hub's when it opened, then each flip).
class NavSetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool bottomNav READ bottomNav WRITE setBottomNav NOTIFY bottomNavChanged)
public:
    using QObject::QObject;
    bool bottomNav() const { return m_bottomNav; }
    void setBottomNav(bool value);
    // A flip of the switch: shown at once, then handed to the hub.
    Q_INVOKABLE void flip(bool value);

signals:
    void bottomNavChanged();
    void flipped(bool value);

private:
    bool m_bottomNav = false;
};

// The quick downloader's two switches as the downloads and video toolbar pages show them.
class QuickDownloaderSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool clipboardDetect READ clipboardDetect NOTIFY changed)
    Q_PROPERTY(bool floatingButton READ floatingButton NOTIFY changed)
public:
    explicit QuickDownloaderSettingsState(QObject *parent = nullptr);
    bool clipboardDetect() const;
    bool floatingButton() const;
    Q_INVOKABLE void setClipboardDetect(bool on);
    Q_INVOKABLE void setFloatingButton(bool on);

signals:
    void changed();

private:
    QPointer<settings::QuickDownloaderSwitches> m_switches;
};

// The assistant card's switch, following the assistant.
class AssistantSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
public:
    explicit AssistantSettingsState(QObject *parent = nullptr);
    bool enabled() const;
    Q_INVOKABLE void setEnabled(bool on);

signals:
    void changed();

private:
    QPointer<settings::AssistantSwitch> m_switch;
};

// The forced dark page: the style label, and the excluded sites' add dialog outcome.
class ForceDarkSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE static QString modeLabel(const QString &mode) { return forceDarkModeLabel(mode); }
    // False (and the "valid URL" message) when the text names no site.
    Q_INVOKABLE bool addExcludedSite(const QString &text);
    Q_INVOKABLE void removeExcludedSite(const QString &host);
};

// The video pages: the preferred quality (the player's) and background listening.
class VideoOptionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString preferredQuality READ preferredQuality NOTIFY changed)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY changed)
    // {value, icon, title, subtitle} per choice of the quality page.
    Q_PROPERTY(QVariantList qualityChoices READ qualityChoices CONSTANT)
public:
    explicit VideoOptionsState(QObject *parent = nullptr);
    QString preferredQuality() const;
    QString qualityLabel() const { return ytPreferredQualityLabel(preferredQuality()); }
    QVariantList qualityChoices() const;
    Q_INVOKABLE void setPreferredQuality(const QString &quality);
    // Assigns backgroundAudioEnabled and writes the record.
    Q_INVOKABLE void setBackgroundAudio(bool on);

signals:
    void changed();

private:
    QPointer<settings::VideoQualitySetting> m_quality;
};

// The display page: the zoom card's slider and presets.
class DisplaySettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int zoom READ zoom NOTIFY changed)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString forceDarkSubtitle READ forceDarkSubtitle NOTIFY changed)
public:
    static constexpr int kMinZoom = 75;
    static constexpr int kMaxZoom = 150;
    explicit DisplaySettingsState(QObject *parent = nullptr);
    int zoom() const;
    double sliderValue() const;
    QVariantList presets() const;
    QString forceDarkSubtitle() const;
    // A slider position, rounded to a whole percent.
    Q_INVOKABLE void setZoomFromSlider(double value);
    Q_INVOKABLE void setZoom(int percent);

signals:
    void changed();
};

// The passwords page's "Saved passwords" row: the screen opens only after the PIN check.
class PasswordsSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE void openSavedPasswords();
    QCoro::Task<bool> savedPasswords();
};

// The support request form: a category and an issue text, sent with the mail program.
class SupportRequestState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    // The mail address of the support, with the category as subject and the text as body.
    static QUrl mailUrl(const QString &category, const QString &text);
    Q_INVOKABLE bool send(const QString &category, const QString &text);
};

} // namespace corvane::settingsui
