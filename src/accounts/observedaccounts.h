#pragma once

#include <QString>
#include <QVariantList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::accounts {

// The Google accounts the web view host saw signing in on pages ("corvane_observed_google_accounts_v1",
// newest first); the account page's detected-accounts panel lists and forgets them.
inline const QString observedAccountsKey = QStringLiteral("corvane_observed_google_accounts_v1");

// The stored entries that are objects, in order; anything unreadable gives an empty list.
QVariantList readObservedGoogleAccounts(const platform::PrefsStore &prefs);
// Removes every entry whose "sub" is key or whose e-mail is key, ignoring case.
void forgetObservedGoogleAccount(platform::PrefsStore &prefs, const QString &key);
// The initials of an observed account: first letters of the first and last words of the name,
// else of the e-mail, else "?".
QString observedInitialsOf(const QString &name, const QString &email);

} // namespace corvane::accounts
