#pragma once

class QObject;
class QQmlEngine;

namespace corvane::accounts {

class BrowserAccountService;
class BrowserSyncService;
class PaymentAutofill;
class DataTransferService;
class PaymentMethodsService;
class RatingDialogManager;
class SensitiveActionGate;
class SiteStoreService;

// What the dialog host (SensitiveGateDialogs.qml) of an engine answers: the sensitive-action gate's
// PIN and set-up dialogs, the card picker of the checkout pages and the rating prompt. The
// composition root attaches the services it made to each engine that draws the host; the engine's
// singletons of these three types are these objects (each member has no default, so a table that
// leaves one out does not compile).
struct GateDialogs {
    SensitiveActionGate &gate;
    PaymentAutofill &cards;
    RatingDialogManager &rating;
};

void attachDialogs(QQmlEngine &engine, GateDialogs dialogs);

// What the accounts' screens an engine makes read: the services the composition root made, attached
// to each engine that makes the screens. A state the engine makes takes them when the engine starts
// it (screensOf, from classBegin); one made in C++ is handed its service.
struct AccountScreens {
    PaymentMethodsService &paymentMethods;
    DataTransferService &dataTransfer;
};

void attachScreens(QQmlEngine &engine, AccountScreens screens);
// The table of the engine that made the state.
AccountScreens screensOf(const QObject &state);

// The signed-in account, for every view an engine makes that shows or changes it (the account
// screens, the browser menu's account tile): the service the composition root made, attached to
// each engine that makes those views; the engine's BrowserAccountService singleton is this object.
struct SignedInAccount {
    BrowserAccountService &account;
    // The browsing data's cloud sync the account runs, which the extensions page pulls through.
    BrowserSyncService &sync;
};

void attachAccount(QQmlEngine &engine, SignedInAccount account);
// The account of the engine that made the state.
BrowserAccountService &accountOf(const QObject &state);
// The sync of the engine that made the state.
BrowserSyncService &syncOf(const QObject &state);

// The user's site store, for the site store section an engine makes (the start screen's apps
// sheet): the store the composition root made, attached to each engine that makes the section.
struct SiteStoreViews {
    SiteStoreService &store;
};

void attachSiteStore(QQmlEngine &engine, SiteStoreViews views);
// The store of the engine that made the state.
SiteStoreService &siteStoreOf(const QObject &state);

} // namespace corvane::accounts
