/*
 * Holds the add-to-home sheet's fields and turns them into a shortcut. A change of address flows
 * on to the preview label, the favicon and the error text, while setInitialUrl() fills both fields
 * at once. submit() validates, adds through the shortcut service and reports the outcome with its
 * text. The setters signal only real changes, which keeps two-way bindings from looping.
 */
#include "chrome/addtohomedialogstate.h"

#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "navigation/shortcut.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/shortcutservice.h"
#include "uikit/qmltables.h"

#include <QUrl>

namespace corvane::chrome {

AddToHomeDialogState::AddToHomeDialogState(QObject *parent)
    : QObject(parent)
{
}

AddToHomeDialogState::AddToHomeDialogState(navigation::ShortcutService &shortcuts, QObject *parent)
    : QObject(parent)
    , m_shortcuts(&shortcuts)
{
}

navigation::ShortcutService &AddToHomeDialogState::shortcuts() const
{
    // Looked up at each use, so an object made by QML touches its engine's stores only when it
    // adds.
    return m_shortcuts ? *m_shortcuts : uikit::tableOf<navigation::StartPageStores>(*this).shortcuts;
}

QString AddToHomeDialogState::domain(const QString &url)
{
    QString host = QUrl(url).host();
    const qsizetype at = host.indexOf(QLatin1StringView("www."));
    if (at >= 0)
        host.remove(at, 4);
    return host;
}

void AddToHomeDialogState::setInitialUrl(const QString &url)
{
    if (m_initialUrl == url)
        return;
    m_initialUrl = url;
    emit initialUrlChanged();
    setName(domain(url));
    setUrl(url);
}

void AddToHomeDialogState::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void AddToHomeDialogState::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    emit nameChanged(); // the preview's label may fall back to the domain
    // An edited address makes the old validation message stale.
    setError({});
    updateFavicon(url.trimmed());
}

QString AddToHomeDialogState::previewLabel() const
{
    return m_name.isEmpty() ? domain(m_url) : m_name;
}

void AddToHomeDialogState::updateFavicon(const QString &url)
{
    const QUrl parsed(url);
    // An address without a host, as while typing, leaves the last favicon in place.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return;
    // The site whose own icon the preview shows (FaviconImage asks that site, nobody else).
    QUrl site;
    site.setScheme(parsed.scheme());
    site.setHost(parsed.host());
    site.setPort(parsed.port());
    site.setPath(QStringLiteral("/"));
    const QString favicon = site.toString();
    if (favicon == m_favicon)
        return;
    m_favicon = favicon;
    emit faviconUrlChanged();
}

void AddToHomeDialogState::setError(const QString &text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit errorTextChanged();
}

QString AddToHomeDialogState::outcomeText(Outcome outcome, const QString &name)
{
    switch (outcome) {
    case Outcome::Added: return i18n::catalogText(QStringLiteral("browser_ui"), QStringLiteral("add_home_added"), {{QStringLiteral("name"), name}});
    case Outcome::AlreadyThere:
        return i18n::catalogText(QStringLiteral("browser_ui"), QStringLiteral("add_home_already"), {{QStringLiteral("name"), name}});
    // Leaves the switch for the failure text below, which also covers a value outside the enum.
    case Outcome::Failed: break;
    }
    return i18n::catalogText(QStringLiteral("browser_ui"), QStringLiteral("add_home_failed"), {{QStringLiteral("name"), name}});
}

void AddToHomeDialogState::submit()
{
    QString url = m_url.trimmed();
    const QString name = m_name.trimmed();
    // The address is checked first, so with both fields empty its message is the one shown.
    if (url.isEmpty()) {
        setError(i18n::BrowserUIStrings::get(QStringLiteral("add_home_enter_url")));
        return;
    }
    if (name.isEmpty()) {
        setError(i18n::BrowserUIStrings::get(QStringLiteral("add_home_enter_name")));
        return;
    }
    setError({});
    if (!url.startsWith(QLatin1StringView("http")))
        url.prepend(QStringLiteral("https://"));
    using Service = navigation::ShortcutService;
    const Service::AddOutcome added = shortcuts().add(name, url);
    // Service results other than these two count as failed.
    const Outcome outcome = added == Service::AddOutcome::Added          ? Outcome::Added
                            : added == Service::AddOutcome::AlreadyThere ? Outcome::AlreadyThere
                                                                         : Outcome::Failed;
    emit finished(outcome, outcomeText(outcome, name));
}

} // namespace corvane::chrome
