#pragma once

#include "uikit/qmltables.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::shell {

// The places in the root element that other subsystems fill, by the QML file they show. The
// composition root sets them when those subsystems are built; until then the shell shows its own
// plain placeholder (main navigation) or nothing (the overlays and the shortcut host). The
// composition root makes the program's one; QML reads the one of its engine's ShellViews.
class ShellSlots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The first screen once the onboarding is over (the main navigation shell).
    Q_PROPERTY(QUrl mainNavigation READ mainNavigation WRITE setMainNavigation NOTIFY slotsChanged)
    // The app-wide keyboard shortcuts; loaded inside the lock, disabled while it shows.
    Q_PROPERTY(QUrl shortcutHost READ shortcutHost WRITE setShortcutHost NOTIFY slotsChanged)
    // The floating assistant launcher, drawn above the screens.
    Q_PROPERTY(QUrl floatingAssistant READ floatingAssistant WRITE setFloatingAssistant NOTIFY slotsChanged)
    // The floating quick-download overlay, drawn above the screens.
    Q_PROPERTY(QUrl floatingQuickDownloader READ floatingQuickDownloader WRITE setFloatingQuickDownloader NOTIFY slotsChanged)
    // App-wide dialogs of other subsystems (the sensitive-action gate's), drawn above the screens.
    Q_PROPERTY(QUrl dialogHost READ dialogHost WRITE setDialogHost NOTIFY slotsChanged)
public:
    // The parent is given (null for none): QML makes no slots of its own, it reads create's.
    explicit ShellSlots(QObject *parent);
    static ShellSlots *create(QQmlEngine *engine, QJSEngine *);

    QUrl mainNavigation() const { return m_mainNavigation; }
    void setMainNavigation(const QUrl &url);
    QUrl shortcutHost() const { return m_shortcutHost; }
    void setShortcutHost(const QUrl &url);
    QUrl floatingAssistant() const { return m_floatingAssistant; }
    void setFloatingAssistant(const QUrl &url);
    QUrl floatingQuickDownloader() const { return m_floatingQuickDownloader; }
    void setFloatingQuickDownloader(const QUrl &url);
    QUrl dialogHost() const { return m_dialogHost; }
    void setDialogHost(const QUrl &url);

signals:
    void slotsChanged();

private:
    void set(QUrl &slot, const QUrl &url);

    QUrl m_mainNavigation;
    QUrl m_shortcutHost;
    QUrl m_floatingAssistant;
    QUrl m_floatingQuickDownloader;
    QUrl m_dialogHost;
};

// The slots the root element of an engine shows, attached to it by shell::install.
struct ShellViews {
    ShellSlots &shellSlots;
};
inline void attachShellSlots(QQmlEngine &engine, ShellViews views) { uikit::attachTable(engine, views); }

// The caption buttons' actions: the host's window-chrome channel. Calls are not awaited; a failure
// (an error or no answer from the host) reaches the guarded zone.
class WindowChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
};

} // namespace corvane::shell
