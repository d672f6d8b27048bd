#include "accounts/views.h"

#include "uikit/qmltables.h"

namespace corvane::accounts {

void attachDialogs(QQmlEngine &engine, GateDialogs dialogs) { uikit::attachTable(engine, dialogs); }

void attachScreens(QQmlEngine &engine, AccountScreens screens) { uikit::attachTable(engine, screens); }

AccountScreens screensOf(const QObject &state) { return uikit::tableOf<AccountScreens>(state); }

} // namespace corvane::accounts
