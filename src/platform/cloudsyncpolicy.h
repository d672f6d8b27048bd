#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::platform {

class CloudAuth;
class PrefsStore;

// The account as cloud sync needs to know it: its uid and whether it is an anonymous one.
struct SyncAccount {
    QString uid;
    bool anonymous = true;
};

// The one place that decides whether the user's data may leave this device. Every sync path (the
// browsing data, saved links, playlists, the audio library, the play history, the site store, media
// sync) asks it before it sends or fetches anything: only a provider account's data syncs, and only
// into that account's own documents. An anonymous account, nobody signed in, or a uid that is not the
// current account's: nothing leaves, and no request is made.
//
// The composition root makes it once, with the cloud clients, over who is signed in to their
// CloudAuth; the document store carries it to the sync paths that read and write through it.
class CloudSyncPolicy : public QObject {
    Q_OBJECT
public:
    using AccountSource = std::function<std::optional<SyncAccount>()>;

    // Who is signed in, asked at every question (null: nobody, so nothing leaves).
    explicit CloudSyncPolicy(AccountSource source, QObject *parent = nullptr);

    // The current user of auth as the account that syncs (auth must outlive the source).
    static AccountSource currentUserOf(const CloudAuth &auth);

    // The uid whose cloud documents may be read and written now; none: everything stays here.
    std::optional<QString> syncUid() const;
    // True only when uid is the current provider account's (a sync begun for an account the user
    // has since left sends nothing more).
    bool mayLeaveDevice(const QString &uid) const;

private:
    AccountSource m_source;
};

// What a sync step (a pull, a push, a merge) begun for uid may still write after each wait: nothing
// once the data was deleted since it began (platform::DataWipe), uid no longer syncs under policy,
// or the policy is gone (none: nothing is written). Every store's sync asks it after every wait, before it writes anything of
// what the cloud answered.
class SyncStep {
public:
    SyncStep(const CloudSyncPolicy *policy, QString uid);
    bool stillHolds() const;

private:
    QPointer<const CloudSyncPolicy> m_policy;
    QString m_uid;
    quint64 m_generation;
};

// A synced record belongs to the account it was made under, and names it in its "account" field (no
// such field: made while no provider account was signed in; the next account that syncs it takes it).
// The one rule, which the document store applies to every read and write of an account's documents
// and the stores apply to what they keep: a record that names another account never goes into, nor
// comes out of, this account's documents.
class AccountRecords {
public:
    static inline const QString field = QStringLiteral("account");

    // The account a record made now belongs to: the provider account that syncs under policy, or
    // none (empty; also with no policy).
    static QString current(const CloudSyncPolicy *policy);
    // Whether the record may go to or come from uid's documents: it names uid, or no account.
    static bool belongsTo(const QJsonObject &record, const QString &uid);
    // The record as uid's: it names uid from now on when it named no account.
    static QJsonObject claimed(QJsonObject record, const QString &uid);
    // data as it may go to or come from uid's documents: the entries of its lists that name another
    // account left out; std::nullopt when data itself (a document that is one record) names another
    // account. Maps inside are left as they are: their names are content, not records.
    static std::optional<QJsonObject> ownedBy(const QJsonObject &data, const QString &uid);
    // The account whose documents a path addresses: its second segment ("userLinks/<uid>",
    // "users/<uid>/extensions/<id>"); empty for a path of one segment.
    static QString accountOfPath(const QString &path);
};

// The records of a store's local lists that belong to accounts other than the one syncing now, set
// aside on this device under a preferences key ({account: {list: [records]}}): they are neither shown
// nor sent while another account syncs, and come back when their own account syncs here again. Every
// store whose records name their account (AccountRecords) keeps them apart through this one place.
class HeldRecords {
public:
    HeldRecords(PrefsStore &prefs, QString key);

    struct Taken {
        QJsonArray own;  // the local list as uid's: every record in it names uid
        QJsonArray back; // uid's records set aside before, to merge into own
        bool changed = false;
    };
    // Before list goes to or comes from uid's documents: records naming another account go aside,
    // those naming none (made signed out) become uid's, and uid's own come back.
    Taken takeOver(const QString &list, const QJsonArray &local, const QString &uid);

private:
    PrefsStore &m_prefs;
    QString m_key;
};

// Which account one store on this device last synced with, and the records it synced there (kept
// under a preferences key as {"uid": ..., "ids": [...], "made": {record: account}, "removals": {record: stamp},
// "heldRemovals": {account: {record: stamp}}}). After another account signs in, the
// records synced with the one before stay with it, in its own cloud copy: they leave the store
// before anything of it reaches the new account's documents. Records made since (while signed
// out, say) go on with the store. Every sync path that keeps its data apart per account asks this.
class SyncedRecords {
public:
    // Whether the store's removals are stamped (below): a store whose records leave only by the
    // user's hand; not one that trims its records itself (a trim must not outrank a later addition
    // of the record on another device).
    enum class Removals { Untracked,
                          Stamped };
    SyncedRecords(PrefsStore &prefs, QString key, Removals removals = Removals::Untracked);

    // Before the store's records go to or come from uid's documents: the records synced with another
    // account, which the store must drop now (empty: it never synced, or last synced with uid). The
    // store is uid's from here on, with none of its records synced there yet.
    QSet<QString> takeOver(const QString &uid);
    // These records are now in uid's cloud copy too.
    void markSynced(const QString &uid, const QStringList &records);

    // For a store whose records cannot name their account themselves: the account each record was
    // made under (empty: made signed out, or not seen yet). claim is told every record the store
    // holds now: those that have no account get account (none when it is empty), and those gone
    // from the store are forgotten; takeOver gives those synced with the account before to it.
    // whole: false when the store could not read all it keeps (a damaged stored value): the records
    // it lost that way are no removals; they are forgotten here as never synced.
    void claim(const QStringList &records, const QString &account, bool whole = true);
    QString madeUnder(const QString &record) const;
    // Records kept before this ledger (an older store's own account map): each one not yet known
    // is account's as given; an empty account gives nothing.
    void adopt(const QHash<QString, QString> &made);
    // The same for every record the ledger knows, read once: a caller asking of many records asks
    // this (madeUnder reads the whole ledger each time).
    QHash<QString, QString> madeUnderAll() const;

    // The removals of a store's records, kept per account beside the ledger so that a removal made on
    // one device, online or not, reaches the others instead of coming back with the next merge:
    // with Removals::Stamped, claim stamps each record synced with the owner that the store no longer holds as removed now,
    // and each record it holds again after a removal as added now (one clock, UTC). The later of two
    // stamps of a record wins, whichever device made it. Kept within platform::DeletionRecords.
    // As a cloud document carries them: {record: {"at": ISO-8601 UTC, "removed": bool}}.
    static inline const QString removalsField = QStringLiteral("deleted");
    QJsonObject removals() const;
    // Unites uid's removals here with those of its cloud copy (anything else: none) and answers
    // the records that stand removed now, which the store drops and the merge leaves out. A stamp
    // dated past now counts as now. Nothing when the ledger is not uid's.
    QSet<QString> uniteRemovals(const QString &uid, const QJsonValue &remote);
    // The records that stand removed where uid's removals here meet those of its cloud copy (remote),
    // remembering nothing: a stamp dated ahead counts from now.
    QSet<QString> removedWith(const QString &uid, const QJsonValue &remote) const;
    // A removal of record under account at at (an older store's record of it): with that account's
    // stamps here, or set aside with them when another account owns the ledger. The later stamp
    // wins as above; a time past now counts as now; none for an empty account (made signed out).
    void recordRemoval(const QString &account, const QString &record, const QDateTime &at);

    QString owner() const;

private:
    PrefsStore &m_prefs;
    QString m_key;
    Removals m_removals;
};

} // namespace corvane::platform
