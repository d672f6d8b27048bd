/*
 * Turns a rule's JSON map into a DnrRule and back. Reading does not fail: a field of the wrong
 * kind mostly leaves its default or an empty list, and a missing condition or an oversized number
 * is flagged in the rule, so hasCondition and numbersFit have to be checked before the result is
 * used. Writing fixes the key order and leaves out empty lists.
 */
#include "filtering/dnrrule.h"

#include "platform/checkednumbers.h"
#include "settings/orderedjson.h"

#include <QJsonArray>


namespace corvane::filtering {

namespace {

// Anything but an array gives an empty list, the same as a missing key. Items that are not strings
// become text instead of being dropped, so the list keeps the array's length.
QStringList textList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array)
        out.append(settings::jsonValueAsText(item));
    return out;
}

QJsonArray jsonList(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

DnrRule DnrRule::fromJson(const QJsonObject &rule)
{
    DnrRule out;
    // A value that is no number keeps the field's default: a priority given as the text "5" stays
    // 1. A number that does not fit keeps the default too, but clears the flag that id and
    // priority share.
    const auto readInt = [&out](const QJsonValue &value, int &into) {
        if (!value.isDouble())
            return;
        const std::optional<int> number = platform::checked::toInt(value.toDouble());
        if (number)
            into = *number;
        else
            out.numbersFit = false;
    };
    readInt(rule.value(QLatin1StringView("id")), out.id);
    readInt(rule.value(QLatin1StringView("priority")), out.priority);

    const QJsonValue action = rule.value(QLatin1StringView("action"));
    out.actionType = QStringLiteral("block");
    if (action.isObject()) {
        const QJsonObject a = action.toObject();
        const QJsonValue type = a.value(QLatin1StringView("type"));
        // A null type counts as missing and leaves "block" in place.
        if (!type.isUndefined() && !type.isNull())
            out.actionType = settings::jsonValueAsText(type);
        const QJsonValue headers = a.value(QLatin1StringView("requestHeaders"));
        if (headers.isArray()) {
            for (const QJsonValue &h : headers.toArray()) {
                // Items that are not maps are skipped, but an empty map still adds an operation,
                // with no header name and the default "set".
                if (!h.isObject())
                    continue;
                const QJsonObject op = h.toObject();
                DnrHeaderOperation operation;
                const QJsonValue name = op.value(QLatin1StringView("header"));
                if (name.isString())
                    operation.header = name.toString();
                const QJsonValue kind = op.value(QLatin1StringView("operation"));
                if (kind.isString())
                    operation.operation = kind.toString();
                const QJsonValue value = op.value(QLatin1StringView("value"));
                // Only a missing key leaves hasValue false. A null or empty value counts as given,
                // which the text alone could not show.
                if (!value.isUndefined()) {
                    operation.value = settings::jsonValueAsText(value);
                    operation.hasValue = true;
                }
                out.requestHeaders.append(operation);
            }
        }
    }

    const QJsonValue condition = rule.value(QLatin1StringView("condition"));
    if (!condition.isObject()) {
        // The action is already read by now, but the filters and lists keep their empty defaults.
        // Without the flag the rule would look like one with no restrictions.
        out.hasCondition = false;
        return out;
    }
    const QJsonObject c = condition.toObject();
    const QJsonValue regex = c.value(QLatin1StringView("regexFilter"));
    if (!regex.isUndefined() && !regex.isNull())
        out.regexFilter = settings::jsonValueAsText(regex);
    const QJsonValue url = c.value(QLatin1StringView("urlFilter"));
    if (!url.isUndefined() && !url.isNull()) {
        out.urlFilter = settings::jsonValueAsText(url);
        // Set for an empty text as well, so toJson writes an empty urlFilter back.
        out.hasUrlFilter = true;
    }
    // Goes by the key alone: null or an empty array gives true together with an empty list.
    out.hasResourceTypes = c.contains(QLatin1StringView("resourceTypes"));
    out.resourceTypes = textList(c.value(QLatin1StringView("resourceTypes")));
    out.excludedResourceTypes = textList(c.value(QLatin1StringView("excludedResourceTypes")));
    out.initiatorDomains = textList(c.value(QLatin1StringView("initiatorDomains")));
    out.excludedInitiatorDomains = textList(c.value(QLatin1StringView("excludedInitiatorDomains")));
    // DnrMatcher looks for the request's upper-case method by exact comparison, so "post" has to
    // become "POST".
    for (const QString &method : textList(c.value(QLatin1StringView("requestMethods"))))
        out.requestMethods.append(method.toUpper());
    const QJsonValue domainType = c.value(QLatin1StringView("domainType"));
    if (domainType.isString())
        out.domainType = domainType.toString();
    return out;
}

QByteArray DnrRule::toJson() const
{
    // Keys come out in the order they are inserted, where a QJsonObject would sort them, so moving
    // an insert changes the stored form.
    settings::OrderedJsonObject action;
    action.insert(QStringLiteral("type"), actionType);
    settings::OrderedJsonObject condition;
    // A rule holding both filters is written with regexFilter alone; its urlFilter does not come
    // back through fromJson.
    if (!regexFilter.isEmpty())
        condition.insert(QStringLiteral("regexFilter"), regexFilter);
    else if (hasUrlFilter)
        condition.insert(QStringLiteral("urlFilter"), urlFilter);
    if (!resourceTypes.isEmpty())
        condition.insert(QStringLiteral("resourceTypes"), jsonList(resourceTypes));
    if (!excludedResourceTypes.isEmpty())
        condition.insert(QStringLiteral("excludedResourceTypes"), jsonList(excludedResourceTypes));
    if (!initiatorDomains.isEmpty())
        condition.insert(QStringLiteral("initiatorDomains"), jsonList(initiatorDomains));
    if (!excludedInitiatorDomains.isEmpty())
        condition.insert(QStringLiteral("excludedInitiatorDomains"), jsonList(excludedInitiatorDomains));
    if (!requestMethods.isEmpty())
        condition.insert(QStringLiteral("requestMethods"), jsonList(requestMethods));
    settings::OrderedJsonObject rule;
    rule.insert(QStringLiteral("id"), id);
    rule.insert(QStringLiteral("priority"), priority);
    // Action and condition are encoded on their own and put in as finished JSON, which keeps the
    // key order inside them.
    rule.insertEncoded(QStringLiteral("action"), action.toJson());
    rule.insertEncoded(QStringLiteral("condition"), condition.toJson());
    return rule.toJson();
}

} // namespace corvane::filtering
