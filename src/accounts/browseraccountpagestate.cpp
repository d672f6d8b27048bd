/*
 * Runs the account page's actions as coroutines on the account service and turns the service's
 * state into the texts, colours and rows the page shows. Syncing, switching and signing in share
 * one busy flag: each refuses to start while it is set and clears it when its task ends. The page
 * can go while a task waits, so tasks that come back to it hold it by a QPointer and test that
 * first. The service is held by a plain pointer and has to outlive the tasks; take must run before
 * anything that asks it, since the pointer is null until then.
 */
#include "accounts/browseraccountpagestate.h"

#include "accounts/browseraccountservice.h"
#include "accounts/logging.h"
#include "accounts/views.h"
#include "i18n/accountstrings.h"
#include "i18n/applocale.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "uikit/qmltables.h"

#include <QLocale>

namespace corvane::accounts {

namespace {
using Type = BrowserAccountService::Type;

// Texts travel as a key and a catalog name, not translated. Each row carries the same eight
// entries, with an empty prefKey where no preference stands behind it, so the view can read them
// without testing for their presence.
QVariantMap row(const char *labelKey, const char *labelCatalog, const char *subtitleKey, const char *subtitleCatalog,
                bool value, bool hasSwitch, const QString &prefKey, const char *icon)
{
    return {{QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
            {QStringLiteral("labelCatalog"), QString::fromLatin1(labelCatalog)},
            {QStringLiteral("subtitleKey"), QString::fromLatin1(subtitleKey)},
            {QStringLiteral("subtitleCatalog"), QString::fromLatin1(subtitleCatalog)},
            {QStringLiteral("value"), value},
            {QStringLiteral("hasSwitch"), hasSwitch},
            {QStringLiteral("prefKey"), prefKey},
            {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

QCoro::Task<> syncNowTask(QPointer<BrowserAccountPageState> self, BrowserAccountService *service)
{
    const bool complete = co_await service->syncNow();
    if (!self)
        co_return;
    // Only a sync whose every step went through says so; otherwise the bar says it failed.
    emit self->messageRequested(i18n::AccountStrings::get(complete ? QStringLiteral("account_sync_complete")
                                                                   : QStringLiteral("account_sync_failed")),
                                3000);
}

QCoro::Task<> switchTask(QPointer<BrowserAccountPageState> self, BrowserAccountService *service, AccountProfile profile,
                         std::function<void(bool)> setBusy)
{
    // The answer is dropped: switchToAccount logs a failed sign-in itself, and the page only has
    // to leave its busy state.
    co_await service->switchToAccount(profile);
    if (self)
        setBusy(false);
}

// Takes no page pointer, as nothing on the page is touched afterwards; the view follows the
// service's own signals.
QCoro::Task<> signOutTask(BrowserAccountService *service) { co_await service->signOut(); }

QCoro::Task<> deleteTask(QPointer<BrowserAccountPageState> self, BrowserAccountService *service)
{
    // The deletion runs to its end even if the page goes meanwhile; only the navigation afterwards
    // needs the page.
    co_await service->deleteAllData();
    if (self)
        emit self->popToRootRequested();
}

QCoro::Task<> signInTask(QPointer<BrowserAccountPageState> self, BrowserAccountService *service, QString provider, bool isUpgrade,
                         std::function<void()> finish)
{
    // A named task: GCC 12 destroys a temporary picked by ?: inside co_await twice.
    QCoro::Task<SignInResult> signIn = provider == QLatin1StringView("apple") ? service->signInWithApple() : service->signIn();
    const SignInResult result = co_await std::move(signIn);
    if (!self)
        co_return;
    // There are three outcomes: a failure shows its message for 3 seconds, a success closes the
    // page if it was an upgrade, and a plain false shows nothing.
    if (!result)
        emit self->messageRequested(result.error().message, 3000);
    else if (result.value() && isUpgrade)
        emit self->closeRequested();
    // A handler of closeRequested may already have destroyed the page; finish copes because it
    // holds a QPointer of its own and tests it.
    finish();
}
} // namespace

BrowserAccountPageState::BrowserAccountPageState(BrowserAccountService &service, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_clipboard(&clipboard)
{
    take(service);
}

// m_clipboard stays null on this path, which is what makes copyCode look the clipboard up in the
// engine's table.
void BrowserAccountPageView::classBegin() { take(accountOf(*this)); }

void BrowserAccountPageState::take(BrowserAccountService &service)
{
    m_service = &service;
    connect(m_service, &BrowserAccountService::changed, this, &BrowserAccountPageState::accountChanged);
    // The service has one signal for all its changes; it is passed on as busyChanged too, because
    // googleBusy and appleBusy read the service's busy state as well as the page's.
    connect(m_service, &BrowserAccountService::changed, this, &BrowserAccountPageState::busyChanged);
}

bool BrowserAccountPageState::showsSignedInView() const
{
    return m_service->type() != Type::Anonymous || m_service->anonCode().has_value();
}

bool BrowserAccountPageState::googleBusy() const
{
    // The page's own name for the provider is compared first, then the service's provider id. The
    // second test can catch a sign-in begun by switchTo, which sets the page busy but leaves
    // m_provider empty.
    return m_provider == QLatin1StringView("google")
           || (m_service->busy() && m_service->busyProvider() == platform::CloudAuth::googleProviderId);
}

bool BrowserAccountPageState::appleBusy() const
{
    return m_provider == QLatin1StringView("apple")
           || (m_service->busy() && m_service->busyProvider() == platform::CloudAuth::appleProviderId);
}

QString BrowserAccountPageState::lastSyncedText() const
{
    const std::optional<QDateTime> at = m_service->lastSyncedAt();
    if (!at)
        return i18n::AccountStrings::get(QStringLiteral("account_not_synced_yet"));
    // Only the time of day is shown, in the short form of the app's language: a sync at 14:05
    // reads "14:05" or "2:05 PM", without its date.
    const QLocale locale(i18n::currentLocale().textForm());
    return i18n::AccountStrings::get(QStringLiteral("account_last_synced"),
                                     {{QStringLiteral("time"), locale.toString(at->time(), QLocale::ShortFormat)}});
}

QVariantList BrowserAccountPageState::syncRows() const
{
    const bool anonymous = m_service->type() == Type::Anonymous;
    // Rows pick their preference by position in this list, which is not the order on the page:
    // extensions are shown last but use position 3. Reordering the list would tie switches to the
    // wrong preferences.
    const QStringList &keys = BrowserAccountService::syncToggleKeys();
    // An anonymous account's data stays on the device: its rows are on, without a switch.
    const auto toggleRow = [&](const char *label, const char *labelCatalog, const QString &key, bool value,
                               const char *icon) {
        return anonymous ? row(label, labelCatalog, "account_status_device", "bookmark", true, false, key, icon)
                         : row(label, labelCatalog, "account_status_synced", "account", value, true, key, icon);
    };
    // The private browsing and password rows do not go through toggleRow: they have no switch and
    // no preference. Passwords read as on for every account, private browsing only for an
    // anonymous one.
    return {toggleRow("account_sync_bookmarks", "account", keys.at(0), m_service->syncBookmarks(), "bookmarks"),
            toggleRow("account_sync_history", "account", keys.at(1), m_service->syncHistory(), "history"),
            toggleRow("account_sync_tabs", "account", keys.at(2), m_service->syncTabs(), "tabs"),
            toggleRow("account_sync_library", "account", keys.at(4), m_service->syncLibrary(), "library"),
            toggleRow("account_sync_play_history", "account", keys.at(5), m_service->syncPlayHistory(), "playHistory"),
            row("account_sync_private", "account", "account_sync_private_sub", "account", anonymous, false, QString(),
                "privateBrowsing"),
            row("account_sync_passwords", "account", "account_sync_passwords_sub", "account", true, false, QString(),
                "passwords"),
            toggleRow("ext_title", "bookmark", keys.at(3), m_service->syncExtensions(), "extensions")};
}

QColor BrowserAccountPageState::accountColor(bool dark) const
{
    switch (m_service->type()) {
    case Type::Apple: return dark ? QColor(Qt::white) : QColor(Qt::black);
    case Type::Google: return QColor(0x42, 0x85, 0xF4);
    case Type::Anonymous: break;
    }
    // An identity without a saved colour gets the green 0xFF30D158. The alpha is then forced to
    // 255, because a saved colour may hold any alpha, and 0x0030D158 would paint nothing.
    QColor color = QColor::fromRgba(m_service->anonColor().value_or(0xFF30D158));
    color.setAlpha(255);
    return color;
}

void BrowserAccountPageState::setBusy(bool busy, const QString &provider)
{
    // Leaving out the provider clears it, so setBusy(false) resets both values; one signal serves
    // both properties.
    m_busy = busy;
    m_provider = provider;
    emit busyChanged();
}

void BrowserAccountPageState::syncNow()
{
    if (m_busy)
        return;
    // Set before the task starts: a coroutine runs at once up to its first real wait and may even
    // finish there, and a flag set afterwards would then stay on.
    setBusy(true);
    QPointer<BrowserAccountPageState> self(this);
    // The lambda captures nothing and gets its pointers as parameters. Captures would live in the
    // closure, which is gone at the end of this statement, while parameters are copied into the
    // coroutine's frame.
    [[maybe_unused]] auto task = [](QPointer<BrowserAccountPageState> self, BrowserAccountService *service) -> QCoro::Task<> {
        co_await syncNowTask(self, service);
        if (self)
            self->setBusy(false);
    }(self, m_service);
}

void BrowserAccountPageState::switchTo(const QString &uid)
{
    if (m_busy || uid == m_service->currentUid())
        return;
    const QList<AccountProfile> profiles = m_service->accounts();
    const auto it = std::find_if(profiles.cbegin(), profiles.cend(), [&uid](const AccountProfile &p) { return p.uid == uid; });
    // A uid that is no longer in the list, for example one forgotten since the view was drawn, is
    // ignored.
    if (it == profiles.cend())
        return;
    setBusy(true);
    QPointer<BrowserAccountPageState> self(this);
    // The profile is handed over by value because the list it comes from is a local that ends
    // before the task does.
    [[maybe_unused]] auto task = switchTask(self, m_service, *it, [self](bool busy) {
        if (self)
            self->setBusy(busy);
    });
}

void BrowserAccountPageState::signOut() { [[maybe_unused]] auto task = signOutTask(m_service); }

void BrowserAccountPageState::deleteAllData() { [[maybe_unused]] auto task = deleteTask(QPointer<BrowserAccountPageState>(this), m_service); }

void BrowserAccountPageState::runSignIn(const QString &provider, bool isUpgrade)
{
    if (m_busy)
        return;
    // The same word drives the spinner and the choice of sign-in; signInTask takes "apple" as
    // Apple and any other word as Google.
    setBusy(true, provider);
    QPointer<BrowserAccountPageState> self(this);
    [[maybe_unused]] auto task = signInTask(self, m_service, provider, isUpgrade, [self] {
        if (self)
            self->setBusy(false);
    });
}

void BrowserAccountPageState::signInGoogle(bool isUpgrade) { runSignIn(QStringLiteral("google"), isUpgrade); }

void BrowserAccountPageState::signInApple(bool isUpgrade) { runSignIn(QStringLiteral("apple"), isUpgrade); }

void BrowserAccountPageState::setSyncToggle(const QString &prefKey, bool value)
{
    [[maybe_unused]] auto task = m_service->setSyncToggle(prefKey, value);
}

void BrowserAccountPageState::setUseAccountForWebSignIn(bool value)
{
    [[maybe_unused]] auto task = m_service->setUseAccountForWebSignIn(value);
}

void BrowserAccountPageState::copyCode()
{
    // An account without a code copies nothing and shows no message.
    const std::optional<QString> code = m_service->anonCode();
    if (!code)
        return;
    // The code restores the account on any device: a secret, emptied from the clipboard in a while.
    platform::Clipboard &clipboard = m_clipboard ? *m_clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard;
    clipboard.setSecretText(*code);
    emit messageRequested(i18n::AccountStrings::get(QStringLiteral("account_code_copied")), 2000);
}

} // namespace corvane::accounts
