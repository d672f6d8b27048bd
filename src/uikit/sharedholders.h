#pragma once

#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// The thirteen holders the bootstrap state offers to every screen, found by role (in QML as
// `Holders.theme`, `Holders.localeCode`, ...; in C++ also by type with get<T>()). The first ten
// report their own changes; the last three are refreshed when the bootstrap state rebuilds.
// Holders of subsystems that have not started are null.
class SharedHolders : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Holders)
    QML_SINGLETON
    Q_PROPERTY(corvane::uikit::ThemeNotifier *theme READ theme NOTIFY holdersChanged)
    Q_PROPERTY(corvane::uikit::ThemeColorService *themeColors READ themeColors NOTIFY holdersChanged)
    Q_PROPERTY(corvane::uikit::AccessibilityService *accessibility READ accessibility NOTIFY holdersChanged)
    Q_PROPERTY(QObject *assistant READ assistant NOTIFY holdersChanged)
    Q_PROPERTY(QObject *assistantPageContext READ assistantPageContext NOTIFY holdersChanged)
    Q_PROPERTY(QObject *assistantDiagnostics READ assistantDiagnostics NOTIFY holdersChanged)
    Q_PROPERTY(QObject *localeNotifier READ localeNotifier NOTIFY holdersChanged)
    Q_PROPERTY(QObject *quickDownloader READ quickDownloader NOTIFY holdersChanged)
    Q_PROPERTY(QObject *downloadManager READ downloadManager NOTIFY holdersChanged)
    Q_PROPERTY(QObject *homeBackground READ homeBackground NOTIFY holdersChanged)
    Q_PROPERTY(QObject *backend READ backend NOTIFY holdersChanged)
    Q_PROPERTY(QObject *notifications READ notifications NOTIFY holdersChanged)
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY holdersChanged)
    // The root of the tree, for the root element the host loads.
    Q_PROPERTY(QObject *bootstrap READ bootstrap NOTIFY holdersChanged)
public:
    enum class Role {
        Theme,
        ThemeColors,
        Accessibility,
        Assistant,
        AssistantPageContext,
        AssistantDiagnostics,
        Locale,
        QuickDownloader,
        DownloadManager,
        HomeBackground,
        Backend,
        Notifications,
        Count
    };

    static SharedHolders &instance();
    static SharedHolders *create(QQmlEngine *, QJSEngine *);

    QObject *holder(Role role) const { return m_holders[size_t(role)]; }
    void setHolder(Role role, QObject *holder);
    // The first holder of that type, or null.
    template <typename T>
    T *get() const
    {
        for (const auto &h : m_holders)
            if (auto *t = qobject_cast<T *>(h.data()))
                return t;
        return nullptr;
    }

    ThemeNotifier *theme() const;
    ThemeColorService *themeColors() const;
    AccessibilityService *accessibility() const;
    QObject *assistant() const { return holder(Role::Assistant); }
    QObject *assistantPageContext() const { return holder(Role::AssistantPageContext); }
    QObject *assistantDiagnostics() const { return holder(Role::AssistantDiagnostics); }
    // The locale notifier the start-up offers (a QObject here: its type belongs to the start-up).
    QObject *localeNotifier() const { return holder(Role::Locale); }
    QObject *quickDownloader() const { return holder(Role::QuickDownloader); }
    QObject *downloadManager() const { return holder(Role::DownloadManager); }
    QObject *homeBackground() const { return holder(Role::HomeBackground); }
    QObject *backend() const { return holder(Role::Backend); }
    QObject *notifications() const { return holder(Role::Notifications); }
    QString localeCode() const { return m_localeCode; }
    void setLocaleCode(const QString &code);
    QObject *bootstrap() const { return m_bootstrap; }
    void setBootstrap(QObject *state);

    void clear();

signals:
    void holdersChanged();

private:
    explicit SharedHolders(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    std::array<QPointer<QObject>, size_t(Role::Count)> m_holders;
    QString m_localeCode = QStringLiteral("en");
    QPointer<QObject> m_bootstrap;
};

} // namespace corvane::uikit
