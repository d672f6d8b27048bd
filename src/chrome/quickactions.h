#pragma once

#include <QList>
#include <QString>

namespace corvane::chrome {

// One slot of the browser's bars: the top bar, the bottom navigation pill and the menu's
// quick-action strip store nothing but these ids. The records are shared and never change.
struct QuickAction {
    QString id;
    QString icon;     // stock icon name of the rounded icon family
    QString labelKey; // "qa_" + id
    QString label;    // English, when no catalog knows labelKey
    bool outlinedIcon = false;
};

// The 41 actions in catalogue order (the order the quick-action sheet lists them in).
const QList<QuickAction> &kAllQuickActions();
// The record with exactly this id (case-sensitive), or null.
const QuickAction *quickActionById(const QString &id);
// The label in the app's language; the extensions entry carries the beta tag.
QString quickActionLabel(const QuickAction &action);

} // namespace corvane::chrome
