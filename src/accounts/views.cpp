/*
 * Keys each table of service references by its struct type, so a lookup from a state finds only
 * what the matching attach call gave that engine beforehand.
 */
#include "accounts/views.h"

#include "uikit/qmltables.h"

namespace corvane::accounts {

void attachDialogs(QQmlEngine &engine, GateDialogs dialogs) { uikit::attachTable(engine, dialogs); }

void attachScreens(QQmlEngine &engine, AccountScreens screens) { uikit::attachTable(engine, screens); }

AccountScreens screensOf(const QObject &state) { return uikit::tableOf<AccountScreens>(state); }

void attachAccount(QQmlEngine &engine, SignedInAccount account) { uikit::attachTable(engine, account); }

// The table's member is a reference, so the caller gets the service itself, not a part of the
// table.
BrowserAccountService &accountOf(const QObject &state) { return uikit::tableOf<SignedInAccount>(state).account; }

// Reads the same table as accountOf: one attachAccount call serves both.
BrowserSyncService &syncOf(const QObject &state) { return uikit::tableOf<SignedInAccount>(state).sync; }

void attachSiteStore(QQmlEngine &engine, SiteStoreViews views) { uikit::attachTable(engine, views); }

SiteStoreService &siteStoreOf(const QObject &state) { return uikit::tableOf<SiteStoreViews>(state).store; }

} // namespace corvane::accounts
