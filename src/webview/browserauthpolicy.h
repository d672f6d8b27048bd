#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvane::webview {

// Which addresses belong to a sign-in provider, by the provider list the user's settings hold
// (UrlRules' entry forms; the default list when the setting is absent).
namespace BrowserAuthPolicy {

inline constexpr auto kIdentityProvidersKey = "corvane_identity_providers_v1";

QStringList identityProviders();
// An http(s) address of a listed provider; false for an empty text and any other address.
bool isIdentityProviderUrl(const QString &url);
bool isIdentityProviderUrl(const QUrl &url);

} // namespace BrowserAuthPolicy
} // namespace corvane::webview
