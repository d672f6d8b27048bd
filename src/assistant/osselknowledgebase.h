#pragma once

#include "assistant/osselcontext.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace corvane::assistant {

// One explanation: its trigger phrases (lower case, tried in order) and its catalog key.
struct KbEntry {
    QStringList phrases;
    QString key;
};

// Answers questions about the product's own features with a fixed explanation from the settings
// catalog, without any network access. The assistant asks it before parsing a request that is no
// action command, and the dispatcher first when explaining a feature.
class OsselKnowledgeBase {
public:
    static const QList<KbEntry> &entries();
    // The explanation in the context's language; nothing without a context or a matching phrase.
    static std::optional<QString> lookup(const QString &question, const OptionalContext &context);
    // The key of the entry that answers (the first in table order), for tests.
    static std::optional<QString> lookupKey(const QString &question);

    static QString normalise(const QString &text);
    static bool fuzzyContains(const QString &question, const QString &phrase);
};

} // namespace corvane::assistant
