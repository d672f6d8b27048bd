#pragma once

#include "i18n/applocale.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

class WindowManager;

// Holds the locale the app shows. Built by the bootstrap state from the device locale; changed by
// the language selection, the stored language and the device-locale follower. Text catalogs look
// texts up by `code`.
class LocaleNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Offered by the bootstrap state")
    Q_PROPERTY(QString language READ language NOTIFY localeChanged)
    Q_PROPERTY(QString country READ country NOTIFY localeChanged)
    Q_PROPERTY(QString script READ script NOTIFY localeChanged)
    Q_PROPERTY(QString code READ code NOTIFY localeChanged)
    Q_PROPERTY(QLocale qlocale READ qlocale NOTIFY localeChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY localeChanged)
public:
    explicit LocaleNotifier(const i18n::AppLocale &initial, QObject *parent = nullptr);

    i18n::AppLocale locale() const { return m_locale; }
    QString language() const { return m_locale.language(); }
    QString country() const { return m_locale.country(); }
    QString script() const { return m_locale.script(); }
    QString code() const { return i18n::appLocaleCode(m_locale); }
    // For number and date formatting only; never read codes back from it.
    QLocale qlocale() const;
    Qt::LayoutDirection layoutDirection() const;

    // The window manager prepared at each change (none in tests that do not need it).
    void setWindowManager(WindowManager *manager) { m_windowManager = manager; }

    // Sets and reports the locale at once (also when unchanged), then prepares the window and
    // stores the code; a failure there keeps the locale for this run only.
    QCoro::Task<> setLocale(i18n::AppLocale locale);
    // Gives the window its style and minimum size and, the first time in a profile, its initial
    // size and place. Also run at start while no language is stored, so that the first language
    // the user picks does not move or resize a window that is already on screen.
    QCoro::Task<bool> prepareWindow();
    Q_INVOKABLE void setLocaleCode(const QString &code);

signals:
    void localeChanged();

private:
    QCoro::Task<bool> prepareWindowAndStore();

    i18n::AppLocale m_locale;
    WindowManager *m_windowManager = nullptr;
};

// The locale notifier the running tree offers to the screens that change the language (the
// bootstrap state offers its own while it lives); null while none is offered.
LocaleNotifier *offeredLocale();
void offerLocale(LocaleNotifier *notifier);

} // namespace corvane::shell
