#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvane::accounts {

class PaymentMethodsService;

// The sheet that adds or edits one payment card: the fields the card starts with, and the save
// that checks, in this order, the cardholder name, the number (Luhn, 12 to 19 digits), the month
// and the expiry (this month on, at most 25 years ahead) before storing. One save runs at a time.
class CardEditorSheetState : public QObject {
    Q_OBJECT
    // The card edited; empty for a new card. Set before the sheet shows.
    Q_PROPERTY(QString cardId READ cardId WRITE setCardId NOTIFY cardIdChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    explicit CardEditorSheetState(PaymentMethodsService &service, QObject *parent = nullptr);

    QString cardId() const { return m_cardId; }
    void setCardId(const QString &id);
    bool saving() const { return m_saving; }
    QString errorText() const { return m_error; }

    // Reads the edited card, its whole number after the sensitive-action check, and announces its
    // {nickname, holderName, number, expMonth, expYear, billingZip} with fieldsRead (empty texts for
    // a new card); a refused check or a card that is gone announces nothing.
    Q_INVOKABLE void readFields();
    QCoro::Task<std::optional<QVariantMap>> readFieldsTask();
    Q_INVOKABLE void save(const QString &nickname, const QString &holder, const QString &number, const QString &month,
                          const QString &year, const QString &zip);
    QCoro::Task<bool> saveTask(QString nickname, QString holder, QString number, QString month, QString year, QString zip);

    static bool luhnValid(const QString &text);

signals:
    void cardIdChanged();
    void stateChanged();
    // The card was stored: the sheet closes.
    void saved();
    void fieldsRead(const QVariantMap &fields);

protected:
    // For the view an engine makes, which takes the cards from its engine's table.
    CardEditorSheetState() = default;
    void take(PaymentMethodsService &service);

private:
    void refuse(const char *key);

    QPointer<PaymentMethodsService> m_service;
    QString m_cardId;
    bool m_saving = false;
    QString m_error;
};

// The CardEditorSheetState an engine makes: its cards are its engine's (AccountScreens, taken in classBegin).
class CardEditorSheetView : public CardEditorSheetState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(CardEditorSheetState)
public:
    CardEditorSheetView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::accounts
