#include "chrome/accounttilestate.h"

#include "accounts/browseraccountservice.h"
#include "chrome/logging.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

namespace corvane::chrome {

using accounts::BrowserAccountService;

namespace {

BrowserAccountService &service() { return BrowserAccountService::instance(); }

bool hasRestoreCode()
{
    const std::optional<QString> code = service().anonCode();
    return code && !code->isEmpty();
}

QCoro::Task<> signOutDetached()
{
    co_await service().signOut();
}

} // namespace

AccountTileState::AccountTileState(QObject *parent)
    : QObject(parent)
{
    connect(&service(), &BrowserAccountService::changed, this, &AccountTileState::changed);
}

AccountTileState::View AccountTileState::viewFor(bool busy, bool hasCloudUser, bool hasRestoreCode)
{
    if (busy)
        return View::Busy;
    if (!hasCloudUser && !hasRestoreCode)
        return View::SignedOut;
    return View::SignedIn;
}

bool AccountTileState::showsAnonymous(bool anonymousType, bool hasCloudUser, bool hasRestoreCode)
{
    return anonymousType || (!hasCloudUser && hasRestoreCode);
}

QColor AccountTileState::statusColorFor(bool anonymous, std::optional<quint32> anonColor)
{
    if (!anonymous)
        return QColor::fromRgba(0xFF4CAF50);
    return QColor::fromRgba(anonColor.value_or(0xFF30D158));
}

AccountTileState::View AccountTileState::view() const
{
    return viewFor(service().busy(), service().isSignedIn(), hasRestoreCode());
}

bool AccountTileState::anonymous() const
{
    return showsAnonymous(service().type() == BrowserAccountService::Type::Anonymous, service().isSignedIn(),
                          hasRestoreCode());
}

QString AccountTileState::name() const
{
    if (anonymous()) {
        const std::optional<QString> nick = service().anonNick();
        if (nick && !nick->isEmpty())
            return *nick;
    }
    return service().displayName();
}

QString AccountTileState::email() const
{
    return anonymous() ? QString() : service().email();
}

QString AccountTileState::restoreCode() const
{
    return anonymous() ? service().anonCode().value_or(QString()) : QString();
}

QColor AccountTileState::statusColor() const
{
    return statusColorFor(anonymous(), service().anonColor());
}

void AccountTileState::openAccountPage()
{
    QPointer<platform::AppNavigator> navigator(&platform::AppNavigator::instance());
    emit closeMenuRequested();
    platform::Clock::instance().singleShot(menuCloseMs, navigator, [navigator] {
        if (navigator)
            navigator->push(QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml")));
    });
}

void AccountTileState::signOut()
{
    QCoro::connect(signOutDetached(), &service(), [] {});
}

} // namespace corvane::chrome
