#pragma once

#include "filtering/dnrmatcher.h"
#include "filtering/requestrules.h"
#include "filtering/userscript.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane::filtering {

class AdFilterService;

// The page rules at the network: the profiles' request interceptor asks it about every request a
// page makes (its HTML's, its fetch, XMLHttpRequest and WebSocket alike). It consults the emulated
// entries' rules, plus the ad filter's network rules while blocking is on, which no page script
// holds, and the allowlist. The filtering's install makes the program's one over its ad filter.
class AdRequestFilter : public QObject {
    Q_OBJECT
public:
    using EntriesSource = std::function<QList<UserScript>()>;

    explicit AdRequestFilter(AdFilterService &service, QObject *parent = nullptr);

    // The installed entries whose request rules are emulated (none until a source is set; the
    // program's install sets the store's enabled extensions that the engine does not run itself).
    // For the private profile only those the user allowed in private tabs.
    // The service makes the whole rules from the same source on its workers. revision: a count
    // that moves with every change of the entries, so that a request knows its rules current
    // without reading the entries (noteEntriesChanged moves it too).
    void setEntriesSource(EntriesSource source, std::function<quint64()> revision = {});
    // The entries' request rules changed (an install, update, removal or switch): made anew on a
    // worker; until they are handed over, a request builds what it matches with itself.
    void noteEntriesChanged();
    // Whether the rules a request of the profile is matched with now were made on a worker, for
    // the rules as they stand (no request builds them).
    bool rulesReady(bool forPrivate = false) const;
    QList<UserScript> emulatedEntries(bool forPrivate = false) const;
    // The entries of a private tab's page rules: those that run in private tabs.
    static QList<UserScript> privateTabEntries(QList<UserScript> entries);

    // The page rules as they stand (compiled once per filter change), of ordinary or private pages.
    std::shared_ptr<const CompiledDnr> currentRules(bool forPrivate = false) const;
    // True when the request is to be refused; reports it with requestBlocked. fromPrivateProfile:
    // the request comes from the private profile.
    bool shouldBlock(const QUrl &url, const QString &type, const QString &method, const QUrl &pageUrl,
                     bool fromPrivateProfile = false);

signals:
    void requestBlocked(const QUrl &url, const QUrl &pageUrl, bool byHost);

private:
    AdFilterService &service() const { return m_service; }

    AdFilterService &m_service;
    EntriesSource m_entries;
    // The matcher of each profile's rules (ordinary, private), rebuilt when its rules change.
    struct Matching {
        std::shared_ptr<const CompiledDnr> compiled;
        std::shared_ptr<const DnrMatcher> matcher;
    };
    Matching m_matching[2];
    // The service's rules for the profile when they are the rules as they stand, else null.
    std::shared_ptr<const RequestRules> readyRules(bool forPrivate) const;
};

} // namespace corvane::filtering
