/*
 * Keeps a list of cards in memory in step with one entry of the secure store. add, update and
 * removeById first wait for load, then alter the list and have persist write it whole; they emit
 * changed after a successful write. Screens read masked copies or picker entries, while whole
 * cards leave through the two fullCard overloads. Any co_await may outlive the service, so the
 * coroutines hold a QPointer to it and test that before touching members again.
 */
#include "accounts/paymentmethodsservice.h"

#include "accounts/logging.h"
#include "i18n/catalogregistry.h"
#include "settings/neighbours.h"
#include "platform/clock.h"
#include "platform/securestore.h"
#include "platform/zone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <QCoroSignal>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

// An entry that is not an object, or a card without an id, is skipped, but a member of the wrong
// type fails the whole list. Without an id, no lookup could address the card.
platform::Result<QList<PaymentCard>> parseCards(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return platform::Error{platform::Error::Code::Corrupt, error.errorString()};
    if (!document.isArray())
        return platform::Error{platform::Error::Code::Corrupt, u"the stored cards are not a list"_s};
    QList<PaymentCard> cards;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            continue;
        const auto card = PaymentCard::fromJson(value.toObject());
        if (!card.ok())
            return card.error();
        if (!card->id.isEmpty())
            cards.append(card.value());
    }
    return cards;
}

} // namespace

PaymentMethodsService::PaymentMethodsService(platform::SecureStore &secrets, QObject *parent)
    : QObject(parent)
    , m_secrets(secrets)
{
}

PaymentMethodsService::~PaymentMethodsService() = default;

QCoro::Task<> PaymentMethodsService::load()
{
    if (m_loaded)
        co_return;
    QPointer<PaymentMethodsService> self(this);
    if (m_loading) {
        // One read at a time: a second caller waits for the first.
        co_await qCoro(this, &PaymentMethodsService::loadFinished);
        co_return;
    }
    m_loading = true;
    quint64 generation = 0;
    platform::Result<std::optional<QString>> text;
    // If m_generation is 0 when the read starts and reload makes it 1 meanwhile, the values differ
    // and the entry is read again. The test of self has to come before the loop condition, which
    // reads a member.
    do {
        // A reload while the entry was being read: what came back may be the deleted cards.
        generation = m_generation;
        text = co_await m_secrets.read(kCardsKey.toString());
        if (!self)
            co_return;
    } while (generation != m_generation);
    // Emptied before the result is looked at, so a failed read or parse leaves no cards. A missing
    // or empty entry simply means there are none and is not logged.
    m_cards.clear();
    if (!text.ok()) {
        qCWarning(lcPersonalData).noquote() << "[PaymentMethodsService] load failed:" << text.error().message;
    } else if (text.value() && !text.value()->isEmpty()) {
        const auto cards = parseCards(*text.value());
        if (cards.ok())
            m_cards = cards.value();
        else
            qCWarning(lcPersonalData).noquote() << "[PaymentMethodsService] load failed:" << cards.error().message;
    }
    // Both flags are set before the signals, because a waiting caller or a listener may run
    // straight from the emit and look at the list or at isLoaded.
    m_loaded = true;
    m_loading = false;
    emit loadFinished();
    emit changed();
}

// Returns a copy with the whole number, which is why it is private: byId masks the result, and the
// fullCard overloads require the check or its token.
std::optional<PaymentCard> PaymentMethodsService::find(const QString &id) const
{
    for (const PaymentCard &card : m_cards) {
        if (card.id == id)
            return card;
    }
    return std::nullopt;
}

QList<PaymentCard> PaymentMethodsService::cards() const
{
    QList<PaymentCard> out;
    out.reserve(m_cards.size());
    for (const PaymentCard &card : m_cards)
        out.append(card.masked());
    return out;
}

std::optional<PaymentCard> PaymentMethodsService::byId(const QString &id) const
{
    const std::optional<PaymentCard> card = find(id);
    return card ? std::optional<PaymentCard>(card->masked()) : std::nullopt;
}

QCoro::Task<std::optional<PaymentCard>> PaymentMethodsService::fullCard(QString id)
{
    if (m_gate) {
        QPointer<PaymentMethodsService> self(this);
        const bool passed = co_await m_gate->authenticate(i18n::catalogText(u"payment_methods"_s, u"pm_title"_s));
        if (!passed || !self)
            co_return std::nullopt;
    }
    // Looked up after the check, not before, so a card edited or removed while the user was being
    // asked is answered as it stands now.
    std::optional<PaymentCard> card = find(id);
    co_return card;
}

// The second parameter carries no data. It is a permission checked at compile time, since its
// default constructor is open to PaymentAutofill alone.
std::optional<PaymentCard> PaymentMethodsService::fullCard(const QString &id, const CheckedCardRead &) const { return find(id); }

// Writes the unmasked cards. The JSON text is complete before the coroutine suspends, so a change
// made to the list during the write is not part of it.
QCoro::Task<platform::Status> PaymentMethodsService::persist()
{
    QJsonArray list;
    for (const PaymentCard &card : m_cards)
        list.append(card.toJson());
    const platform::Status written =
        co_await m_secrets.write(kCardsKey.toString(), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    if (!written.ok())
        qCWarning(lcPersonalData).noquote() << "[PaymentMethodsService] persist failed:" << written.error().message;
    co_return written;
}

QCoro::Task<platform::Result<QString>> PaymentMethodsService::add(PaymentCard card)
{
    QPointer<PaymentMethodsService> self(this);
    co_await load();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    // A card that brings its own id is appended exactly as given. Otherwise the id joins the time
    // in milliseconds and the list size before the append, so the third card gets an id ending in
    // "_2" and two cards added in the same millisecond still differ.
    if (card.id.isEmpty()) {
        card = card.normalised();
        card.id = u"pc_"_s + QString::number(platform::Clock::instance().now().toMSecsSinceEpoch()) + u'_'
                  + QString::number(m_cards.size());
    }
    m_cards.append(card);
    const platform::Status written = co_await persist();
    if (!written.ok())
        co_return written.error();
    if (self)
        emit changed();
    // The id is read from the coroutine's own copy of the card, so it can be answered even when
    // the service has gone during the write.
    co_return card.id;
}

QCoro::Task<platform::Status> PaymentMethodsService::update(PaymentCard card)
{
    QPointer<PaymentMethodsService> self(this);
    co_await load();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    const auto it = std::find_if(m_cards.begin(), m_cards.end(), [&card](const PaymentCard &c) { return c.id == card.id; });
    // An unknown id counts as success and nothing is written. A known card is replaced in place
    // and keeps its position; the iterator is used before the next co_await, since another task
    // could alter the list during one.
    if (it == m_cards.end())
        co_return platform::Status();
    *it = card.normalised();
    const platform::Status written = co_await persist();
    if (written.ok() && self)
        emit changed();
    co_return written;
}

QCoro::Task<platform::Status> PaymentMethodsService::removeById(QString id)
{
    QPointer<PaymentMethodsService> self(this);
    co_await load();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    // Removes every card with this id. When there is none, the unchanged list is still written and
    // changed still emitted.
    m_cards.removeIf([&id](const PaymentCard &card) { return card.id == id; });
    const platform::Status written = co_await persist();
    if (written.ok() && self)
        emit changed();
    co_return written;
}

// Needs no load first, as nothing of the old list is kept, and deletes the entry instead of
// writing an empty list. changed is emitted even if the deletion failed, because the list in
// memory is already empty.
QCoro::Task<> PaymentMethodsService::clear()
{
    QPointer<PaymentMethodsService> self(this);
    m_cards.clear();
    const platform::Status removed = co_await m_secrets.remove(kCardsKey.toString());
    if (!removed.ok())
        qCWarning(lcPersonalData).noquote() << "[PaymentMethodsService] clear failed:" << removed.error().message;
    if (self)
        emit changed();
}

void PaymentMethodsService::reload()
{
    // Tells a read under way that its result is out of date. Resetting m_loaded lets load pass its
    // early return, and the first changed makes screens drop the old cards before the new read
    // ends, when load emits it again.
    ++m_generation;
    m_cards.clear();
    m_loaded = false;
    emit changed();
    // A read under way starts again by itself; otherwise the entry is read now.
    if (!m_loading)
        platform::Zone::spawn(load());
}

QList<QVariantMap> PaymentMethodsService::safePickerEntries() const
{
    QList<QVariantMap> entries;
    // Works on the unmasked cards, so each value must be a derived text; card.number itself must
    // not be added here.
    for (const PaymentCard &card : m_cards) {
        entries.append({{u"id"_s, card.id},
                        {u"label"_s, card.displayName()},
                        {u"subtitle"_s, card.displaySubtitle()},
                        {u"brand"_s, card.brand()},
                        {u"last4"_s, card.last4()}});
    }
    return entries;
}

} // namespace corvane::accounts
