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
class PaymentMethodsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // {id, label, subtitle} per card.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    // Made by an engine: the cards are its screens' (AccountScreens).
    explicit PaymentMethodsPageState(QObject *parent = nullptr);
    PaymentMethodsPageState(PaymentMethodsService &service, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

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

private:
    void take(PaymentMethodsService &service);

    QPointer<PaymentMethodsService> m_service;
};

} // namespace corvane::accounts
