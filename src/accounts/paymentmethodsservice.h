#pragma once

#include "accounts/paymentcard.h"
#include "platform/result.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {
class SecureStore;
}
namespace corvane::settings {
class SensitiveCheck;
}

namespace corvane::accounts {

class PaymentAutofill;

// The right to read a whole card without asking the gate: only the payment autofill holds it, and
// it asks the gate itself before it fills a card into a page.
class CheckedCardRead {
    friend class PaymentAutofill;
    CheckedCardRead() = default;
};

// The user's saved payment cards: one secure-store entry holding the JSON list of the cards, read
// once per run (and again after all data was deleted) and rewritten whole after every change. The cards screen edits them; the page
// autofill offers them in a picker (without their numbers) and fills the chosen one. Card numbers
// are never logged.
class PaymentMethodsService : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kCardsKey{"corvane_payment_cards_v1"};

    explicit PaymentMethodsService(platform::SecureStore &secrets, QObject *parent = nullptr);
    ~PaymentMethodsService() override;

    // Reads the stored cards the first time; later calls complete at once. An unreadable entry
    // leaves the list empty (logged).
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }
    // The cards as screens and pickers may show them (PaymentCard::masked: never the whole number).
    QList<PaymentCard> cards() const;
    std::optional<PaymentCard> byId(const QString &id) const;
    // The whole card (its number) after the sensitive-action check passed; none when it was refused
    // or there is no such card. Without a check set (tests of the store alone) nothing is asked.
    QCoro::Task<std::optional<PaymentCard>> fullCard(QString id);
    // The whole card for the payment autofill, which has asked the check itself.
    std::optional<PaymentCard> fullCard(const QString &id, const CheckedCardRead &) const;
    void setGate(settings::SensitiveCheck *gate) { m_gate = gate; }

    // A card without id is stored in its normalised form under a new id; answers the id. A failed
    // write keeps the change in memory and is answered as the error.
    QCoro::Task<platform::Result<QString>> add(PaymentCard card);
    QCoro::Task<platform::Status> update(PaymentCard card);
    QCoro::Task<platform::Status> removeById(QString id);
    QCoro::Task<> clear();
    // The stored entry was deleted behind the service's back (all data deleted): the cards in
    // memory go, and the entry is read again before anything else is offered or saved.
    void reload();

    // {id, label, subtitle, brand, last4} per card: nothing a page may not see.
    QList<QVariantMap> safePickerEntries() const;

signals:
    // The list changed: loaded, added, updated, removed, cleared.
    void changed();
    // The first load finished (those waiting for it go on).
    void loadFinished();

private:
    QCoro::Task<platform::Status> persist();

    std::optional<PaymentCard> find(const QString &id) const;

    platform::SecureStore &m_secrets;
    settings::SensitiveCheck *m_gate = nullptr;
    QList<PaymentCard> m_cards;
    bool m_loaded = false;
    bool m_loading = false;
    // Moves on with every reload, so a read begun before it is read again.
    quint64 m_generation = 0;
};

} // namespace corvane::accounts
