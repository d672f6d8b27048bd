/*
 * Converts the site capabilities and the audit categories to the strings they are stored under,
 * and back. Each pair keeps its mapping in one switch; the reverse lookup runs over the enum's
 * kAll array and asks the forward function. A new enumerator therefore needs both a case here and
 * an entry in that array, or its stored string can't be read back.
 */
#include "settings/settingsenums.h"

namespace corvane::settings {

// Changing a string here orphans values already stored under the old one.
QString siteCapabilityKey(SiteCapability capability)
{
    switch (capability) {
    case SiteCapability::Location:
        return QStringLiteral("loc");
    case SiteCapability::Camera:
        return QStringLiteral("cam");
    case SiteCapability::Microphone:
        return QStringLiteral("mic");
    case SiteCapability::Notifications:
        return QStringLiteral("not");
    case SiteCapability::Popups:
        return QStringLiteral("pop");
    case SiteCapability::Javascript:
        return QStringLiteral("js");
    case SiteCapability::Cookies:
        return QStringLiteral("ck");
    case SiteCapability::Autoplay:
        return QStringLiteral("au");
    }
    // Reached only by a value that is no enumerator, such as a cast integer.
    return {};
}

// Exact and case-sensitive: "loc" gives Location, "LOC" gives nullopt.
std::optional<SiteCapability> siteCapabilityFromKey(const QString &key)
{
    for (const SiteCapability capability : kAllSiteCapabilities) {
        if (siteCapabilityKey(capability) == key)
            return capability;
    }
    return std::nullopt;
}

QString safetyAuditCategoryName(SafetyAuditCategory category)
{
    switch (category) {
    case SafetyAuditCategory::Ads:
        return QStringLiteral("ads");
    case SafetyAuditCategory::Trackers:
        return QStringLiteral("trackers");
    case SafetyAuditCategory::Popups:
        return QStringLiteral("popups");
    case SafetyAuditCategory::HttpsUpgrades:
        return QStringLiteral("httpsUpgrades");
    case SafetyAuditCategory::MixedContent:
        return QStringLiteral("mixedContent");
    case SafetyAuditCategory::FingerprintAttempts:
        return QStringLiteral("fingerprintAttempts");
    }
    return {};
}

std::optional<SafetyAuditCategory> safetyAuditCategoryFromName(const QString &name)
{
    for (const SafetyAuditCategory category : kAllSafetyAuditCategories) {
        if (safetyAuditCategoryName(category) == name)
            return category;
    }
    return std::nullopt;
}

} // namespace corvane::settings
