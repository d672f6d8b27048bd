#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace corvane::settings {
Q_NAMESPACE

// What a site may be allowed or refused, in the order the site detail screen lists them.
enum class SiteCapability { Location,
                            Camera,
                            Microphone,
                            Notifications,
                            Popups,
                            Javascript,
                            Cookies,
                            Autoplay };
Q_ENUM_NS(SiteCapability)

// "Ask" is the absence of an override and is never stored.
enum class SitePermissionState { Ask,
                                 Grant,
                                 Block };
Q_ENUM_NS(SitePermissionState)

// The kinds of block the audit counts, in display order.
enum class SafetyAuditCategory { Ads,
                                 Trackers,
                                 Popups,
                                 HttpsUpgrades,
                                 MixedContent,
                                 FingerprintAttempts };
Q_ENUM_NS(SafetyAuditCategory)

inline constexpr SiteCapability kAllSiteCapabilities[] = {
    SiteCapability::Location,
    SiteCapability::Camera,
    SiteCapability::Microphone,
    SiteCapability::Notifications,
    SiteCapability::Popups,
    SiteCapability::Javascript,
    SiteCapability::Cookies,
    SiteCapability::Autoplay,
};

inline constexpr SafetyAuditCategory kAllSafetyAuditCategories[] = {
    SafetyAuditCategory::Ads,
    SafetyAuditCategory::Trackers,
    SafetyAuditCategory::Popups,
    SafetyAuditCategory::HttpsUpgrades,
    SafetyAuditCategory::MixedContent,
    SafetyAuditCategory::FingerprintAttempts,
};

// The short key a capability is stored under ("loc", "cam", ...).
QString siteCapabilityKey(SiteCapability capability);
std::optional<SiteCapability> siteCapabilityFromKey(const QString &key);

// The stored name of a category ("ads", "httpsUpgrades", ...).
QString safetyAuditCategoryName(SafetyAuditCategory category);
std::optional<SafetyAuditCategory> safetyAuditCategoryFromName(const QString &name);

} // namespace corvane::settings
