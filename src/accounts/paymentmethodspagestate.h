#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvane::accounts {

class PaymentMethodsService;

// The saved payment cards screen (opened only behind the sensitive-action gate): the cards in the
// store's order by name and subtitle (never the number), removing one or all after the page's
// confirmation. It follows the store, so cards changed elsewhere show at once.
class PaymentMethodsPageState : public QObject {
    Q_OBJECT
    // {id, label, subtitle} per card.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    explicit PaymentMethodsPageState(PaymentMethodsService &service, QObject *parent = nullptr);

    QVariantList cards() const;
    bool loaded() const;

    // Starts reading the stored cards (the page calls it once shown).
    Q_INVOKABLE void load();
    // "\"{label}\" will be removed…" for the card.
    Q_INVOKABLE QString removeText(const QString &id) const;
    // After the page's confirmation.
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void removeAll();

signals:
    void changed();

protected:
    // For the view an engine makes, which takes the cards from its engine's table.
    PaymentMethodsPageState() = default;
    void take(PaymentMethodsService &service);

private:
    QPointer<PaymentMethodsService> m_service;
};

// The PaymentMethodsPageState an engine makes: its cards are its engine's (AccountScreens, taken in classBegin).
class PaymentMethodsPageView : public PaymentMethodsPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(PaymentMethodsPageState)
public:
    PaymentMethodsPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::accounts
