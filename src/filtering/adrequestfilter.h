#pragma once

#include "filtering/dnrmatcher.h"
#include "filtering/userscript.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane::filtering {

class AdFilterService;

// The page rules at the network: the profiles' request interceptor asks it about every request a
// page makes, so what the page's own HTML asks for before the page rules run is blocked too. It
// consults the same compiled rules the page script gets (the emulated entries' rules, plus the ad
// filter's network rules while blocking is on) and the same allowlist.
class AdRequestFilter : public QObject {
    Q_OBJECT
public:
    using EntriesSource = std::function<QList<UserScript>()>;

    explicit AdRequestFilter(AdFilterService *service = nullptr, QObject *parent = nullptr);
    static AdRequestFilter &instance();

    // The installed entries whose request rules are emulated (none until a source is set; the
    // program's install sets the store's enabled extensions that the engine does not run itself).
    void setEntriesSource(EntriesSource source) { m_entries = std::move(source); }
    QList<UserScript> emulatedEntries() const { return m_entries ? m_entries() : QList<UserScript>(); }

    // The page rules as they stand (compiled once per filter change).
    std::shared_ptr<const CompiledDnr> currentRules() const;
    // True when the request is to be refused; reports it with requestBlocked.
    bool shouldBlock(const QUrl &url, const QString &type, const QString &method, const QUrl &pageUrl);

signals:
    void requestBlocked(const QUrl &url, const QUrl &pageUrl, bool byHost);

private:
    AdFilterService &service() const;

    AdFilterService *m_service;
    EntriesSource m_entries;
    mutable std::shared_ptr<const CompiledDnr> m_compiled;
    mutable std::unique_ptr<DnrMatcher> m_matcher;
};

} // namespace corvane::filtering
