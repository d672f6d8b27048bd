#include "accounts/cardeditorsheetstate.h"

#include "accounts/paymentmethodsservice.h"
#include "accounts/views.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/zone.h"

#include <QDate>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

CardEditorSheetState::CardEditorSheetState(PaymentMethodsService &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
{
}

void CardEditorSheetState::take(PaymentMethodsService &service) { m_service = &service; }

void CardEditorSheetView::classBegin() { take(screensOf(*this).paymentMethods); }

void CardEditorSheetState::setCardId(const QString &id)
{
    if (m_cardId == id)
        return;
    m_cardId = id;
    emit cardIdChanged();
}

QCoro::Task<std::optional<QVariantMap>> CardEditorSheetState::readFieldsTask()
{
    PaymentCard c;
    if (!m_cardId.isEmpty()) {
        QPointer<CardEditorSheetState> self(this);
        QPointer<PaymentMethodsService> service = m_service;
        if (!service)
            co_return std::nullopt;
        auto reading = service->fullCard(m_cardId);
        const std::optional<PaymentCard> card = co_await reading;
        if (!self || !card)
            co_return std::nullopt;
        c = *card;
    }
    co_return QVariantMap{{u"nickname"_s, c.nickname}, {u"holderName"_s, c.holderName}, {u"number"_s, c.number}, {u"expMonth"_s, c.expMonth}, {u"expYear"_s, c.expYear}, {u"billingZip"_s, c.billingZip}};
}

void CardEditorSheetState::readFields()
{
    platform::Zone::spawn([](QPointer<CardEditorSheetState> self) -> QCoro::Task<> {
        auto reading = self->readFieldsTask();
        const std::optional<QVariantMap> fields = co_await reading;
        if (self && fields)
            emit self->fieldsRead(*fields);
    }(this));
}

bool CardEditorSheetState::luhnValid(const QString &text)
{
    const QString digits = PaymentCard::sanitiseNumber(text);
    if (digits.size() < 12 || digits.size() > 19)
        return false;
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int digit = digits.at(i).unicode() - u'0';
        if (doubled) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

void CardEditorSheetState::refuse(const char *key)
{
    m_error = i18n::catalogText(u"payment_methods"_s, QString::fromLatin1(key));
    m_saving = false;
    emit stateChanged();
}

void CardEditorSheetState::save(const QString &nickname, const QString &holder, const QString &number, const QString &month,
                                const QString &year, const QString &zip)
{
    if (m_saving)
        return;
    platform::Zone::spawn([](CardEditorSheetState *self, QString nickname, QString holder, QString number, QString month,
                             QString year, QString zip) -> QCoro::Task<> {
        co_await self->saveTask(nickname, holder, number, month, year, zip);
    }(this, nickname, holder, number, month, year, zip));
}

QCoro::Task<bool> CardEditorSheetState::saveTask(QString nickname, QString holder, QString number, QString month,
                                                 QString year, QString zip)
{
    if (m_saving || !m_service)
        co_return false;
    m_saving = true;
    m_error.clear();
    emit stateChanged();
    month = month.trimmed();
    year = year.trimmed();
    if (year.size() == 2)
        year.prepend(u"20"_s);
    if (holder.trimmed().isEmpty()) {
        refuse("pm_err_holder");
        co_return false;
    }
    if (!luhnValid(number)) {
        refuse("pm_err_number");
        co_return false;
    }
    bool ok = false;
    const int monthNumber = month.toInt(&ok);
    if (!ok || monthNumber < 1 || monthNumber > 12) {
        refuse("pm_err_month");
        co_return false;
    }
    int yearNumber = year.toInt(&ok);
    if (!ok)
        yearNumber = 0;
    const QDate today = platform::Clock::instance().now().toLocalTime().date();
    if (yearNumber < today.year() || (yearNumber == today.year() && monthNumber < today.month())
        || yearNumber > today.year() + 25) {
        refuse("pm_err_expired");
        co_return false;
    }
    PaymentCard card{m_cardId, nickname, holder, number, month.size() < 2 ? u"0"_s + month : month, year, zip};
    QPointer<CardEditorSheetState> self(this);
    PaymentMethodsService *service = m_service;
    QString failure;
    if (m_cardId.isEmpty()) {
        const auto added = co_await service->add(card);
        if (!added.ok())
            failure = added.error().message;
    } else {
        const platform::Status updated = co_await service->update(card);
        if (!updated.ok())
            failure = updated.error().message;
    }
    if (!self)
        co_return failure.isEmpty();
    if (!failure.isEmpty()) {
        m_error = failure;
        m_saving = false;
        emit stateChanged();
        co_return false;
    }
    m_saving = false;
    emit stateChanged();
    emit saved();
    co_return true;
}

} // namespace corvane::accounts
