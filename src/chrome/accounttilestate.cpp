/*
 * Turns the state of the browser account service into what the account tile shows. No account data
 * is cached: the getters read the service afresh, and its change signal is passed on so that
 * bindings read them again. The decisions are static functions of plain values, which the getters
 * feed. take() has to run before a getter or action is used, as they follow the account pointer
 * unchecked.
 */
#include "chrome/accounttilestate.h"

#include "accounts/browseraccountservice.h"
#include "accounts/views.h"
#include "chrome/logging.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

namespace corvane::chrome {

using accounts::BrowserAccountService;

namespace {

// The coroutine holds just the account pointer, so it does not depend on the tile.
QCoro::Task<> signOutDetached(BrowserAccountService *account) { co_await account->signOut(); }

} // namespace

AccountTileState::AccountTileState(BrowserAccountService &account, QObject *parent)
    : QObject(parent)
{
    take(account);
}

void AccountTileView::classBegin() { take(accounts::accountOf(*this)); }

void AccountTileState::take(BrowserAccountService &account)
{
    m_account = &account;
    connect(m_account, &BrowserAccountService::changed, this, &AccountTileState::changed);
}

bool AccountTileState::hasRestoreCode() const
{
    const std::optional<QString> code = m_account->anonCode();
    return code && !code->isEmpty();
}

AccountTileState::View AccountTileState::viewFor(bool busy, bool hasCloudUser, bool hasRestoreCode)
{
    // Busy is tested first and hides both other views. After that a restore code alone is enough
    // for the signed-in view.
    if (busy)
        return View::Busy;
    if (!hasCloudUser && !hasRestoreCode)
        return View::SignedOut;
    return View::SignedIn;
}

bool AccountTileState::showsAnonymous(bool anonymousType, bool hasCloudUser, bool hasRestoreCode)
{
    // A leftover restore code counts only without a cloud user: (false, false, true) gives true,
    // (false, true, true) gives false.
    return anonymousType || (!hasCloudUser && hasRestoreCode);
}

QColor AccountTileState::statusColorFor(bool anonymous, std::optional<quint32> anonColor)
{
    if (!anonymous)
        return QColor::fromRgba(0xFF4CAF50);
    // fromRgba keeps the alpha byte, which the QColor constructor for an RGB number ignores.
    return QColor::fromRgba(anonColor.value_or(0xFF30D158));
}

AccountTileState::View AccountTileState::view() const
{
    return viewFor(m_account->busy(), m_account->isSignedIn(), hasRestoreCode());
}

bool AccountTileState::anonymous() const
{
    return showsAnonymous(m_account->type() == BrowserAccountService::Type::Anonymous, m_account->isSignedIn(),
                          hasRestoreCode());
}

QString AccountTileState::name() const
{
    if (anonymous()) {
        const std::optional<QString> nick = m_account->anonNick();
        if (nick && !nick->isEmpty())
            return *nick;
    }
    return m_account->displayName();
}

QString AccountTileState::email() const
{
    return anonymous() ? QString() : m_account->email();
}

QString AccountTileState::restoreCode() const
{
    return anonymous() ? m_account->anonCode().value_or(QString()) : QString();
}

QColor AccountTileState::statusColor() const
{
    return statusColorFor(anonymous(), m_account->anonColor());
}

void AccountTileState::openAccountPage()
{
    QPointer<platform::AppNavigator> navigator(&platform::AppNavigator::instance());
    emit closeMenuRequested();
    // The lambda captures no tile member, only the guarded navigator, which it tests again when
    // the delay is over.
    platform::Clock::instance().singleShot(menuCloseMs, navigator, [navigator] {
        if (navigator)
            navigator->push(QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml")));
    });
}

void AccountTileState::signOut()
{
    // The service, not the tile, is the context, so closing the menu does not cut the sign-out
    // short.
    QCoro::connect(signOutDetached(m_account), m_account, [] {});
}

} // namespace corvane::chrome
