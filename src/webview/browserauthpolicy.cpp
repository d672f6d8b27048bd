#include "webview/browserauthpolicy.h"

#include "platform/prefsstore.h"
#include "webview/urlrules.h"

namespace corvane::webview::BrowserAuthPolicy {

QStringList identityProviders()
{
    return platform::PrefsStore::instance()
        .getStringList(QString::fromLatin1(kIdentityProvidersKey))
        .value_or(UrlRules::defaultIdentityProviders());
}

bool isIdentityProviderUrl(const QString &url)
{
    const QString text = url.trimmed();
    return !text.isEmpty() && isIdentityProviderUrl(QUrl(text, QUrl::StrictMode));
}

bool isIdentityProviderUrl(const QUrl &url) { return UrlRules::isIdentityProviderUrl(url, identityProviders()); }

} // namespace corvane::webview::BrowserAuthPolicy
