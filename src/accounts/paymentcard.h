#pragma once

#include "platform/result.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace corvane::accounts {

// One saved payment card as the card store keeps it, with the texts derived from it: the brand
// from the number's first digits, the last four digits, the name and subtitle the screens show
// (never the whole number) and the field values a checkout form is filled with.
struct PaymentCard {
    QString id{};
    QString nickname{};
    QString holderName{};
    QString number{};
    QString expMonth{};
    QString expYear{};
    QString billingZip{};

    bool operator==(const PaymentCard &) const = default;

    // Every character but 0 to 9 removed.
    static QString sanitiseNumber(const QString &text);
    QString last4() const;
    QString brand() const;
    QString displayName() const;
    QString displaySubtitle() const;
    // cc-number, cc-name, cc-exp-month, cc-exp-year, cc-exp-year-2, cc-exp, postal-code.
    QMap<QString, QString> toAutofillPayload() const;
    // The stored form of the card: the fields trimmed, the number digits only, the month two digits.
    PaymentCard normalised() const;
    // The card as the screens and pickers may hold it: of the number only the first four digits (its
    // brand) and the last four are left, with dots between; everything else as it is.
    PaymentCard masked() const;

    QJsonObject toJson() const;
    // A missing or null member reads as empty text; a member of another type fails the read.
    static platform::Result<PaymentCard> fromJson(const QJsonObject &object);
};

} // namespace corvane::accounts
