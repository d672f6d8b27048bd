#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::filtering {

// One header operation of a "modifyHeaders" rule.
struct DnrHeaderOperation {
    QString header;
    QString operation = QStringLiteral("set");
    QString value;
    bool hasValue = false;
};

// A declarative request rule: the form both the ad filter's network rules and the rules an installed
// extension brings share. The filter parser makes them directly; an extension's rules are read from
// their JSON by fromJson, leniently, the way the rule compiler reads a map.
struct DnrRule {
    int id = 0;
    int priority = 1;
    // "block", "allow", "allowAllRequests", "redirect", "modifyHeaders", or any other text the
    // compiler skips.
    QString actionType = QStringLiteral("block");
    // False when the rule's condition is not a map: the compiler skips such a rule.
    bool hasCondition = true;
    // False when its id or priority is a number no int holds (1e300, NaN): the compiler skips it
    // rather than rank it by a wrapped value.
    bool numbersFit = true;
    QString regexFilter;
    QString urlFilter;
    bool hasUrlFilter = false;
    QStringList resourceTypes;
    QStringList excludedResourceTypes;
    QStringList initiatorDomains;
    QStringList excludedInitiatorDomains;
    QStringList requestMethods; // upper case
    QString domainType;
    bool hasResourceTypes = false; // the condition named "resourceTypes" (possibly empty)
    QList<DnrHeaderOperation> requestHeaders;

    // Reads a rule map: a priority that is no number counts as 1 (one past an int's range marks the
    // rule unfit), an action that is not a map or has
    // no type blocks, list elements are taken as text.
    static DnrRule fromJson(const QJsonObject &rule);
    // The rule map with its keys in the stored order: id, priority, action, condition (and in the
    // condition regexFilter or urlFilter, resourceTypes, excludedResourceTypes, initiatorDomains,
    // excludedInitiatorDomains).
    QByteArray toJson() const;
};

} // namespace corvane::filtering
