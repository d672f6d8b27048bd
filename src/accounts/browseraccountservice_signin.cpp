// Provider sign-in through the system browser, credential linking, and sign-out.
#include "accounts/browseraccountservice.h"

#include "accounts/logging.h"
#include "i18n/accountstrings.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"

namespace corvane::accounts {

using platform::Result;

namespace {
// Compared whole and case-sensitively with the code of an Auth failure. A match makes either
// classifier return no value, which runProviderSignIn turns into a plain false, so a cancelled
// sign-in shows no error.
const QStringList kCancelCodes{QStringLiteral("sign_in_canceled"), QStringLiteral("canceled")};
// After these link errors linkOrSignIn tries a direct sign-in with the same credential; other link
// errors go back to the caller unchanged.
const QStringList kLinkTakenCodes{QStringLiteral("credential-already-in-use"), QStringLiteral("email-already-in-use"),
                                  QStringLiteral("provider-already-linked"),
                                  QStringLiteral("account-exists-with-different-credential")};

// A failed sign-in shows the account catalog's words for what went wrong; the provider's own
// explanation has already gone to the log.
BrowserAccountSignInException failed(const QString &key) { return BrowserAccountSignInException{i18n::AccountStrings::get(key)}; }

// The words for a failure the sign-in flow itself decided.
QString keyFor(SignInFailure::Reason reason, bool apple)
{
    // With no default case, Failed and a value outside the listed ones both reach the general text
    // at the end. Only Setup depends on the provider.
    switch (reason) {
    case SignInFailure::Reason::Cancelled:
        return QStringLiteral("account_error_cancelled");
    case SignInFailure::Reason::Network:
        return QStringLiteral("account_error_network");
    case SignInFailure::Reason::Setup:
        return apple ? QStringLiteral("account_error_apple_firebase") : QStringLiteral("account_error_firebase");
    case SignInFailure::Reason::Failed:
        break;
    }
    return QStringLiteral("account_error_failed");
}

// What a failed Google sign-in tells the user (no value: it was cancelled).
std::optional<BrowserAccountSignInException> classifyGoogle(const SignInFailure &error)
{
    // An Auth failure is judged by its code alone. The lower-cased text search further down serves
    // the kinds that are neither Auth nor Message.
    if (error.kind == SignInFailure::Kind::Auth) {
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firebase error:" << error.code + QStringLiteral(" - ") + error.message;
        if (kCancelCodes.contains(error.code))
            return std::nullopt;
        static const QStringList misconfigured{QStringLiteral("invalid-credential"),
                                               QStringLiteral("account-exists-with-different-credential"),
                                               QStringLiteral("invalid-verification-code"),
                                               QStringLiteral("invalid-verification-id")};
        if (misconfigured.contains(error.code))
            return failed(QStringLiteral("account_error_firebase"));
        return failed(QStringLiteral("account_error_failed"));
    }
    qCWarning(lcAccounts).noquote() << "[BrowserAccount] Sign-in error:" << error.message;
    if (error.kind == SignInFailure::Kind::Message)
        return failed(keyFor(error.reason, false));
    // The markers below are written in lower case, so the text must be lowered first:
    // "DEVELOPER_ERROR" matches only as "developer_error".
    const QString text = error.message.toLower();
    // Matches both "canceled" and "cancelled". It runs before the marker search, so a cancellation
    // that also mentions a marker still counts as cancelled.
    if (text.contains(QLatin1StringView("cancel")))
        return std::nullopt;
    static const QStringList misconfiguredTexts{
        QStringLiteral("developer_error"), QStringLiteral("api exception: 10"), QStringLiteral("10:"),
        QStringLiteral("unknown calling package name"), QStringLiteral("no tokens received"), QStringLiteral("sha-1"),
        QStringLiteral("sha1"), QStringLiteral("sha-256"), QStringLiteral("sha256")};
    // The first marker found decides, ahead of the network check: a text holding both "sha-1" and
    // "network error" gives account_error_firebase.
    for (const QString &marker : misconfiguredTexts) {
        if (text.contains(marker))
            return failed(QStringLiteral("account_error_firebase"));
    }
    if (text.contains(QLatin1StringView("network_error")) || text.contains(QLatin1StringView("network error")))
        return failed(QStringLiteral("account_error_network"));
    return failed(QStringLiteral("account_error_failed"));
}

// Coarser than the Google version: an Auth code that is not a cancellation gives the one Apple
// setup text, and free text is searched only for "cancel". A text saying "network error" therefore
// ends as account_error_failed here, while classifyGoogle gives account_error_network.
std::optional<BrowserAccountSignInException> classifyApple(const SignInFailure &error)
{
    if (error.kind == SignInFailure::Kind::Auth) {
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] Apple Firebase error:" << error.code;
        if (kCancelCodes.contains(error.code))
            return std::nullopt;
        return failed(QStringLiteral("account_error_apple_firebase"));
    }
    qCWarning(lcAccounts).noquote() << "[BrowserAccount] Apple sign-in error:" << error.message;
    if (error.kind == SignInFailure::Kind::Message)
        return failed(keyFor(error.reason, true));
    if (error.message.toLower().contains(QLatin1StringView("cancel")))
        return std::nullopt;
    return failed(QStringLiteral("account_error_failed"));
}

// Keeps the cloud's code, because the classifiers compare that code, not the message, for the Auth
// kind.
SignInFailure authFailure(const platform::CloudAuthError &error)
{
    return SignInFailure{SignInFailure::Kind::Auth, error.code, error.message};
}

// The message only reaches the log. The user's words come from the reason, which is not set here
// and so keeps its default.
SignInFailure messageFailure(QString message) { return SignInFailure{SignInFailure::Kind::Message, QString(), std::move(message)}; }
} // namespace

QCoro::Task<Result<FederatedResult, SignInFailure>> BrowserAccountService::runWindowsFederatedBrowserFlow(QString providerId)
{
    platform::Launcher &launcher = m_services.launcher;
    // The flow lives in this coroutine's frame, so it stays alive while run() is suspended. The
    // callback holds a reference to the launcher, which must outlive the flow.
    FederatedSignIn flow(providerId, config(), [&launcher](const QUrl &url) { return launcher.openUrl(url); });
    co_return co_await flow.run();
}

QCoro::Task<platform::CloudUserResult> BrowserAccountService::linkOrSignIn(platform::AuthCredential credential)
{
    // Without a cloud the error code is in neither list above, so it travels through authFailure
    // to the classifiers: Google shows account_error_failed, Apple account_error_apple_firebase.
    platform::CloudAuth *cloud = auth();
    if (!cloud)
        co_return platform::CloudAuthError{QStringLiteral("app-not-initialized"), QStringLiteral("No cloud app.")};
    const std::optional<platform::CloudUser> current = cloud->currentUser();
    // Only an anonymous user is linked. With no user, or one already signed in with a provider,
    // the credential's own account becomes the current one.
    if (!current || !current->isAnonymous)
        co_return co_await cloud->signInWithCredential(credential);
    // Linking keeps the anonymous uid, and with it its cloud data, for the provider account.
    const platform::CloudUserResult linked = co_await cloud->linkWithCredential(credential);
    if (!linked && kLinkTakenCodes.contains(linked.error().code)) {
        // The credential belongs to an account already: sign in to that one instead.
        co_return co_await cloud->signInWithCredential(credential);
    }
    co_return linked;
}

QCoro::Task<Result<bool, SignInFailure>> BrowserAccountService::signInWithGoogleProviderOnWindows()
{
    const auto flow = co_await runWindowsFederatedBrowserFlow(platform::CloudAuth::googleProviderId);
    if (!flow)
        co_return flow.error();
    const QString idToken = flow->idToken.value_or(QString());
    const QString accessToken = flow->accessToken.value_or(QString());
    // Either token is enough for Google, whereas the Apple version insists on the identity token.
    // A missing token and an empty one count the same.
    if (idToken.isEmpty() && accessToken.isEmpty())
        co_return messageFailure(QStringLiteral("Google completed sign-in but returned no usable credential."));
    const platform::AuthCredential credential{platform::CloudAuth::googleProviderId, idToken, accessToken};
    const platform::CloudUserResult signedIn = co_await linkOrSignIn(credential);
    if (!signedIn)
        co_return authFailure(signedIn.error());
    platform::CloudAuth *cloud = auth();
    std::optional<platform::CloudUser> user = signedIn.value();
    // A result without a uid is replaced by the cloud's current user. With no cloud it stays as it
    // is, and the next check turns it into a failure.
    if (user->uid.isEmpty() && cloud)
        user = cloud->currentUser();
    // The account fields are written only past this point, so a failure up to here leaves the
    // type, name, email and photo as they were.
    if (!user || user->uid.isEmpty())
        co_return messageFailure(QStringLiteral("Google sign-in finished but no current user was available afterwards."));
    m_type = Type::Google;
    // The cloud user's non-empty value wins, then the browser flow's. If neither has one the field
    // ends up empty, so nothing of a previous account remains.
    const auto either = [](const QString &own, const std::optional<QString> &fallback) -> std::optional<QString> {
        if (!own.isEmpty())
            return own;
        return fallback;
    };
    m_providerName = either(user->displayName, flow->displayName);
    m_providerEmail = either(user->email, flow->email);
    m_providerPhoto = either(user->photoUrl, flow->photoUrl);
    co_await saveCache();
    upsertCurrentProfile();
    // The browser page then prepares its Google sign-in for this account without asking.
    prefs().setBool(webViewSignInAgreedKey, true);
    emit changed();
    co_return true;
}

QCoro::Task<Result<bool, SignInFailure>> BrowserAccountService::signInWithAppleProviderOnWindows()
{
    const auto flow = co_await runWindowsFederatedBrowserFlow(platform::CloudAuth::appleProviderId);
    if (!flow)
        co_return flow.error();
    const QString idToken = flow->idToken.value_or(QString());
    if (idToken.isEmpty())
        co_return messageFailure(QStringLiteral("Apple completed sign-in but returned no identity token."));
    const platform::AuthCredential credential{platform::CloudAuth::appleProviderId, idToken,
                                              flow->accessToken.value_or(QString())};
    const platform::CloudUserResult signedIn = co_await linkOrSignIn(credential);
    if (!signedIn)
        co_return authFailure(signedIn.error());
    platform::CloudAuth *cloud = auth();
    std::optional<platform::CloudUser> user = signedIn.value();
    if (user->uid.isEmpty() && cloud)
        user = cloud->currentUser();
    if (!user || user->uid.isEmpty())
        co_return messageFailure(QStringLiteral("Apple sign-in finished but no current user was available afterwards."));
    m_type = Type::Apple;
    // Unlike Google, an empty name or email leaves the stored one in place. Apple hands out the
    // name only at the first authorization, so a later sign-in must not erase it.
    if (!user->displayName.isEmpty())
        m_providerName = user->displayName;
    if (!user->email.isEmpty())
        m_providerEmail = user->email;
    // Drops a photo left from an earlier Google sign-in, which would otherwise show beside the
    // Apple account.
    m_providerPhoto.reset();
    co_await saveCache();
    upsertCurrentProfile();
    emit changed();
    co_return true;
}

QCoro::Task<SignInResult> BrowserAccountService::signIn() { return runProviderSignIn(platform::CloudAuth::googleProviderId); }

QCoro::Task<SignInResult> BrowserAccountService::signInWithApple()
{
    return runProviderSignIn(platform::CloudAuth::appleProviderId);
}

// Returns true when signed in, false when busy or cancelled, and otherwise the exception as a
// value; it is not thrown.
QCoro::Task<SignInResult> BrowserAccountService::runProviderSignIn(QString providerId)
{
    if (m_busy)
        co_return false;
    co_await waitReady();
    // Asked again because another sign-in may have started while this one waited.
    if (m_busy)
        co_return false;
    const bool apple = providerId == platform::CloudAuth::appleProviderId;
    // Set before the step is created, since a QCoro task starts running at once, and with no
    // suspension after the check above.
    setBusy(true, providerId);
    if (!apple)
        qCInfo(lcAccounts).noquote() << "[BrowserAccount] Starting Google sign-in...";
    // Named tasks: GCC 12 destroys a temporary picked by ?: inside co_await twice.
    QCoro::Task<Result<bool, SignInFailure>> step = apple ? signInWithAppleProviderOnWindows()
                                                          : signInWithGoogleProviderOnWindows();
    const Result<bool, SignInFailure> result = co_await std::move(step);
    // Failures arrive as values, so this line is reached after success and failure alike, before
    // either returns.
    setBusy(false);
    if (result)
        co_return result.value();
    if (const auto message = apple ? classifyApple(result.error()) : classifyGoogle(result.error()))
        co_return *message;
    co_return false;
}

QCoro::Task<> BrowserAccountService::signOut()
{
    qCInfo(lcAccounts).noquote() << "[BrowserAccount] Signing out...";
    // The Google sign-in client has nothing to disconnect here; the cloud session ends.
    platform::CloudAuth *cloud = auth();
    if (cloud)
        co_await cloud->signOut();
    m_type = Type::Anonymous;
    clearProviderFields();
    // The new anonymous user lets the next provider sign-in link instead of replacing. If this
    // fails it is only logged: the local state is anonymous already, and linkOrSignIn then signs
    // in directly.
    if (cloud) {
        const platform::CloudUserResult anonymous = co_await cloud->signInAnonymously();
        if (!anonymous)
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] anonymous sign-in after sign-out failed:" << anonymous.error().code;
    }
    // Saved once the provider fields are cleared, and before listeners hear of the change. Both
    // steps run without a cloud too.
    co_await saveCache();
    qCInfo(lcAccounts).noquote() << "[BrowserAccount] Signed out → anonymous";
    emit changed();
}

} // namespace corvane::accounts
