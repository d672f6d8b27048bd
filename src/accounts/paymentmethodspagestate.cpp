/*
 * Turns the service's masked cards into rows for a page and starts the page's edits as separate
 * tasks. Either the constructor or classBegin calls take, which sets the service and passes its
 * changed signal on; the outcome of an edit reaches the page through that signal, not through a
 * return value. Without a service the list is empty and the edits do nothing.
 */
#include "accounts/paymentmethodspagestate.h"

#include "accounts/paymentmethodsservice.h"
#include "accounts/views.h"
#include "i18n/catalogregistry.h"
#include "platform/zone.h"

namespace corvane::accounts {

using namespace Qt::StringLiterals;

PaymentMethodsPageState::PaymentMethodsPageState(PaymentMethodsService &service, QObject *parent)
    : QObject(parent)
{
    take(service);
}

// QML calls this before it sets the object's properties, so the service is there when bindings
// first read the cards.
void PaymentMethodsPageView::classBegin() { take(screensOf(*this).paymentMethods); }

void PaymentMethodsPageState::take(PaymentMethodsService &service)
{
    m_service = &service;
    connect(m_service, &PaymentMethodsService::changed, this, &PaymentMethodsPageState::changed);
}

QVariantList PaymentMethodsPageState::cards() const
{
    QVariantList out;
    if (!m_service)
        return out;
    for (const PaymentCard &card : m_service->cards())
        out.append(QVariantMap{{u"id"_s, card.id}, {u"label"_s, card.displayName()}, {u"subtitle"_s, card.displaySubtitle()}});
    return out;
}

bool PaymentMethodsPageState::loaded() const { return m_service && m_service->isLoaded(); }

void PaymentMethodsPageState::load()
{
    if (m_service)
        platform::Zone::spawn(m_service->load());
}

QString PaymentMethodsPageState::removeText(const QString &id) const
{
    const std::optional<PaymentCard> card = m_service ? m_service->byId(id) : std::nullopt;
    return i18n::catalogText(u"payment_methods"_s, u"pm_confirm_remove_body"_s,
                             {{u"label"_s, card ? card->displayName() : QString()}});
}

void PaymentMethodsPageState::remove(const QString &id)
{
    if (!m_service)
        return;
    // Service and id are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would vanish with this temporary lambda at the first suspension.
    platform::Zone::spawn([](PaymentMethodsService *service, QString id) -> QCoro::Task<> {
        const platform::Status removed = co_await service->removeById(id);
        Q_UNUSED(removed) // the store has logged it; the list shows what is kept
    }(m_service, id));
}

void PaymentMethodsPageState::removeAll()
{
    if (m_service)
        platform::Zone::spawn(m_service->clear());
}

} // namespace corvane::accounts
