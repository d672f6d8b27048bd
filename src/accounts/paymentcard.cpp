/*
 * Derives from a card's raw text members the texts that screens, pickers and checkout forms use,
 * and converts the card to and from JSON. The number is put through sanitiseNumber wherever a text
 * is derived from it, so spaces, dashes or the dots of a masked copy do no harm. last4 and brand
 * in turn feed displayName and displaySubtitle. None of the methods changes the card it is called
 * on; masked and normalised return altered copies.
 */
#include "accounts/paymentcard.h"

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

// "3" becomes "03"; a text of two or more characters is returned as it is, blanks included, so
// callers trim first where blanks may occur.
QString padMonth(const QString &month) { return month.size() < 2 ? QString(2 - month.size(), u'0') + month : month; }

// The first count digits as a number, when there are that many.
int lead(const QString &digits, int count) { return digits.size() >= count ? digits.left(count).toInt() : -1; }

} // namespace

QString PaymentCard::sanitiseNumber(const QString &text)
{
    // The comparison with 0 to 9 also drops digits of other scripts, which a general digit test
    // would let through: "4111 11-11" gives "41111111".
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString PaymentCard::last4() const
{
    const QString digits = sanitiseNumber(number);
    // Fewer than four digits give empty text, which the display methods take as "no number to
    // show".
    return digits.size() >= 4 ? digits.right(4) : QString();
}

QString PaymentCard::brand() const
{
    const QString d = sanitiseNumber(number);
    if (d.startsWith(u'4'))
        return u"Visa"_s;
    // With fewer than two digits this is -1, which lies outside every range below, so a lone "5"
    // ends as "Card".
    const int two = lead(d, 2);
    if ((two >= 51 && two <= 55) || (two >= 22 && two <= 27))
        return u"Mastercard"_s;
    if (two == 34 || two == 37)
        return u"American Express"_s;
    // Must come before the Maestro test: 6011 and 65 also fall into its range of 56 to 69.
    if (d.startsWith(u"6011"_s) || two == 65)
        return u"Discover"_s;
    const int three = lead(d, 3);
    if (three >= 352 && three <= 358)
        return u"JCB"_s;
    if ((three >= 300 && three <= 305) || two == 36 || two == 38)
        return u"Diners Club"_s;
    if ((two == 50 || (two >= 56 && two <= 69)) && d.size() < 20)
        return u"Maestro"_s;
    return u"Card"_s;
}

PaymentCard PaymentCard::masked() const
{
    PaymentCard out = *this;
    const QString digits = sanitiseNumber(number);
    // The tail is taken first and the head from what remains, so the two never overlap and the
    // count of dots cannot go negative. 16 digits give 4 digits, 8 dots and 4 digits; 6 digits
    // give a head of 2, a tail of 4 and no dots. Four leading digits are as many as brand
    // compares.
    const qsizetype tail = std::min<qsizetype>(4, digits.size());
    const qsizetype head = std::min<qsizetype>(4, digits.size() - tail);
    out.number = digits.left(head) + QString(digits.size() - head - tail, u'•') + digits.right(tail);
    return out;
}

QString PaymentCard::displayName() const
{
    const QString nick = nickname.trimmed();
    if (!nick.isEmpty())
        return nick;
    const QString four = last4();
    return four.isEmpty() ? brand() : brand() + u" •••• "_s + four;
}

QString PaymentCard::displaySubtitle() const
{
    QString expiry;
    // Month "3" and year "2027" give "03/27"; when either is empty the expiry is left out
    // altogether.
    if (!expMonth.isEmpty() && !expYear.isEmpty())
        expiry = padMonth(expMonth) + u'/' + (expYear.size() == 4 ? expYear.right(2) : expYear);
    const QString four = last4();
    if (four.isEmpty())
        return expiry;
    if (expiry.isEmpty())
        return u"•••• "_s + four;
    return u"•••• "_s + four + u" · "_s + expiry;
}

QMap<QString, QString> PaymentCard::toAutofillPayload() const
{
    const QString month = padMonth(expMonth);
    // "27" becomes "2027" here and year2 goes back to "27". A year of any other length than two or
    // four passes into both unchanged.
    const QString year = expYear.size() == 2 ? u"20"_s + expYear : expYear;
    const QString year2 = year.size() == 4 ? year.right(2) : year;
    return {{u"cc-number"_s, sanitiseNumber(number)},
            {u"cc-name"_s, holderName},
            {u"cc-exp-month"_s, month},
            {u"cc-exp-year"_s, year},
            {u"cc-exp-year-2"_s, year2},
            {u"cc-exp"_s, month + u'/' + year2},
            {u"postal-code"_s, billingZip}};
}

PaymentCard PaymentCard::normalised() const
{
    // The values are matched to the members by position, so this list must follow their order in
    // the struct. The month is trimmed before padding, since " 3" would already count as two
    // characters.
    return {id,
            nickname.trimmed(),
            holderName.trimmed(),
            sanitiseNumber(number),
            padMonth(expMonth.trimmed()),
            expYear.trimmed(),
            billingZip.trimmed()};
}

QJsonObject PaymentCard::toJson() const
{
    return {{u"id"_s, id},
            {u"nickname"_s, nickname},
            {u"holderName"_s, holderName},
            {u"number"_s, number},
            {u"expMonth"_s, expMonth},
            {u"expYear"_s, expYear},
            {u"billingZip"_s, billingZip}};
}

platform::Result<PaymentCard> PaymentCard::fromJson(const QJsonObject &object)
{
    PaymentCard card;
    // Each row pairs a JSON name with the member it fills. The names must equal those toJson
    // writes, so a new member needs an entry in both.
    const std::pair<const char16_t *, QString *> members[] = {
        {u"id", &card.id},
        {u"nickname", &card.nickname},
        {u"holderName", &card.holderName},
        {u"number", &card.number},
        {u"expMonth", &card.expMonth},
        {u"expYear", &card.expYear},
        {u"billingZip", &card.billingZip},
    };
    for (const auto &[name, field] : members) {
        const QJsonValue value = object.value(QString::fromUtf16(name));
        if (value.isString())
            *field = value.toString();
        else if (!value.isNull() && !value.isUndefined())
            return platform::Error{platform::Error::Code::Corrupt, u"the card member "_s + QString::fromUtf16(name) + u" is not text"_s};
    }
    return card;
}

} // namespace corvane::accounts
