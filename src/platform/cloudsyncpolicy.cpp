/*
 * Decides which account may sync and keeps the bookkeeping that stops one account's records from
 * reaching another. The policy reads the account anew on every question, and a sync step joins
 * that answer to a check that no wipe has happened since it began. The static record rules judge
 * single JSON records, while the two stores keep their state as JSON text under one preference key
 * each, loading it on every call and writing back what changed. When the syncing account changes,
 * takeOver comes first in both stores: it sets the former account's data aside and brings back the
 * new one's. Removals are kept as time stamps, so that local and remote changes can be merged by
 * the later time.
 */
#include "platform/cloudsyncpolicy.h"

#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/prefsstore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvane::platform {

CloudSyncPolicy::CloudSyncPolicy(AccountSource source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

// An empty optional means nobody syncs, whether for lack of a source, an account or a uid, or
// because the account is anonymous. A returned uid is therefore never empty, which the callers
// rely on.
std::optional<QString> CloudSyncPolicy::syncUid() const
{
    const std::optional<SyncAccount> account = m_source ? m_source() : std::nullopt;
    // An anonymous account keeps its data on the device: its screens promise so.
    if (!account || account->anonymous || account->uid.isEmpty())
        return std::nullopt;
    return account->uid;
}

// The answer is true only for the moment of the call, since the account can change between two
// questions. An empty uid never passes, so data without an owner is not matched by accident.
bool CloudSyncPolicy::mayLeaveDevice(const QString &uid) const
{
    const std::optional<QString> current = syncUid();
    return current && !uid.isEmpty() && *current == uid;
}

CloudSyncPolicy::AccountSource CloudSyncPolicy::currentUserOf(const CloudAuth &auth)
{
    // The lambda holds auth by reference, so auth must outlive the policy that was given this
    // source. It asks for the user at each call, so a sign-in or sign-out shows at the next
    // question.
    return [&auth]() -> std::optional<SyncAccount> {
        const std::optional<CloudUser> user = auth.currentUser();
        if (!user)
            return std::nullopt;
        return SyncAccount{user->uid, user->isAnonymous};
    };
}

// The wipe generation is taken here, so build the step before reading the data it will send or
// apply. Built later, it would miss a wipe that came in between.
SyncStep::SyncStep(const CloudSyncPolicy *policy, QString uid)
    : m_policy(policy)
    , m_uid(std::move(uid))
    , m_generation(DataWipe::instance().generation())
{
}

// Ask again after each wait and before acting on the result. One wipe or a change of account ends
// the step, and signing in again does not undo a wipe.
bool SyncStep::stillHolds() const
{
    return m_policy && !DataWipe::instance().wipedSince(m_generation) && m_policy->mayLeaveDevice(m_uid);
}

QString AccountRecords::current(const CloudSyncPolicy *policy)
{
    return policy ? policy->syncUid().value_or(QString()) : QString();
}

// A record without a name, or with null or empty text in the field, belongs to whoever asks. With
// an empty uid only such unnamed records pass.
bool AccountRecords::belongsTo(const QJsonObject &record, const QString &uid)
{
    const QJsonValue named = record.value(field);
    if (named.isUndefined() || named.isNull())
        return true;
    // A value that is not an account's uid names nobody this device could sync with.
    return named.isString() && (named.toString().isEmpty() || named.toString() == uid);
}

// toString() gives empty text for a number or an object too, so such a value would be overwritten
// here. Pass in only records that belongsTo has accepted, as HeldRecords::takeOver does.
QJsonObject AccountRecords::claimed(QJsonObject record, const QString &uid)
{
    if (record.value(field).toString().isEmpty() && !uid.isEmpty())
        record.insert(field, uid);
    return record;
}

// Nothing is returned when the document itself names another account. Otherwise a copy comes back
// whose top-level lists lack foreign entries: for u1, a list of records naming u1, u2 and nobody
// keeps the first and the third. Entries that are not objects stay, and a list may end up empty
// but is not dropped.
std::optional<QJsonObject> AccountRecords::ownedBy(const QJsonObject &data, const QString &uid)
{
    if (!belongsTo(data, uid))
        return std::nullopt;
    // The records of a document are the document itself and the entries of its lists; maps inside
    // them are their own content (a script's resources, say, may have any names).
    QJsonObject out = data;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it.value().isArray())
            continue;
        QJsonArray kept;
        for (const QJsonValue &item : it.value().toArray()) {
            if (!item.isObject() || belongsTo(item.toObject(), uid))
                kept.append(item);
        }
        it.value() = kept;
    }
    return out;
}

// The second segment is the account: "a/u1/b/c" gives "u1", and a path without a slash gives empty
// text.
QString AccountRecords::accountOfPath(const QString &path) { return path.section(QLatin1Char('/'), 1, 1); }

HeldRecords::HeldRecords(PrefsStore &prefs, QString key)
    : m_prefs(prefs)
    , m_key(std::move(key))
{
}

// The stored text maps account to list name to records. Records held for uid leave the store and
// come back in back, local ones that uid may have go to own, and the rest are put under the
// account they name. Once this returns, the records in back exist only in the result, so the
// caller must save them when changed is set.
HeldRecords::Taken HeldRecords::takeOver(const QString &list, const QJsonArray &local, const QString &uid)
{
    QJsonObject held = QJsonDocument::fromJson(m_prefs.getString(m_key).value_or(QString()).toUtf8()).object();
    Taken taken;
    QJsonObject mine = held.value(uid).toObject();
    for (const QJsonValue &item : mine.take(list).toArray()) {
        // Only what names uid comes back: the key is this device's, but its records are checked alike.
        if (item.isObject() && item.toObject().value(AccountRecords::field).toString() == uid)
            taken.back.append(item);
        // Set even for an entry that did not come back, because the list has been taken out of
        // mine and the store must be rewritten.
        taken.changed = true;
    }
    if (mine.isEmpty())
        held.remove(uid);
    else
        held.insert(uid, mine);
    for (const QJsonValue &item : local) {
        if (!item.isObject()) {
            taken.own.append(item);
            continue;
        }
        const QJsonObject record = item.toObject();
        if (AccountRecords::belongsTo(record, uid)) {
            const QJsonObject claimed = AccountRecords::claimed(record, uid);
            // Claiming alters a record only when it had no name, so a list that was already
            // claimed causes no write.
            taken.changed = taken.changed || claimed != record;
            taken.own.append(claimed);
            continue;
        }
        // Named by another account (a value that is no uid is held under its text, never sent).
        const QJsonValue named = record.value(AccountRecords::field);
        // A value that is not text is wrapped in an array because a JSON document cannot have a
        // bare value at its root: the number 7 is held under "[7]".
        const QString account =
            named.isString() ? named.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{named}).toJson(QJsonDocument::Compact));
        QJsonObject theirs = held.value(account).toObject();
        QJsonArray items = theirs.value(list).toArray();
        items.append(record);
        theirs.insert(list, items);
        held.insert(account, theirs);
        taken.changed = true;
    }
    if (taken.changed)
        m_prefs.setString(m_key, QString::fromUtf8(QJsonDocument(held).toJson(QJsonDocument::Compact)));
    return taken;
}

namespace {

// One record's last removal or addition after a removal.
struct Stamp {
    // Compared as an instant. The later one decides whether the record counts as removed.
    QDateTime at;
    bool removed = true;
};

using Stamps = QHash<QString, Stamp>;

// ids are the records synced with uid, the present owner, and removals are that owner's stamps.
// made maps each record to the account it was made under and outlives a change of owner.
// heldRemovals keeps the stamps of other accounts, as JSON by uid, until takeOver brings them
// back.
struct Synced {
    QString uid;
    QSet<QString> ids;
    QHash<QString, QString> made;
    Stamps removals;
    QJsonObject heldRemovals;
    // The copy's stamps dated ahead, as the pulls counted them (DeletionRecords::AheadTimes).
    QJsonObject ahead;
};

const QString kRemovalsKey = QStringLiteral("removals");
const QString kHeldRemovalsKey = QStringLiteral("heldRemovals");
const QString kAheadKey = QStringLiteral("ahead");

// Used for this device's text and for remote data alike, so a malformed entry is skipped and the
// rest still count. An entry needs a key, a valid time and a real boolean.
Stamps readStamps(const QJsonValue &value)
{
    Stamps stamps;
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QDateTime at = DeletionRecords::parseTime(entry.value(QStringLiteral("at")).toString());
        const QJsonValue removed = entry.value(QStringLiteral("removed"));
        if (it.key().isEmpty() || !at.isValid() || !removed.isBool())
            continue;
        stamps.insert(it.key(), Stamp{at, removed.toBool()});
    }
    return stamps;
}

QJsonObject stampsJson(const Stamps &stamps)
{
    QJsonObject map;
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it)
        map.insert(it.key(), QJsonObject{{QStringLiteral("at"), DeletionRecords::timeText(it->at)},
                                         {QStringLiteral("removed"), it->removed}});
    return map;
}

// The later stamp of a record wins; at one instant, the removal.
void unite(Stamps &into, const Stamps &other)
{
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        const auto mine = into.constFind(it.key());
        // The result does not depend on which side is merged first, so devices holding the same
        // stamps agree. A removal at 10:00 beats an addition at 10:00 but loses to one at 10:01.
        if (mine == into.cend() || it->at > mine->at || (it->at == mine->at && it->removed && !mine->removed))
            into.insert(it.key(), *it);
    }
}

// The stamps that left the window of platform::DeletionRecords go.
void trim(Stamps &stamps, const QDateTime &now)
{
    QHash<QString, QDateTime> times;
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it)
        times.insert(it.key(), it->at);
    for (const QString &key : DeletionRecords::expired(times, now))
        stamps.remove(key);
}

// Missing or unreadable text yields an empty state with no owner, which the callers treat as a
// first start.
Synced readSynced(const PrefsStore &prefs, const QString &key)
{
    const QJsonObject object = QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).object();
    Synced synced;
    synced.uid = object.value(QStringLiteral("uid")).toString();
    for (const QJsonValue &id : object.value(QStringLiteral("ids")).toArray())
        synced.ids.insert(id.toString());
    const QJsonObject made = object.value(QStringLiteral("made")).toObject();
    for (auto it = made.begin(); it != made.end(); ++it) {
        if (it.value().isString() && !it.value().toString().isEmpty())
            synced.made.insert(it.key(), it.value().toString());
    }
    synced.removals = readStamps(object.value(kRemovalsKey));
    synced.heldRemovals = object.value(kHeldRemovalsKey).toObject();
    synced.ahead = object.value(kAheadKey).toObject();
    return synced;
}

void writeSynced(PrefsStore &prefs, const QString &key, const Synced &synced)
{
    QStringList ids(synced.ids.cbegin(), synced.ids.cend());
    // A QSet has no fixed order. Sorting makes the same ids give the same text.
    ids.sort();
    QJsonObject made;
    for (auto it = synced.made.cbegin(); it != synced.made.cend(); ++it)
        made.insert(it.key(), it.value());
    QJsonObject object{{QStringLiteral("uid"), synced.uid}, {QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    if (!made.isEmpty())
        object.insert(QStringLiteral("made"), made);
    if (!synced.removals.isEmpty())
        object.insert(kRemovalsKey, stampsJson(synced.removals));
    if (!synced.heldRemovals.isEmpty())
        object.insert(kHeldRemovalsKey, synced.heldRemovals);
    if (!synced.ahead.isEmpty())
        object.insert(kAheadKey, synced.ahead);
    prefs.setString(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace

SyncedRecords::SyncedRecords(PrefsStore &prefs, QString key, Removals removals)
    : m_prefs(prefs)
    , m_key(std::move(key))
    , m_removals(removals)
{
}

// Returns the ids synced with the former owner, or nothing when there was none or uid already owns
// the state. If u1 had synced a and b, takeOver for u2 returns both, leaves ids empty and notes u1
// as the maker of each that had no maker yet.
QSet<QString> SyncedRecords::takeOver(const QString &uid)
{
    Synced synced = readSynced(m_prefs, m_key);
    if (synced.uid == uid)
        return {};
    if (!synced.uid.isEmpty()) {
        for (const QString &id : std::as_const(synced.ids)) {
            if (!synced.made.contains(id))
                synced.made.insert(id, synced.uid);
        }
    }
    // The removals of the account before go aside with it; uid's own come back.
    if (!synced.uid.isEmpty() && !synced.removals.isEmpty())
        synced.heldRemovals.insert(synced.uid, stampsJson(synced.removals));
    // take() also removes uid's entry from the held ones, so an account's stamps live in one place
    // at a time.
    const Stamps back = readStamps(synced.heldRemovals.take(uid));
    writeSynced(m_prefs, m_key, Synced{uid, {}, synced.made, back, synced.heldRemovals, {}});
    return synced.uid.isEmpty() ? QSet<QString>() : synced.ids;
}

void SyncedRecords::markSynced(const QString &uid, const QStringList &records)
{
    Synced synced = readSynced(m_prefs, m_key);
    // For a new uid the ids, removals and ahead times start empty. It is takeOver, called before
    // this, that sets the former owner's removals aside.
    if (synced.uid != uid)
        synced = Synced{uid, {}, synced.made, {}, synced.heldRemovals, {}};
    for (const QString &record : records) {
        synced.ids.insert(record);
        if (!synced.made.contains(record))
            synced.made.insert(record, uid);
    }
    writeSynced(m_prefs, m_key, synced);
}

// records must be the full list the store holds, as makers of unlisted records are forgotten. With
// ids a and b, records b and c, account u1 and whole set, a gets a removal stamp and leaves ids,
// and c is noted as made under u1. Without whole, a leaves ids unstamped, so its absence is not
// told to other devices as a removal.
void SyncedRecords::claim(const QStringList &records, const QString &account, bool whole)
{
    Synced synced = readSynced(m_prefs, m_key);
    // A record the store no longer holds is forgotten: made again later, it is made anew.
    const QSet<QString> held(records.cbegin(), records.cend());
    qsizetype changed =
        synced.made.removeIf([&held](QHash<QString, QString>::iterator it) { return !held.contains(it.key()); });
    for (const QString &record : records) {
        if (synced.made.contains(record))
            continue;
        // Synced with an account before records were told apart: that account's, whoever syncs now.
        const QString made = !synced.uid.isEmpty() && synced.ids.contains(record) ? synced.uid : account;
        // With no account the record stays without a maker, so a later claim under an account can
        // still name it.
        if (!made.isEmpty()) {
            synced.made.insert(record, made);
            ++changed;
        }
    }
    // A record synced with the owner that the store no longer holds was removed now (once: a
    // removal already stamped keeps its time); one held again after its removal was added now.
    const QDateTime now = Clock::instance().now().toUTC();
    for (auto it = synced.ids.begin(); m_removals == Removals::Stamped && it != synced.ids.end();) {
        if (held.contains(*it)) {
            ++it;
            continue;
        }
        const auto stamp = synced.removals.constFind(*it);
        if (whole && (stamp == synced.removals.cend() || !stamp->removed))
            synced.removals.insert(*it, Stamp{now, true});
        // Leaving ids is what makes the stamping happen once: the next claim no longer sees the
        // record as missing.
        it = synced.ids.erase(it);
        ++changed;
    }
    for (const QString &record : records) {
        const auto stamp = synced.removals.constFind(record);
        if (stamp != synced.removals.cend() && stamp->removed) {
            synced.removals.insert(record, Stamp{now, false});
            ++changed;
        }
    }
    const qsizetype before = synced.removals.size();
    trim(synced.removals, now);
    changed += before - synced.removals.size();
    if (changed)
        writeSynced(m_prefs, m_key, synced);
}

QJsonObject SyncedRecords::removals() const { return stampsJson(readSynced(m_prefs, m_key).removals); }

// Does nothing unless uid already owns the state, so takeOver must have run. The returned set
// holds every removal still kept, not just the new ones, so a caller may meet the same id again on
// a later pull.
QSet<QString> SyncedRecords::uniteRemovals(const QString &uid, const QJsonValue &remote)
{
    Synced synced = readSynced(m_prefs, m_key);
    if (m_removals != Removals::Stamped || uid.isEmpty() || synced.uid != uid)
        return {};
    const QDateTime now = Clock::instance().now().toUTC();
    Stamps theirs = readStamps(remote);
    DeletionRecords::AheadTimes ahead(synced.ahead);
    // Times are adjusted before unite compares them, because the later one wins there: a raw stamp
    // from a clock that runs ahead would outrank real changes made after it.
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        it->at = ahead.counted(it.key(), DeletionRecords::timeText(it->at), it->at.toUTC(), now);
    unite(synced.removals, theirs);
    trim(synced.removals, now);
    // Only the stamps still kept are remembered as counted.
    synced.ahead = ahead.toJson();
    for (auto it = synced.ahead.begin(); it != synced.ahead.end();)
        it = synced.removals.contains(it.key()) ? std::next(it) : synced.ahead.erase(it);
    QSet<QString> removed;
    for (auto it = synced.removals.cbegin(); it != synced.removals.cend(); ++it) {
        if (it->removed) {
            removed.insert(it.key());
            // Once out of ids, the record's deletion on this device is not taken by claim for a
            // new removal, even after this stamp has been trimmed.
            synced.ids.remove(it.key());
        }
    }
    writeSynced(m_prefs, m_key, synced);
    return removed;
}

// Gives the removals as they would stand with remote merged in, but saves nothing. When uid is not
// the owner, only the remote stamps count.
QSet<QString> SyncedRecords::removedWith(const QString &uid, const QJsonValue &remote) const
{
    if (m_removals != Removals::Stamped || uid.isEmpty())
        return {};
    const Synced synced = readSynced(m_prefs, m_key);
    const QDateTime now = Clock::instance().now().toUTC();
    Stamps stamps = synced.uid == uid ? synced.removals : Stamps();
    Stamps theirs = readStamps(remote);
    for (Stamp &stamp : theirs)
        stamp.at = std::min(stamp.at.toUTC(), now);
    unite(stamps, theirs);
    trim(stamps, now);
    QSet<QString> removed;
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it) {
        if (it->removed)
            removed.insert(it.key());
    }
    return removed;
}

// Only fills gaps: a maker already noted stays, whatever made says about the record.
void SyncedRecords::adopt(const QHash<QString, QString> &made)
{
    Synced synced = readSynced(m_prefs, m_key);
    qsizetype changed = 0;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty() || synced.made.contains(it.key()))
            continue;
        synced.made.insert(it.key(), it.value());
        ++changed;
    }
    if (changed)
        writeSynced(m_prefs, m_key, synced);
}

// Works for an account that is not syncing now: its stamp joins the held ones and returns with the
// next takeOver for that account. Since the stamp is united and not just inserted, an older
// removal does not undo a later addition.
void SyncedRecords::recordRemoval(const QString &account, const QString &record, const QDateTime &at)
{
    if (m_removals != Removals::Stamped || account.isEmpty() || record.isEmpty() || !at.isValid())
        return;
    Synced synced = readSynced(m_prefs, m_key);
    const QDateTime now = Clock::instance().now().toUTC();
    const Stamps removal{{record, Stamp{DeletionRecords::notAhead(at.toUTC(), now), true}}};
    if (synced.uid == account) {
        unite(synced.removals, removal);
        trim(synced.removals, now);
        synced.ids.remove(record);
    } else {
        Stamps theirs = readStamps(synced.heldRemovals.value(account));
        unite(theirs, removal);
        trim(theirs, now);
        synced.heldRemovals.insert(account, stampsJson(theirs));
    }
    writeSynced(m_prefs, m_key, synced);
}

QString SyncedRecords::madeUnder(const QString &record) const { return readSynced(m_prefs, m_key).made.value(record); }

QHash<QString, QString> SyncedRecords::madeUnderAll() const { return readSynced(m_prefs, m_key).made; }

// Empty when no account has taken the records over.
QString SyncedRecords::owner() const { return readSynced(m_prefs, m_key).uid; }

} // namespace corvane::platform
