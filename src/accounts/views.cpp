#include "accounts/views.h"

#include "uikit/qmltables.h"

namespace corvane::accounts {

void attachDialogs(QQmlEngine &engine, GateDialogs dialogs) { uikit::attachTable(engine, dialogs); }

} // namespace corvane::accounts
