#include "library/mediasyncservice.h"

#include "library/libraryservice.h"
#include "library/logging.h"
#include "library/playhistoryservice.h"
#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <mutex>

namespace corvane::library {

// The sync's services and what it keeps between its operations (the pushes' gates and counter, the
// chain of its stored work, the batches of tracks put back), with the operations themselves. Each
// operation holds it until it ends, so work under way when the sync goes finds it, with no services.
struct MediaSyncService::State : std::enable_shared_from_this<State> {
    explicit State(Services services)
        : s(std::move(services))
    {
    }
    Services s;

    struct Target {
        platform::CloudDocs *docs = nullptr;
        QString path;
        QString uid;
    };

    // The preconditions of every push and pull: the switch (absent: on), a store, and a user whose data
    // the sync policy lets leave the device (never an anonymous one).
    std::optional<Target> target(QLatin1StringView toggle, const char *collection)
    {
        if (s.prefs && !s.prefs->getBool(toggle).value_or(true))
            return std::nullopt;
        platform::CloudDocs *docs = s.docs ? s.docs() : nullptr;
        if (!docs)
            return std::nullopt;
        const std::optional<QString> uid = s.policy ? s.policy->syncUid() : std::nullopt;
        if (!uid || !s.policy->mayLeaveDevice(*uid))
            return std::nullopt;
        return Target{docs, QLatin1String(collection) + QLatin1Char('/') + *uid, *uid};
    }

    // Whether to is still where the sync goes: a push holds its target across awaits (the records, the
    // export, the worker), and by then the store may be gone; it is asked again before each call.
    bool stillTarget(const Target &to, QLatin1StringView toggle, const char *collection)
    {
        const std::optional<Target> now = target(toggle, collection);
        return now && now->path == to.path && now->docs == to.docs;
    }

    // The answer of a call to the cloud made for to, or none as soon as to is no longer where the sync
    // goes (signed out, another account, the switch off, the store gone): a push then ends at once, with
    // its gate open for the next one, not at the call's time limit. The call itself runs on to its end,
    // holding nothing of the push.
    template <typename R>
    QCoro::Task<std::optional<R>> unlessGone(QCoro::Task<R> call, Target to, QLatin1StringView toggle, const char *collection)
    {
        struct Race {
            std::optional<R> answer;
            QPromise<void> ended;
            bool over = false;
            // The connections below, cut when the race ends (later: one of them may be running).
            QObject *watch = new QObject;
            void end()
            {
                if (std::exchange(over, true))
                    return;
                watch->deleteLater();
                ended.finish();
            }
        };
        const auto race = std::make_shared<Race>();
        race->ended.start();
        QFuture<void> ended = race->ended.future();
        const auto check = [this, weak = std::weak_ptr<Race>(race), to, toggle, collection] {
            const std::shared_ptr<Race> r = weak.lock();
            if (!r || r->over)
                return;
            const std::optional<Target> now = target(toggle, collection);
            if (!now || now->path != to.path || now->docs != to.docs)
                r->end();
        };
        if (platform::CloudAuth *auth = s.auth)
            QObject::connect(auth, &platform::CloudAuth::userChanged, race->watch, check);
        if (platform::PrefsStore *prefs = s.prefs) {
            QObject::connect(prefs, &platform::PrefsStore::valueChanged, race->watch, [check, toggle](const QString &key) {
                if (key == toggle)
                    check();
            });
        }
        QObject::connect(to.docs, &QObject::destroyed, race->watch, [weak = std::weak_ptr<Race>(race)] {
            if (const std::shared_ptr<Race> r = weak.lock())
                r->end();
        });
        [](QCoro::Task<R> call, std::shared_ptr<Race> race) -> QCoro::Task<> {
            R answer = co_await std::move(call);
            if (!race->over) {
                race->answer.emplace(std::move(answer));
                race->end();
            } else {
                qCDebug(lcLibrary).noquote() << "[MediaSync] A call given up on has ended";
            }
        }(std::move(call), race);
        co_await ended;
        std::optional<R> answer = std::move(race->answer);
        co_return answer;
    }

    platform::PrefsStore &prefsOfSync()
    {
        return s.prefs ? *s.prefs : platform::PrefsStore::instance();
    }

    static QString ledgerKey(const char *collection) { return MediaSyncService::syncedRecordsKey(QLatin1StringView(collection)); }

    // The collection's ledger as kept in store (the sync's own, or a worker's copy of it).
    static platform::SyncedRecords ledgerIn(platform::PrefsStore &store, const char *collection)
    {
        // The play history trims itself and has no removal of the user's; the other two do.
        const bool trims = QLatin1StringView(collection) == QLatin1StringView("userPlayHistory");
        return platform::SyncedRecords(store, ledgerKey(collection),
                                       trims ? platform::SyncedRecords::Removals::Untracked : platform::SyncedRecords::Removals::Stamped);
    }

    platform::SyncedRecords syncedRecords(const char *collection) { return ledgerIn(prefsOfSync(), collection); }

    // The sync's work on its stored values (the ledgers, the held records, the last-synced sets) runs
    // one piece at a time, in the order asked: a piece that waits on a worker keeps the next one waiting,
    // so that, say, a claim never lands before the mark of the push that ended first.
    std::shared_ptr<QPromise<void>> lastStoredWork;

    // What a test watches the pieces of stored work with on the worker (see setStoredWorkWatchForTests).
    struct StoredWorkWatch {
        std::mutex lock;
        std::function<void(const QStringList &)> watch;
    };
    const std::shared_ptr<StoredWorkWatch> storedWorkWatch = std::make_shared<StoredWorkWatch>();

    // Runs op on a worker over a store of its own that holds copies of the sync's values under keys
    // (a ledger of a large library takes a while to read and write), and stores the values op left
    // there when none of them changed meanwhile, no data was deleted since it was asked for, and
    // unchanged() (none: always) still holds; otherwise here() runs, on the sync's own values as they
    // are now (a here() that records a sync asks its step first). What either answers. The values are
    // the sync's own, or those of the store of (gone by then: nothing runs, and R() is the answer).
    template <typename R>
    QCoro::Task<R> overStoredCopies(QStringList keys, std::function<R(platform::PrefsStore &)> op, std::function<bool()> unchanged,
                                    std::function<R()> here, platform::PrefsStore *of = nullptr)
    {
        // A copy read before "Delete all data" is never stored over what the deletion left.
        const platform::WipeMark wipe;
        const std::shared_ptr<QPromise<void>> before = std::exchange(lastStoredWork, std::make_shared<QPromise<void>>());
        const std::shared_ptr<QPromise<void>> mine = lastStoredWork;
        mine->start();
        // The next piece goes on however this one ends.
        const auto done = qScopeGuard([mine] { mine->finish(); });
        const QPointer<platform::PrefsStore> given = of;
        if (before) {
            QFuture<void> previous = before->future();
            co_await previous;
        }
        if (of && !given)
            co_return R();
        platform::PrefsStore &prefs = of ? *of : prefsOfSync();
        const QPointer<platform::PrefsStore> alive = &prefs;
        QHash<QString, std::optional<QString>> read;
        for (const QString &key : std::as_const(keys))
            read.insert(key, prefs.getString(key));
        struct Worked {
            R answer;
            QHash<QString, std::optional<QString>> after;
        };
        auto working = platform::readOffThread(platform::CancelToken(), [keys, read, op = std::move(op), watching = storedWorkWatch] {
            std::function<void(const QStringList &)> watch;
            {
                const std::lock_guard<std::mutex> locked(watching->lock);
                watch = watching->watch;
            }
            if (watch)
                watch(keys);
            platform::PrefsStore copy;
            for (auto it = read.cbegin(); it != read.cend(); ++it) {
                if (it.value())
                    copy.setString(it.key(), *it.value());
            }
            R answer = op(copy);
            QHash<QString, std::optional<QString>> after;
            for (auto it = read.cbegin(); it != read.cend(); ++it)
                after.insert(it.key(), copy.getString(it.key()));
            return Worked{std::move(answer), std::move(after)};
        });
        std::optional<Worked> worked = co_await std::move(working);
        if (of && !alive)
            co_return R();
        bool same = worked && !wipe.wiped() && (!unchanged || unchanged()) && (of || &prefsOfSync() == &prefs);
        // Compared before anything is stored: a value written meanwhile leaves them all as they are.
        for (auto it = read.cbegin(); same && it != read.cend(); ++it)
            same = prefs.getString(it.key()) == it.value();
        if (!same) {
            R answer = here();
            co_return answer;
        }
        for (auto it = worked->after.cbegin(); it != worked->after.cend(); ++it) {
            if (it.value() == read.value(it.key()))
                continue;
            if (it.value())
                prefs.setString(it.key(), *it.value());
            else
                prefs.remove(it.key());
        }
        R answer = std::move(worked->answer);
        co_return answer;
    }

    // The records this device held at its last sync with an account (the last push's, and what pulls
    // merged since), kept apart from the ledger, which forgets a record as soon as the store lets it
    // go. A record synced before and held no more was let go here: it counts as removed even when its
    // removal stamp was trimmed away (more removed at once than the stamps keep), so that neither a
    // push keeps the cloud's copy of it nor a pull brings it back.
    // Set on a copy that a push wrote without some of the entries another device had put there (the
    // copy could not be read, or they did not fit): a new id for each such loss. An entry missing from
    // the copy may then be one nobody removed. A device whose own push landed after the loss (it keeps
    // the copy's id as it was after that push, "loss" in its last-synced object) had every entry it
    // held put back by that push, so for it alone a missing entry it synced is again a removal made
    // elsewhere; any other device infers nothing until its own push has landed. A mark of no id (true,
    // as it was once written) is one no device holds: the next push that keeps the whole copy gives it
    // an id.
    static inline const QString kIncompleteField = QStringLiteral("incomplete");
    static inline const QString kLossField = QStringLiteral("loss");

    // The loss id of a copy (empty: none lost; "?": marked, held by no device).
    static QString lossOf(const QJsonObject &copy)
    {
        const QJsonValue mark = copy.value(kIncompleteField);
        if (mark.isString() && !mark.toString().isEmpty())
            return mark.toString();
        if (mark.isUndefined() || mark.isNull() || (mark.isBool() && !mark.toBool()))
            return {};
        return QStringLiteral("?");
    }

    // Marks own, the document a push writes, as written without entries of others, with a new id once.
    static void markLost(QJsonObject &own)
    {
        if (!own.value(kIncompleteField).isString())
            own.insert(kIncompleteField, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    static QString lastSyncedKey(const char *collection) { return QStringLiteral("media_lastsynced_") + QLatin1String(collection); }

    // The stored last-synced object (text) when it is uid's; read on any thread.
    static QJsonObject lastSyncedOf(const QString &text, const QString &uid)
    {
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        return object.value(QStringLiteral("uid")).toString() == uid ? object : QJsonObject();
    }

    QString lastSyncedText(const char *collection) { return prefsOfSync().getString(lastSyncedKey(collection)).value_or(QString()); }


    static QSet<QString> namesIn(const QJsonValue &array)
    {
        QSet<QString> records;
        for (const QJsonValue &record : array.toArray())
            records.insert(record.toString());
        return records;
    }

    // The records of the last push ("records") and those pulls merged since that are still held here
    // ("pulled"): a device that only pulls keeps no more than it holds.
    static QSet<QString> syncedIn(const QJsonObject &lastSynced)
    {
        return namesIn(lastSynced.value(QStringLiteral("records"))) | namesIn(lastSynced.value(QStringLiteral("pulled")));
    }

    static QJsonArray sortedNames(const QSet<QString> &records)
    {
        QStringList sorted(records.cbegin(), records.cend());
        sorted.sort();
        return QJsonArray::fromStringList(sorted);
    }

    // loss: the copy's loss id as the last push that landed left it (empty: none).
    static void writeLastSynced(platform::PrefsStore &store, const char *collection, const QString &uid, const QDateTime &now,
                                const QSet<QString> &pushed, const QSet<QString> &pulled, const QString &loss)
    {
        QJsonObject object{{QStringLiteral("uid"), uid},
                           {QStringLiteral("at"), platform::DeletionRecords::timeText(now)},
                           {QStringLiteral("records"), sortedNames(pushed)}};
        if (!pulled.isEmpty())
            object.insert(QStringLiteral("pulled"), sortedNames(pulled));
        if (!loss.isEmpty())
            object.insert(kLossField, loss);
        store.setString(lastSyncedKey(collection), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    // Set when a store could not read all it keeps, until a push lands (read by a store without a
    // whole-read answer of its own): what it lacks meanwhile is no removal. The push writes what it holds beside the copy's
    // entries, so after it the records it lacks are no longer counted as synced here.
    static QString partialKey(const char *collection) { return QStringLiteral("media_partial_") + QLatin1String(collection); }

    // After a pull: the records it merged join those pulled before, as far as the store holds them now
    // (held); the last push's stay.
    static void addLastSynced(platform::PrefsStore &store, const char *collection, const QString &uid, const QDateTime &now,
                              const QStringList &records, const QSet<QString> &holds)
    {
        const QJsonObject object = lastSyncedOf(store.getString(lastSyncedKey(collection)).value_or(QString()), uid);
        const QSet<QString> pushed = namesIn(object.value(QStringLiteral("records")));
        QSet<QString> pulled = namesIn(object.value(QStringLiteral("pulled")));
        for (const QString &record : records)
            pulled.insert(record);
        pulled.removeIf([&](const QString &record) { return pushed.contains(record) || !holds.contains(record); });
        writeLastSynced(store, collection, uid, now, pushed, pulled, object.value(kLossField).toString());
    }

    // Playlist tracks put in here that leave the library's last-synced set (forgetSyncedTrack): the
    // UI thread only gathers them; a piece of stored work (one at a time, in order with the sync's
    // others) takes a batch out of the stored set on a worker. A batch takes what comes while it waits
    // for its turn; one that has started is closed, and the next track opens another.
    struct ForgetBatch {
        QMutex lock;
        bool closed = false;
        QSet<QString> records;
    };

    struct Forgetting {
        std::shared_ptr<ForgetBatch> open;
        // Every batch not yet stored (the open one among them), oldest first.
        QList<std::shared_ptr<ForgetBatch>> unstored;
    };

    // The batches not yet stored, by the store they leave.
    QHash<const platform::PrefsStore *, Forgetting> forgettingByStore;

    // The records of a store's batches not yet stored, kept in the store itself as they are queued: a
    // program ended before its batches were stored (killed, say) takes them out at its next start.
    static inline const QString kPutBackKey = QStringLiteral("media_putback_userLibrary");

    // Writes what store's batches hold now under kPutBackKey (nothing: the key goes).
    void notePutBack(platform::PrefsStore &store)
    {
        QSet<QString> records;
        const auto it = forgettingByStore.constFind(&store);
        if (it != forgettingByStore.cend()) {
            for (const std::shared_ptr<ForgetBatch> &batch : it->unstored) {
                const QMutexLocker locked(&batch->lock);
                records.unite(batch->records);
            }
        }
        if (records.isEmpty()) {
            store.remove(kPutBackKey);
            return;
        }
        QStringList sorted(records.cbegin(), records.cend());
        sorted.sort();
        store.setStringList(kPutBackKey, sorted);
    }

    // The records of store's last-synced set that batches will take out (until then a reader takes them out itself).
    QSet<QString> forgottenIn(const platform::PrefsStore &store)
    {
        QSet<QString> forgotten;
        const auto it = forgettingByStore.constFind(&store);
        if (it == forgettingByStore.cend())
            return forgotten;
        for (const std::shared_ptr<ForgetBatch> &batch : it->unstored)
            forgotten.unite(batch->records);
        return forgotten;
    }

    // Takes records out of the library's last-synced set kept in store ("records" and "pulled").
    static void forgetIn(platform::PrefsStore &store, const QSet<QString> &records)
    {
        const QString key = lastSyncedKey("userLibrary");
        const std::optional<QString> text = store.getString(key);
        // Most tracks added are new here: the text names none of them, and nothing is parsed.
        if (!text || std::none_of(records.cbegin(), records.cend(), [&text](const QString &record) { return text->contains(record); }))
            return;
        QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
        bool changed = false;
        for (const QString &field : {QStringLiteral("records"), QStringLiteral("pulled")}) {
            if (!object.contains(field))
                continue;
            QSet<QString> names = namesIn(object.value(field));
            const qsizetype before = names.size();
            names.subtract(records);
            if (names.size() != before) {
                object.insert(field, sortedNames(names));
                changed = true;
            }
        }
        if (changed)
            store.setString(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    QCoro::Task<> storeForgotten(QPointer<platform::PrefsStore> store, std::shared_ptr<ForgetBatch> batch)
    {
        const platform::PrefsStore *const key = store.data();
        const auto take = [batch] {
            const QMutexLocker locked(&batch->lock);
            batch->closed = true;
            return batch->records;
        };
        auto storing = overStoredCopies<bool>(
            {lastSyncedKey("userLibrary")},
            [take](platform::PrefsStore &copy) {
                forgetIn(copy, take());
                return true;
            },
            {},
            [take, store] {
                if (store)
                    forgetIn(*store, take());
                return true;
            },
            store.data());
        co_await std::move(storing);
        // Closed when it never ran (the store went first): nothing joins it from now on.
        take();
        auto it = forgettingByStore.find(key);
        if (it == forgettingByStore.end())
            co_return;
        it->unstored.removeOne(batch);
        if (it->open == batch)
            it->open.reset();
        if (it->unstored.isEmpty())
            forgettingByStore.erase(it);
        if (store)
            notePutBack(*store);
    }

    // See MediaSyncService::forgetSyncedTrack.
    void forgetSyncedTrack(platform::PrefsStore &prefs, const QString &record)
    {
        Forgetting &forgetting = forgettingByStore[&prefs];
        if (forgetting.open) {
            bool joined = false;
            {
                const QMutexLocker locked(&forgetting.open->lock);
                if (!forgetting.open->closed) {
                    forgetting.open->records.insert(record);
                    joined = true;
                }
            }
            if (joined) {
                notePutBack(prefs);
                return;
            }
        }
        auto batch = std::make_shared<ForgetBatch>();
        batch->records.insert(record);
        forgetting.open = batch;
        forgetting.unstored.append(batch);
        notePutBack(prefs);
        [](std::shared_ptr<State> self, QPointer<platform::PrefsStore> store, std::shared_ptr<ForgetBatch> batch) -> QCoro::Task<> {
            co_await self->storeForgotten(std::move(store), std::move(batch));
        }(shared_from_this(), QPointer<platform::PrefsStore>(&prefs), batch);
    }

    // Takes every track put in here whose batch has not been stored yet out of prefs' last-synced
    // set at once, on this thread: as the library closes, so that a restart does not count them synced.
    void storeForgottenNow(platform::PrefsStore &prefs)
    {
        const auto it = forgettingByStore.find(&prefs);
        if (it == forgettingByStore.end())
            return;
        QSet<QString> records;
        for (const std::shared_ptr<ForgetBatch> &batch : std::as_const(it->unstored)) {
            const QMutexLocker locked(&batch->lock);
            batch->closed = true;
            records.unite(batch->records);
        }
        // A batch whose worker ends later finds the set changed and takes its records out again: no harm.
        forgettingByStore.erase(it);
        forgetIn(prefs, records);
        prefs.remove(kPutBackKey);
    }

    // The tracks put back that the last run of the program left in prefs unstored, queued again.
    void resumePutBack(platform::PrefsStore &prefs)
    {
        const QStringList left = prefs.getStringList(kPutBackKey).value_or(QStringList());
        for (const QString &record : left)
            forgetSyncedTrack(prefs, record);
    }

    // After a push of uid's copy landed: the ledger marks records synced there, and the last-synced set
    // is what the push wrote (pushed) with the copy's loss id after it (loss), on a worker for a large
    // store (onWorker); the partial mark of the store is cleared.
    QCoro::Task<> markPushed(const char *collection, QString uid, QStringList records, QSet<QString> pushed, QString loss, bool onWorker)
    {
        const QDateTime now = platform::Clock::instance().now().toUTC();
        const auto mark = [collection, uid, records, pushed, now, loss](platform::PrefsStore &store) {
            ledgerIn(store, collection).markSynced(uid, records);
            writeLastSynced(store, collection, uid, now, pushed, {}, loss);
            return true;
        };
        // The data deleted or the account gone while the mark waited: nothing of the push is recorded
        // in what the deletion left (the names of the user's records would outlive it).
        const platform::SyncStep step(s.policy, uid);
        if (onWorker) {
            auto marking = overStoredCopies<bool>({ledgerKey(collection), lastSyncedKey(collection)}, mark, {},
                                                  [this, mark, step] { return step.stillHolds() && mark(prefsOfSync()); });
            co_await std::move(marking);
        } else {
            mark(prefsOfSync());
        }
        prefsOfSync().remove(partialKey(collection));
    }

    // One store's records as the account separation sees them: the lists of its exported document, the
    // record each entry is, every record it holds, and how records leave it and come back.
    struct Collection {
        const char *name;
        QStringList lists;
        std::function<QJsonObject()> exported;
        std::function<QString(const QString &list, const QJsonObject &entry)> recordOf;
        std::function<QStringList()> records;
        std::function<void(const QSet<QString> &)> drop;
        std::function<QCoro::Task<>(QJsonObject back)> bringBack;
        // True once after the store could not read all it keeps (none: it always can).
        std::function<bool()> takeUnreadable = {};
        // The records inside its entries (a playlist's tracks), which the account ledger does not keep
        // but the last synced set does (none: its entries have no parts).
        std::function<QStringList()> parts = {};
        // An entry of list as this device holds it (own) with the parts of the cloud's copy of it
        // (theirs) it lacks, save those that stand removed; and an entry without the parts that stand
        // removed. Both run on a worker (none: its entries have no parts).
        std::function<QJsonObject(const QString &list, const QJsonObject &own, const QJsonObject &theirs, const QSet<QString> &removed)> joined = {};
        std::function<QJsonObject(const QString &list, const QJsonObject &entry, const QSet<QString> &removed)> withoutParts = {};
        // False while the store may lack records it could not read (none: it always holds all).
        std::function<bool()> whole = {};
        // The records of the parts of one entry of list (none: its entries have no parts).
        std::function<QStringList(const QString &list, const QJsonObject &entry)> partsOf = {};
        // The exported document built on a worker, and a count that changes with every change of the
        // store (none: the store's work is done here, where nothing changes it meanwhile).
        std::function<QCoro::Task<QJsonObject>()> exporting = {};
        std::function<quint64()> revision = {};
    };

    // The store's exported document, on a worker where the store can build it there.
    static QCoro::Task<QJsonObject> exportedOf(Collection c)
    {
        if (!c.exporting)
            co_return c.exported();
        auto exporting = c.exporting();
        QJsonObject exported = co_await std::move(exporting);
        co_return exported;
    }

    // A store that tells its changes and went meanwhile (nothing of it may be read or changed).
    static bool storeGone(const Collection &c) { return c.revision && c.revision() == ~quint64(0); }

    // Every record a store holds, with the parts of its entries.
    static QStringList heldRecords(const Collection &c)
    {
        QStringList records = c.records();
        if (c.parts)
            records.append(c.parts());
        return records;
    }

    // What stands removed of the store's records for uid, against the cloud's copy of them (copy: the
    // document as read; ownStamps: this device's removal stamps as they were before the copy's were
    // united with them; stamped: what the stamps here and there name removed). The one rule that infers
    // a removal where no stamp names one: a push and a pull both read it.
    struct Removed {
        // Left out of what a push writes and a pull merges: what the stamps name, and what was synced
        // before and is held here no more, unstamped (more removed at once than the stamps keep). None
        // of the latter while the store may lack records it could not read: their absence is no removal.
        QSet<QString> here;
        // Held here, synced before, gone from a copy written whole and named by no stamp: another device
        // removed it. Held on, it would go back with this device's next push. An entry counts when the
        // copy's stamps may miss removals (more were made than they keep, or this device last synced
        // longer ago than they are kept: its stamp was trimmed away); a part of an entry both hold (a
        // playlist's track, which no stamp ever names) whenever the copy's entry lacks it. Only the
        // lists the copy holds count (a copy without one says nothing of its records).
        QSet<QString> elsewhere;
    };

    // What standingRemoved reads of this device, taken on the UI thread as copies (the stored texts and
    // stamps; never the library) for the worker that answers it.
    struct SyncedHere {
        QString lastSyncedText;
        QString uid;
        // This device's removal stamps as they were before the copy's were united with them, and what
        // the stamps here and there name removed.
        QJsonObject ownStamps;
        QSet<QString> stamped;
        // False while the store may lack records it could not read.
        bool whole = true;
        QDateTime now;
        // Tracks put in here that the stored set still names (their taking out waits its turn).
        QSet<QString> forgotten = {};
    };

    SyncedHere syncedHere(const Collection &c, const QString &uid, QJsonObject ownStamps, QSet<QString> stamped)
    {
        return {lastSyncedText(c.name),
                uid,
                std::move(ownStamps),
                std::move(stamped),
                !c.whole || c.whole(),
                platform::Clock::instance().now().toUTC(),
                QLatin1StringView(c.name) == QLatin1StringView("userLibrary") ? forgottenIn(prefsOfSync()) : QSet<QString>()};
    }

    // The records of own (the store's exported document), with the parts of its entries.
    static QSet<QString> recordsOf(const Collection &c, const QJsonObject &own)
    {
        QSet<QString> records;
        for (const QString &list : c.lists) {
            for (const QJsonValue &item : own.value(list).toArray()) {
                const QJsonObject entry = item.toObject();
                records.insert(c.recordOf(list, entry));
                if (c.partsOf) {
                    for (const QString &part : c.partsOf(list, entry))
                        records.insert(part);
                }
            }
        }
        return records;
    }

    // Runs on a worker: reads only its arguments and the collection's pure functions (recordOf, partsOf).
    static Removed standingRemoved(const Collection &c, const SyncedHere &here, const QJsonObject &copy, const QJsonObject &own)
    {
        const QSet<QString> &stamped = here.stamped;
        const QJsonObject &ownStamps = here.ownStamps;
        Removed removed{stamped, {}};
        const QJsonObject last = lastSyncedOf(here.lastSyncedText, here.uid);
        QSet<QString> synced = syncedIn(last);
        synced.subtract(here.forgotten);
        if (synced.isEmpty())
            return removed;
        const QJsonObject there = copy.value(platform::SyncedRecords::removalsField).toObject();
        const auto unstamped = [&](const QString &record) { return !ownStamps.contains(record) && !there.contains(record); };
        if (here.whole) {
            QSet<QString> gone = synced;
            gone.subtract(recordsOf(c, own));
            for (const QString &record : std::as_const(gone)) {
                if (unstamped(record))
                    removed.here.insert(record);
            }
        }
        // When this device last synced with uid, by its own clock (invalid: never, or before it was kept).
        const QDateTime at = platform::DeletionRecords::parseTime(last.value(QStringLiteral("at")).toString());
        const bool stampsMayMiss = there.size() >= platform::DeletionRecords::kMaxCount
                                   || (at.isValid() && at.addDays(platform::DeletionRecords::kMaxAgeDays) < here.now);
        // Written without entries of others since this device's last push landed: a missing one proves nothing.
        const QString loss = lossOf(copy);
        if ((!stampsMayMiss && !c.partsOf) || (!loss.isEmpty() && loss != last.value(kLossField).toString()))
            return removed;
        for (const QString &list : c.lists) {
            if (!copy.value(list).isArray())
                continue;
            QHash<QString, QJsonObject> inCopy;
            for (const QJsonValue &item : copy.value(list).toArray()) {
                if (item.isObject())
                    inCopy.insert(c.recordOf(list, item.toObject()), item.toObject());
            }
            for (const QJsonValue &item : own.value(list).toArray()) {
                const QString record = c.recordOf(list, item.toObject());
                if (record.isEmpty() || !synced.contains(record))
                    continue;
                const auto theirs = inCopy.constFind(record);
                if (theirs == inCopy.cend()) {
                    if (stampsMayMiss && unstamped(record))
                        removed.elsewhere.insert(record);
                    continue;
                }
                if (!c.partsOf)
                    continue;
                const QStringList theirParts = c.partsOf(list, *theirs);
                const QSet<QString> kept(theirParts.cbegin(), theirParts.cend());
                for (const QString &part : c.partsOf(list, item.toObject())) {
                    if (synced.contains(part) && !kept.contains(part))
                        removed.elsewhere.insert(part);
                }
            }
        }
        return removed;
    }

    // The ledger told every record the store holds now, after records() has loaded it; on a worker,
    // over a copy of the ledger.
    QCoro::Task<> claimHeld(Collection c, QString account)
    {
        const QStringList records = c.records();
        const bool whole = !c.takeUnreadable || !c.takeUnreadable();
        // Read by the stores without a whole-read answer of their own (the video playlists).
        if (!whole)
            prefsOfSync().setBool(partialKey(c.name), true);
        const char *name = c.name;
        // The store or the ledger changed meanwhile (or the store tells no changes): told here, of what
        // the store holds now.
        const auto here = [this, c, name, account, whole] {
            if (!storeGone(c))
                syncedRecords(name).claim(c.records(), account, whole);
            return true;
        };
        if (!c.revision) {
            here();
            co_return;
        }
        const quint64 revision = c.revision();
        auto claiming = overStoredCopies<bool>(
            {ledgerKey(name)},
            [name, records, account, whole](platform::PrefsStore &store) {
                ledgerIn(store, name).claim(records, account, whole);
                return true;
            },
            [c, revision] { return c.revision() == revision; }, here);
        co_await std::move(claiming);
    }

    // What a push writes: the store's document with the stamps of its removals, so that a removal made
    // here stays removed on the devices that still hold the record (an empty map would clear the copy's).
    // The ledger is read on a worker.
    QCoro::Task<QJsonObject> withRemovals(Collection c, QJsonObject data)
    {
        const char *name = c.name;
        auto adding = platform::readOffThread(platform::CancelToken(), [name, text = prefsOfSync().getString(ledgerKey(name)), data]() mutable {
            platform::PrefsStore copy;
            if (text)
                copy.setString(ledgerKey(name), *text);
            const QJsonObject removals = ledgerIn(copy, name).removals();
            if (!removals.isEmpty())
                data.insert(platform::SyncedRecords::removalsField, removals);
            return data;
        });
        std::optional<QJsonObject> added = co_await std::move(adding);
        co_return added ? std::move(*added) : data;
    }

    // What a pull goes on with: the document's data to merge, or, with none, how the pull ends (true
    // for no document or an empty one; false for a failed read, said in the log under failed).
    struct Pulled {
        std::optional<QJsonObject> data;
        bool ok = true;
    };

    // What a pull of from's copy merges: the copy's removals united with this device's, and the records
    // that stand removed left out of the copy and dropped from the store (a later addition of a record
    // outranks its removal, on either side). The sets are built and the copy walked on a worker, over
    // copies. None, and the pull ends, when the worker could not run (a failure) or when the store, the
    // account or where the sync goes (toggle: the collection's switch) changed while it waited.
    QCoro::Task<Pulled> withoutRemoved(Collection c, Target from, QLatin1StringView toggle, QJsonObject data)
    {
        const platform::SyncStep step(s.policy, from.uid);
        const QString uid = from.uid;
        // This device's stamps as they were before the copy's are united with them, on a worker over a
        // copy of the ledger (here again when it changed meanwhile).
        using Stamps = std::pair<QJsonObject, QSet<QString>>;
        const char *name = c.name;
        const auto unite = [name, uid, remote = data.value(platform::SyncedRecords::removalsField)](platform::PrefsStore &store) {
            platform::SyncedRecords ledger = ledgerIn(store, name);
            QJsonObject own = ledger.removals();
            return Stamps{std::move(own), ledger.uniteRemovals(uid, remote)};
        };
        std::optional<Stamps> stamps;
        if (c.revision) {
            auto uniting = overStoredCopies<Stamps>({ledgerKey(name)}, unite, {}, [this, unite] { return unite(prefsOfSync()); });
            stamps = co_await std::move(uniting);
        } else {
            stamps = unite(prefsOfSync());
        }
        if (storeGone(c))
            co_return Pulled{std::nullopt, true};
        auto exporting = exportedOf(c);
        QJsonObject own = co_await std::move(exporting);
        struct Left {
            QJsonObject data;
            QSet<QString> drop;
        };
        auto leaving = platform::readOffThread(platform::CancelToken(), [c, here = syncedHere(c, uid, std::move(stamps->first), std::move(stamps->second)),
                                                                         data = std::move(data), own = std::move(own)]() mutable {
            const Removed standing = standingRemoved(c, here, data, own);
            data.remove(platform::SyncedRecords::removalsField);
            const QSet<QString> &removed = standing.here;
            const QSet<QString> &removedElsewhere = standing.elsewhere;
            if (removed.isEmpty() && removedElsewhere.isEmpty())
                return Left{std::move(data), {}};
            for (const QString &list : std::as_const(c.lists)) {
                if (!data.value(list).isArray())
                    continue;
                QJsonArray kept;
                for (const QJsonValue &item : data.value(list).toArray()) {
                    if (!item.isObject())
                        kept.append(item);
                    else if (!removed.contains(c.recordOf(list, item.toObject())))
                        kept.append(c.withoutParts ? QJsonValue(c.withoutParts(list, item.toObject(), removed)) : item);
                }
                data.insert(list, kept);
            }
            QSet<QString> held = recordsOf(c, own);
            held.removeIf([&](const QString &record) { return !here.stamped.contains(record) && !removedElsewhere.contains(record); });
            return Left{std::move(data), std::move(held)};
        });
        std::optional<Left> left = co_await std::move(leaving);
        if (!left) {
            qCWarning(lcLibrary).noquote() << QStringLiteral("[MediaSync] Pull of %1 ended: its removals could not be worked out").arg(QLatin1String(name));
            co_return Pulled{std::nullopt, false};
        }
        // The records to drop are those of the account and the copy of before the waits: another
        // account's records of the same ids, or a store replaced meanwhile, are left alone.
        const std::optional<Target> now = target(toggle, name);
        if (storeGone(c) || !step.stillHolds() || !now || now->path != from.path || now->docs != from.docs) {
            qCInfo(lcLibrary).noquote() << QStringLiteral("[MediaSync] Pull of %1 dropped: the sync went elsewhere while it waited").arg(QLatin1String(name));
            co_return Pulled{std::nullopt, true};
        }
        if (!left->drop.isEmpty() && c.drop)
            c.drop(left->drop);
        co_return Pulled{std::move(left->data), true};
    }

    // The records the store holds were made under the provider account that syncs now (none: signed
    // out), whatever made them; asked at every save, before anything may fail.
    QCoro::Task<> claimForCurrentAccount(Collection c)
    {
        auto claiming = claimHeld(std::move(c), platform::AccountRecords::current(s.policy));
        co_await std::move(claiming);
    }

    struct Separated {
        // uid's records set aside before, per list, and the records of other accounts the store holds.
        QJsonObject back;
        QSet<QString> theirs;
    };

    // The ledger and the held records of store (the sync's own, or a worker's copy) taken over for uid,
    // from the store's exported document (data) and records.
    static Separated separated(platform::PrefsStore &store, const Collection &c, const QString &uid, const QJsonObject &data, const QStringList &records)
    {
        platform::SyncedRecords ledger = ledgerIn(store, c.name);
        ledger.takeOver(uid);
        // Read once: a library of many tracks asks of each.
        const QHash<QString, QString> madeUnder = ledger.madeUnderAll();
        platform::HeldRecords held(store, QStringLiteral("media_held_") + QLatin1String(c.name));
        Separated out;
        for (const QString &list : std::as_const(c.lists)) {
            QJsonArray named;
            for (const QJsonValue &item : data.value(list).toArray()) {
                QJsonObject entry = item.toObject();
                if (const QString made = madeUnder.value(c.recordOf(list, entry)); !made.isEmpty())
                    entry.insert(platform::AccountRecords::field, made);
                named.append(entry);
            }
            const platform::HeldRecords::Taken taken = held.takeOver(list, named, uid);
            if (!taken.back.isEmpty())
                out.back.insert(list, taken.back);
        }
        for (const QString &record : records) {
            const QString made = madeUnder.value(record);
            if (!made.isEmpty() && made != uid)
                out.theirs.insert(record);
        }
        return out;
    }

    // Before a document of uid is read or written: the records made under another account (or synced
    // with it, from before records were told apart) go aside until it syncs here again, those made
    // signed out become uid's, and uid's own set aside before come back (platform::HeldRecords). A store
    // that tells its changes has this done on a worker, over copies, stored only when neither the store
    // nor the values changed meanwhile; otherwise, and for the others, it is done here.
    QCoro::Task<> separateAccounts(Collection c, QString uid)
    {
        const auto here = [this, c, uid] { return storeGone(c) ? Separated() : separated(prefsOfSync(), c, uid, c.exported(), c.records()); };
        std::optional<Separated> done;
        if (c.revision) {
            const quint64 revision = c.revision();
            const QStringList records = c.records();
            auto exporting = exportedOf(c);
            QJsonObject data = co_await std::move(exporting);
            const QStringList keys{ledgerKey(c.name), QStringLiteral("media_held_") + QLatin1String(c.name)};
            auto separating = overStoredCopies<Separated>(
                keys, [c, uid, data = std::move(data), records](platform::PrefsStore &store) { return separated(store, c, uid, data, records); },
                [c, revision] { return c.revision() == revision; }, here);
            done = co_await std::move(separating);
        } else {
            done = here();
        }
        if (storeGone(c))
            co_return;
        if (!done->theirs.isEmpty()) {
            qCInfo(lcLibrary).noquote() << "[MediaSync] Another account's" << QLatin1String(c.name) << "stay with it:" << done->theirs.size();
            if (c.drop)
                c.drop(done->theirs);
        }
        if (!done->back.isEmpty() && c.bringBack) {
            auto bringing = c.bringBack(done->back);
            co_await bringing;
        }
        auto claiming = claimHeld(c, uid);
        co_await std::move(claiming);
    }

    static QStringList libraryRecordsOf(const QJsonArray &favourites, const QJsonArray &playlists)
    {
        QStringList records;
        for (const QJsonValue &element : favourites) {
            if (const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject()))
                records.append(QStringLiteral("favourite:") + track->id());
        }
        for (const QJsonValue &element : playlists) {
            const QString id = element.toObject().value(QStringLiteral("id")).toString();
            if (!id.isEmpty())
                records.append(QStringLiteral("playlist:") + id);
        }
        return records;
    }

    static QStringList historyRecordsOf(const QJsonObject &artists, const QJsonArray &recent)
    {
        QStringList records;
        for (const QJsonValue &element : recent) {
            if (const std::optional<PlayedEntry> entry = PlayedEntry::fromJson(element.toObject()))
                records.append(QStringLiteral("recent:") + entry->track.id());
        }
        for (auto it = artists.begin(); it != artists.end(); ++it)
            records.append(QStringLiteral("artist:") + it.key());
        return records;
    }

    static QStringList playlistIdsOf(const QJsonArray &playlists)
    {
        QStringList ids;
        for (const QJsonValue &element : playlists) {
            const QString id = element.toObject().value(QStringLiteral("id")).toString();
            if (!id.isEmpty())
                ids.append(id);
        }
        return ids;
    }

    static QString trackRecord(const char *kind, const QJsonObject &entry)
    {
        const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(entry);
        return track ? QLatin1String(kind) + track->id() : QString();
    }

    // A track of a playlist as the last synced set names it.
    static QString playlistTrackRecord(const QString &playlistId, const QString &trackId)
    {
        return QStringLiteral("track:") + playlistId + QLatin1Char('/') + trackId;
    }

    static QStringList playlistTrackRecordsOf(const QJsonArray &playlists, const QSet<QString> &leftOut = {})
    {
        QStringList records;
        for (const QJsonValue &element : playlists) {
            const QJsonObject playlist = element.toObject();
            const QString id = playlist.value(QStringLiteral("id")).toString();
            if (id.isEmpty() || leftOut.contains(QStringLiteral("playlist:") + id))
                continue;
            for (const QJsonValue &item : playlist.value(QStringLiteral("tracks")).toArray()) {
                if (const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(item.toObject()))
                    records.append(playlistTrackRecord(id, track->id()));
            }
        }
        return records;
    }

    // The playlist this device holds with the tracks another device added to its cloud copy, after
    // its own, save those that stand removed (let go here since the last sync).
    static QJsonObject joinedPlaylist(const QJsonObject &own, const QJsonObject &theirs, const QSet<QString> &removed)
    {
        const QString id = own.value(QStringLiteral("id")).toString();
        QJsonArray tracks = own.value(QStringLiteral("tracks")).toArray();
        QSet<QString> held;
        for (const QJsonValue &item : std::as_const(tracks)) {
            if (const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(item.toObject()))
                held.insert(track->id());
        }
        bool grew = false;
        for (const QJsonValue &item : theirs.value(QStringLiteral("tracks")).toArray()) {
            const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(item.toObject());
            if (!track || held.contains(track->id()) || removed.contains(playlistTrackRecord(id, track->id())))
                continue;
            held.insert(track->id());
            tracks.append(item);
            grew = true;
        }
        if (!grew)
            return own;
        QJsonObject joined = own;
        joined.insert(QStringLiteral("tracks"), tracks);
        return joined;
    }

    static QJsonObject playlistWithoutTracks(const QJsonObject &playlist, const QSet<QString> &removed)
    {
        const QString id = playlist.value(QStringLiteral("id")).toString();
        QJsonArray kept;
        bool dropped = false;
        for (const QJsonValue &item : playlist.value(QStringLiteral("tracks")).toArray()) {
            const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(item.toObject());
            if (track && removed.contains(playlistTrackRecord(id, track->id()))) {
                dropped = true;
                continue;
            }
            kept.append(item);
        }
        if (!dropped)
            return playlist;
        QJsonObject without = playlist;
        without.insert(QStringLiteral("tracks"), kept);
        return without;
    }

    // The records of an account set aside here come back through the store's own merge.
    static QCoro::Task<> bringBackLibrary(LibraryService *library, QJsonObject back)
    {
        auto merging = library->applyRemoteSync(back.value(QStringLiteral("favourites")).toArray(), back.value(QStringLiteral("playlists")).toArray());
        co_await std::move(merging);
    }

    static QCoro::Task<> bringBackHistory(PlayHistoryService *history, QJsonObject back)
    {
        auto applying = history->applyRemoteSync(QJsonObject(), back.value(QStringLiteral("recent")).toArray());
        co_await applying;
    }

    QCoro::Task<> bringBackVideoPlaylists(QJsonObject back)
    {
        const VideoPlaylistSync &videos = s.videoPlaylists;
        if (!videos.applyRemoteSync)
            co_return;
        auto applying = videos.applyRemoteSync(back.value(QStringLiteral("playlists")).toArray());
        co_await applying;
    }

    Collection libraryCollection(LibraryService *library)
    {
        return {"userLibrary",
                {QStringLiteral("favourites"), QStringLiteral("playlists")},
                [library] { return library->exportForSync(); },
                [](const QString &list, const QJsonObject &entry) {
                    if (list == QLatin1String("favourites"))
                        return trackRecord("favourite:", entry);
                    const QString id = entry.value(QStringLiteral("id")).toString();
                    return id.isEmpty() ? QString() : QStringLiteral("playlist:") + id;
                },
                [library] { return library->syncRecords(); },
                [library](const QSet<QString> &theirs) { library->dropSyncRecords(theirs); },
                [library](QJsonObject back) { return bringBackLibrary(library, std::move(back)); },
                [library] { return library->takeUnreadable(); },
                [library] { return playlistTrackRecordsOf(library->exportForSync().value(QStringLiteral("playlists")).toArray()); },
                [](const QString &list, const QJsonObject &own, const QJsonObject &theirs, const QSet<QString> &removed) {
                    return list == QLatin1String("playlists") ? joinedPlaylist(own, theirs, removed) : own;
                },
                [](const QString &list, const QJsonObject &entry, const QSet<QString> &removed) {
                    return list == QLatin1String("playlists") ? playlistWithoutTracks(entry, removed) : entry;
                },
                [library] { return library->readWhole(); },
                [](const QString &list, const QJsonObject &entry) {
                    return list == QLatin1String("playlists") ? playlistTrackRecordsOf(QJsonArray{entry}) : QStringList();
                },
                [library] { return library->exportForSyncOffThread(); },
                // A library gone meanwhile counts as changed.
                [this, library] { return s.library == library ? library->revision() : ~quint64(0); }};
    }

    Collection historyCollection(PlayHistoryService *history)
    {
        return {"userPlayHistory",
                {QStringLiteral("recent")},
                [history] { return history->exportForSync(); },
                [](const QString &, const QJsonObject &entry) {
                    const std::optional<PlayedEntry> played = PlayedEntry::fromJson(entry);
                    return played ? QStringLiteral("recent:") + played->track.id() : QString();
                },
                [history] { return history->syncRecords(); },
                [history](const QSet<QString> &theirs) { history->dropSyncRecords(theirs); },
                [history](QJsonObject back) { return bringBackHistory(history, std::move(back)); },
                {},
                {},
                {},
                {},
                {},
                {},
                {},
                [this, history] { return s.history == history ? history->revision() : ~quint64(0); }};
    }

    // The ledger of a store that keeps no last-synced set marks records synced with uid, on a worker over
    // a copy, unless the data was deleted or the account left since step began.
    QCoro::Task<> markLedger(const char *collection, QString uid, QStringList records, platform::SyncStep step)
    {
        if (!step.stillHolds())
            co_return;
        const auto mark = [collection, uid, records](platform::PrefsStore &store) {
            ledgerIn(store, collection).markSynced(uid, records);
            return true;
        };
        auto marking = overStoredCopies<bool>({ledgerKey(collection)}, mark, {}, [this, mark, step] { return step.stillHolds() && mark(prefsOfSync()); });
        co_await std::move(marking);
    }

    Collection videoPlaylistsCollection()
    {
        const VideoPlaylistSync &videos = s.videoPlaylists;
        const auto exported = [this] {
            const VideoPlaylistSync &v = s.videoPlaylists;
            return v.exportForSync ? v.exportForSync() : QJsonArray();
        };
        return {"userVideoPlaylists",
                {QStringLiteral("playlists")},
                [exported] { return QJsonObject{{QStringLiteral("playlists"), exported()}}; },
                [](const QString &, const QJsonObject &entry) { return entry.value(QStringLiteral("id")).toString(); },
                [exported] { return playlistIdsOf(exported()); },
                videos.dropPlaylists,
                [this](QJsonObject back) { return bringBackVideoPlaylists(std::move(back)); },
                videos.takeUnreadable,
                {},
                {},
                {},
                [this] { return !prefsOfSync().getBool(partialKey("userVideoPlaylists")).value_or(false); },
                {},
                {},
                videos.revision};
    }

    // How the write of a push ended. Dropped: the sync went elsewhere while it was under way, so nothing
    // is known to have landed and nothing may be marked synced, though the push did not fail either.
    enum class Written { Landed,
                         Failed,
                         Dropped };

    // The write of a push to the collection's document of to (toggle: the collection's switch).
    QCoro::Task<Written> push(Target to, QLatin1StringView toggle, const char *collection, QJsonObject data, const char *done, const char *failed)
    {
        const QStringList serverTimes{QStringLiteral("updatedAt")};
        if (!stillTarget(to, toggle, collection))
            co_return Written::Dropped;
        auto write = unlessGone(to.docs->merge(to.path, data, serverTimes, MediaSyncService::kTimeoutMs), to, toggle, collection);
        const std::optional<platform::CloudDocsStatus> answered = co_await std::move(write);
        if (!answered) {
            qCInfo(lcLibrary).noquote() << QLatin1String(failed) + QStringLiteral("dropped: the sync went elsewhere while it waited");
            co_return Written::Dropped;
        }
        const platform::CloudDocsStatus &written = *answered;
        if (!written.ok()) {
            qCWarning(lcLibrary).noquote() << QLatin1String(failed) + written.error().code + QLatin1Char(' ') + written.error().message;
            co_return Written::Failed;
        }
        qCInfo(lcLibrary).noquote() << QLatin1String(done);
        co_return Written::Landed;
    }

    // An array field: missing or null is empty, anything else but an array fails the pull.
    static std::optional<QJsonArray> arrayField(const QJsonObject &data, const QString &name)
    {
        const QJsonValue value = data.value(name);
        if (value.isUndefined() || value.isNull())
            return QJsonArray();
        if (!value.isArray())
            return std::nullopt;
        return value.toArray();
    }

    static std::optional<QJsonObject> mapField(const QJsonObject &data, const QString &name)
    {
        const QJsonValue value = data.value(name);
        if (value.isUndefined() || value.isNull())
            return QJsonObject();
        if (!value.isObject())
            return std::nullopt;
        return value.toObject();
    }

    static void logFailure(const char *prefix, const QString &error) { qCWarning(lcLibrary).noquote() << QLatin1String(prefix) + error; }

    QCoro::Task<Pulled> readForPull(Target from, const char *failed)
    {
        const platform::SyncStep step(s.policy, from.uid);
        const auto got = co_await from.docs->get(from.path, MediaSyncService::kTimeoutMs);
        // Of before a wipe, or for an account left meanwhile: the pull ends without writing.
        if (!step.stillHolds() || !s.policy || s.policy->syncUid() != from.uid) {
            qCInfo(lcLibrary).noquote() << failed << "dropped: the data or the account changed while it waited";
            co_return Pulled{std::nullopt, true};
        }
        if (!got.ok()) {
            logFailure(failed, got.error().code + QLatin1Char(' ') + got.error().message);
            co_return Pulled{std::nullopt, false};
        }
        std::optional<QJsonObject> data = got.value();
        if (!data || data->isEmpty())
            co_return Pulled{};
        co_return Pulled{std::move(data), true};
    }

    // The document a push writes: this device's lists (own), each followed by the entries of the cloud's
    // copy whose records it does not hold, which another device wrote (left out here at the store's cap,
    // or not pulled yet), save those that stand removed (removed), as far as the store's reply cap lets
    // every pull read the document. The push writes each list whole, so a record left out of it here
    // would leave the cloud for every device.
    static QJsonObject withCopyEntries(const QStringList &lists, const std::function<QString(const QString &, const QJsonObject &)> &recordOf,
                                       const Collection &c, QJsonObject own, const QJsonObject &copy, const QSet<QString> &removed)
    {
        QSet<QString> held;
        qsizetype size = 0;
        for (const QString &list : lists) {
            for (const QJsonValue &item : own.value(list).toArray()) {
                held.insert(recordOf(list, item.toObject()));
                size += platform::CloudValues::storedSize(item);
            }
        }
        for (const QString &list : lists) {
            QJsonArray pushed = own.value(list).toArray();
            QJsonArray theirs;
            // An entry held on both sides takes the parts only the copy's has (another device's).
            QHash<QString, qsizetype> ownAt;
            if (c.joined) {
                for (qsizetype i = 0; i < pushed.size(); ++i)
                    ownAt.insert(recordOf(list, pushed.at(i).toObject()), i);
            }
            bool changed = false;
            for (const QJsonValue &item : copy.value(list).toArray()) {
                if (!item.isObject())
                    continue;
                const QString record = recordOf(list, item.toObject());
                if (removed.contains(record))
                    continue;
                const auto at = ownAt.constFind(record);
                if (at == ownAt.cend()) {
                    theirs.append(item);
                    continue;
                }
                const QJsonObject mine = pushed.at(*at).toObject();
                const QJsonObject joined = c.joined(list, mine, item.toObject(), removed);
                const qsizetype grows = platform::CloudValues::storedSize(joined) - platform::CloudValues::storedSize(mine);
                if (grows <= 0)
                    continue;
                // The parts another device put there that do not fit: missing ones prove no removal.
                if (size + grows > platform::CloudValues::kPushedListBudget) {
                    markLost(own);
                    continue;
                }
                size += grows;
                pushed.replace(*at, joined);
                changed = true;
            }
            QSet<QString> offered;
            for (const QJsonValue &item : std::as_const(theirs)) {
                if (const QString record = recordOf(list, item.toObject()); !record.isEmpty() && !held.contains(record))
                    offered.insert(record);
            }
            const QJsonArray kept = platform::CloudValues::keptBeside(
                theirs, [&recordOf, &list](const QJsonObject &entry) { return recordOf(list, entry); }, held, size);
            if (kept.size() < offered.size())
                markLost(own);
            for (const QJsonValue &item : kept)
                pushed.append(item);
            if (changed || !kept.isEmpty())
                own.insert(list, pushed);
        }
        return own;
    }

    // The play history as a push writes it whole: its newest entries, then the artists it counts most,
    // as far as the store's reply cap lets every pull read the document (a history past it would make
    // the copy unreadable to every device).
    static QJsonObject boundedHistory(QJsonObject history)
    {
        qsizetype size = 0;
        const QJsonArray recent = history.value(QStringLiteral("recent")).toArray();
        const QJsonArray keptRecent = platform::CloudValues::keptWithin(recent, size);
        if (keptRecent.size() != recent.size())
            history.insert(QStringLiteral("recent"), keptRecent);
        const QJsonObject artists = history.value(QStringLiteral("artists")).toObject();
        QList<std::pair<double, QString>> ranked;
        ranked.reserve(artists.size());
        for (auto it = artists.begin(); it != artists.end(); ++it)
            ranked.append({it.value().toDouble(), it.key()});
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QJsonObject keptArtists;
        for (const auto &[count, name] : std::as_const(ranked)) {
            // The field's name in back-quotes and its value, counted from above.
            const qsizetype grows = platform::CloudValues::storedSize(count) + name.toUtf8().size() + 4;
            if (size + grows > platform::CloudValues::kPushedListBudget)
                continue;
            size += grows;
            keptArtists.insert(name, count);
        }
        if (keptArtists.size() != artists.size())
            history.insert(QStringLiteral("artists"), keptArtists);
        return history;
    }

    // What a push of the collection c goes on with: the document to write, or, with none, how the push
    // ends (true: the data or the account changed while the copy was read; false: the read failed).
    struct Kept {
        std::optional<QJsonObject> data;
        bool ok = true;
        // The copy's loss id once the data is written (empty: none).
        QString loss = {};
    };

    // The copy of to is read, and its entries this device does not hold kept beside own on a worker.
    QCoro::Task<Kept> keepCopyEntries(Target to, QLatin1StringView toggle, Collection c, QJsonObject own, const char *failed)
    {
        const platform::SyncStep step(s.policy, to.uid);
        const auto stillFor = [&] { return step.stillHolds() && stillTarget(to, toggle, c.name); };
        if (!stillFor())
            co_return Kept{std::nullopt, true};
        auto reading = unlessGone(to.docs->get(to.path, MediaSyncService::kTimeoutMs), to, toggle, c.name);
        const auto answered = co_await std::move(reading);
        if (!answered || !stillFor())
            co_return Kept{std::nullopt, true};
        const auto &got = *answered;
        if (!got.ok()) {
            // A copy no device can read is replaced by this device's, which every device can.
            if (got.error().code == platform::replyTooLongCode) {
                markLost(own);
                QString loss = own.value(kIncompleteField).toString();
                co_return Kept{std::move(own), true, std::move(loss)};
            }
            logFailure(failed, got.error().code + QLatin1Char(' ') + got.error().message);
            co_return Kept{std::nullopt, false};
        }
        const std::optional<QJsonObject> copy = got.value();
        if (!copy || copy->isEmpty())
            co_return Kept{std::move(own), true};
        struct Written {
            QJsonObject data;
            QSet<QString> removedElsewhere;
        };
        // The sets of the keep rule are built on the worker, over copies (the ledger's stored text among them).
        const char *name = c.name;
        auto keeping = platform::readOffThread(platform::CancelToken(), [lists = c.lists, recordOf = c.recordOf, c, own = std::move(own),
                                                                         copy = *copy, name, uid = to.uid,
                                                                         ledger = prefsOfSync().getString(ledgerKey(name)),
                                                                         here = syncedHere(c, to.uid, {}, {})]() mutable {
            platform::PrefsStore stored;
            if (ledger)
                stored.setString(ledgerKey(name), *ledger);
            const platform::SyncedRecords records = ledgerIn(stored, name);
            const QJsonValue remote = copy.value(platform::SyncedRecords::removalsField);
            here.stamped = records.removedWith(uid, remote);
            here.ownStamps = records.removals();
            // What another device removed leaves this device too, not only this push: written back, it
            // would be kept out only by a stamp the next removals may trim away, and what was removed past
            // the stamps no stamp keeps out at all. A stamp dated ahead of this clock is left to the next
            // pull, which counts it once and for good.
            QSet<QString> stampedBefore;
            const QJsonObject there = remote.toObject();
            for (const QString &record : std::as_const(here.stamped)) {
                const QDateTime at = platform::DeletionRecords::parseTime(there.value(record).toObject().value(QStringLiteral("at")).toString());
                if (!at.isValid() || at <= here.now)
                    stampedBefore.insert(record);
            }
            Removed standing = standingRemoved(c, here, copy, own);
            const QSet<QString> removed = std::move(standing.here);
            QSet<QString> removedElsewhere = std::move(standing.elsewhere) | stampedBefore;
            if (!removedElsewhere.isEmpty()) {
                for (const QString &list : std::as_const(lists)) {
                    if (!own.value(list).isArray())
                        continue;
                    QJsonArray kept;
                    for (const QJsonValue &item : own.value(list).toArray()) {
                        if (!removedElsewhere.contains(recordOf(list, item.toObject())))
                            kept.append(c.withoutParts ? QJsonValue(c.withoutParts(list, item.toObject(), removedElsewhere)) : item);
                    }
                    own.insert(list, kept);
                }
            }
            return Written{withCopyEntries(lists, recordOf, c, std::move(own), copy, removed), std::move(removedElsewhere)};
        });
        std::optional<Written> kept = co_await keeping;
        if (!kept || !stillFor())
            co_return Kept{std::nullopt, true};
        if (!kept->removedElsewhere.isEmpty() && c.drop)
            c.drop(kept->removedElsewhere);
        // A copy marked with no id, written whole again: from now on a loss this device's push followed.
        if (lossOf(copy.value()) == QStringLiteral("?") && !kept->data.value(kIncompleteField).isString())
            markLost(kept->data);
        QString loss = kept->data.contains(kIncompleteField) ? lossOf(kept->data) : lossOf(*copy);
        co_return Kept{std::move(kept->data), true, std::move(loss)};
    }

    // A push that the saving service does not wait for.
    int pushesStarted = 0;

    void startPush(QCoro::Task<bool> push)
    {
        ++pushesStarted;
        [](std::shared_ptr<State> self, QCoro::Task<bool> push) -> QCoro::Task<> {
            try {
                co_await std::move(push);
            } catch (const std::exception &e) {
                logFailure("[MediaSync] Push error: ", QString::fromUtf8(e.what()));
            }
            --self->pushesStarted;
        }(shared_from_this(), std::move(push));
    }

    // One push of a document at a time (see MediaSyncService): a push asked for while one runs waits for
    // it, and has it push once more when it ends.
    struct PushGate {
        bool running = false;
        bool again = false;
        std::shared_ptr<QPromise<bool>> done;
    };


    // The pushes' gates, one of each document.
    struct PushGates {
        PushGate library;
        PushGate history;
        PushGate videoPlaylists;
    } gates;

    QCoro::Task<bool> oneAtATime(PushGate PushGates::*member, QCoro::Task<bool> (State::*pushOnce)())
    {
        PushGate &gate = gates.*member;
        if (gate.running) {
            gate.again = true;
            QFuture<bool> done = gate.done->future();
            co_await done;
            co_return done.result();
        }
        gate.running = true;
        gate.done = std::make_shared<QPromise<bool>>();
        gate.done->start();
        // The gate opens on every way out, a throw below included (a failed push then), so that the
        // pushes waiting on it end and the next one runs.
        struct Opening {
            PushGate &gate;
            bool ok = false;
            ~Opening()
            {
                const std::shared_ptr<QPromise<bool>> done = std::exchange(gate.done, {});
                gate.running = false;
                gate.again = false;
                done->addResult(ok);
                done->finish();
            }
        } opening{gate};
        do {
            gate.again = false;
            opening.ok = co_await (this->*pushOnce)();
        } while (gate.again);
        co_return opening.ok;
    }

    // The installed library or play history once what it saved is read (none: no such store, or it
    // went meanwhile): what a sync reads of it or claims for an account is then never the empty list of
    // a load under way.
    template <typename Store>
    QCoro::Task<Store *> loadedStore(Store *Services::*member)
    {
        Store *store = s.*member;
        if (!store)
            co_return nullptr;
        auto loading = store->untilLoaded();
        const bool loaded = co_await loading;
        co_return loaded &&s.*member == store ? store : nullptr;
    }

    QCoro::Task<bool> pushLibraryOnce()
    {
        auto loading = loadedStore(&Services::library);
        LibraryService *library = co_await loading;
        if (library) {
            auto claiming = claimForCurrentAccount(libraryCollection(library));
            co_await std::move(claiming);
        }
        const std::optional<Target> to = target(kLibrarySwitch, "userLibrary");
        if (!to || !library)
            co_return true;
        const platform::SyncStep step(s.policy, to->uid);
        auto separating = separateAccounts(libraryCollection(library), to->uid);
        co_await separating;
        // Another account signed in while records came back (or the library went): nothing goes to this
        // one's copy now.
        if (!s.policy || !s.policy->mayLeaveDevice(to->uid) || s.library != library)
            co_return true;
        // The records and the document of one moment, the document built on a worker.
        const QStringList records = library->syncRecords();
        auto exporting = library->exportForSyncOffThread();
        const QJsonObject own = co_await std::move(exporting);
        auto naming = platform::readOffThread(platform::CancelToken(), [records, own] {
            QSet<QString> pushed(records.cbegin(), records.cend());
            for (const QString &record : playlistTrackRecordsOf(own.value(QStringLiteral("playlists")).toArray()))
                pushed.insert(record);
            return pushed;
        });
        const QSet<QString> pushedRecords = (co_await std::move(naming)).value_or(QSet<QString>());
        // The copy's favourites and playlists this device does not hold stay beside its own.
        const char *failed = "[MediaSync] Library push error: ";
        auto keeping = keepCopyEntries(*to, kLibrarySwitch, libraryCollection(library), own, failed);
        Kept kept = co_await keeping;
        if (!kept.data)
            co_return kept.ok;
        auto adding = withRemovals(libraryCollection(library), std::move(*kept.data));
        const QJsonObject data = co_await std::move(adding);
        QCoro::Task<Written> pushing = push(*to, kLibrarySwitch, "userLibrary", data, "[MediaSync] Pushed audio library", failed);
        const Written written = co_await std::move(pushing);
        if (written == Written::Landed && step.stillHolds()) {
            auto marking = markPushed("userLibrary", to->uid, records, pushedRecords, kept.loss, true);
            co_await std::move(marking);
        }
        co_return written != Written::Failed;
    }

    QCoro::Task<bool> pushPlayHistoryOnce()
    {
        auto loading = loadedStore(&Services::history);
        PlayHistoryService *history = co_await loading;
        if (history) {
            auto claiming = claimForCurrentAccount(historyCollection(history));
            co_await std::move(claiming);
        }
        const std::optional<Target> to = target(kHistorySwitch, "userPlayHistory");
        if (!to || !history)
            co_return true;
        const platform::SyncStep step(s.policy, to->uid);
        auto separating = separateAccounts(historyCollection(history), to->uid);
        co_await separating;
        // Another account signed in while records came back: nothing goes to this one's copy now.
        if (!s.policy || !s.policy->mayLeaveDevice(to->uid))
            co_return true;
        const QStringList records = history->syncRecords();
        auto bounding = platform::readOffThread(platform::CancelToken(), [exported = history->exportForSync()] { return boundedHistory(exported); });
        std::optional<QJsonObject> bounded = co_await std::move(bounding);
        if (!bounded || !step.stillHolds() || !target(kHistorySwitch, "userPlayHistory"))
            co_return true;
        auto adding = withRemovals(historyCollection(history), std::move(*bounded));
        const QJsonObject data = co_await std::move(adding);
        QCoro::Task<Written> pushing = push(*to, kHistorySwitch, "userPlayHistory", data, "[MediaSync] Pushed play history",
                                            "[MediaSync] Play-history push error: ");
        const Written written = co_await std::move(pushing);
        if (written == Written::Landed) {
            auto marking = markLedger("userPlayHistory", to->uid, records, step);
            co_await std::move(marking);
        }
        co_return written != Written::Failed;
    }

    QCoro::Task<bool> pushVideoPlaylistsOnce()
    {
        auto claiming = claimForCurrentAccount(videoPlaylistsCollection());
        co_await std::move(claiming);
        const std::optional<Target> to = target(kLibrarySwitch, "userVideoPlaylists");
        if (!to)
            co_return true;
        const platform::SyncStep step(s.policy, to->uid);
        auto separating = separateAccounts(videoPlaylistsCollection(), to->uid);
        co_await separating;
        // Another account signed in while records came back: nothing goes to this one's copy now.
        if (!s.policy || !s.policy->mayLeaveDevice(to->uid))
            co_return true;
        const QJsonArray playlists = s.videoPlaylists.exportForSync();
        // The copy's playlists this device does not hold stay beside its own.
        const char *failed = "[MediaSync] Video-playlist push error: ";
        auto keeping = keepCopyEntries(*to, kLibrarySwitch, videoPlaylistsCollection(), {{QStringLiteral("playlists"), playlists}}, failed);
        Kept kept = co_await keeping;
        if (!kept.data)
            co_return kept.ok;
        auto adding = withRemovals(videoPlaylistsCollection(), std::move(*kept.data));
        const QJsonObject data = co_await std::move(adding);
        QCoro::Task<Written> pushing = push(*to, kLibrarySwitch, "userVideoPlaylists", data, "[MediaSync] Pushed video playlists", failed);
        const Written written = co_await std::move(pushing);
        if (written == Written::Landed && step.stillHolds()) {
            const QStringList ids = playlistIdsOf(playlists);
            auto marking = markPushed("userVideoPlaylists", to->uid, ids, QSet<QString>(ids.cbegin(), ids.cend()), kept.loss,
                                      bool(s.videoPlaylists.revision));
            co_await std::move(marking);
        }
        co_return written != Written::Failed;
    }

    QCoro::Task<bool> pullLibrary()
    {
        const char *failed = "[MediaSync] Library pull error: ";
        const std::optional<Target> from = target(kLibrarySwitch, "userLibrary");
        if (!from || !s.library)
            co_return true;
        auto loading = loadedStore(&Services::library);
        LibraryService *library = co_await loading;
        if (!library)
            co_return true;
        auto separating = separateAccounts(libraryCollection(library), from->uid);
        co_await separating;
        Pulled pulled = co_await readForPull(*from, failed);
        if (!pulled.data)
            co_return pulled.ok;
        if (s.library != library)
            co_return true;
        auto leaving = withoutRemoved(libraryCollection(library), *from, kLibrarySwitch, std::move(*pulled.data));
        pulled = co_await std::move(leaving);
        if (!pulled.data)
            co_return pulled.ok;
        const std::optional<QJsonArray> favourites = arrayField(*pulled.data, QStringLiteral("favourites"));
        const std::optional<QJsonArray> playlists = arrayField(*pulled.data, QStringLiteral("playlists"));
        if (!favourites || !playlists) {
            logFailure(failed, QStringLiteral("\"favourites\" and \"playlists\" must be arrays"));
            co_return false;
        }
        const platform::SyncStep step(s.policy, from->uid);
        auto merging = library->applyRemoteSync(*favourites, *playlists);
        const std::optional<QSet<QString>> merged = co_await std::move(merging);
        // Not merged, gone, or the data or the account changed while it merged: nothing is recorded as
        // synced (a record marked so and not held would read as removed here).
        if (!merged || s.library != library || !step.stillHolds() || !s.policy || s.policy->syncUid() != from->uid) {
            qCInfo(lcLibrary).noquote() << "[MediaSync] Library pull dropped: the library or the account changed while it merged";
            co_return true;
        }
        const QSet<QString> &leftOut = *merged;
        // What the full library left out is not this device's copy (it would read as removed here).
        QStringList records = libraryRecordsOf(*favourites, *playlists);
        records.removeIf([&leftOut](const QString &record) { return leftOut.contains(record); });
        // The ledger and the last-synced set, on a worker over copies of them and of the library as it
        // holds them now.
        const Collection c = libraryCollection(library);
        const quint64 revision = c.revision();
        auto exporting = library->exportForSyncOffThread();
        const QJsonObject own = co_await std::move(exporting);
        const QStringList marked = records;
        records.append(playlistTrackRecordsOf(*playlists, leftOut));
        const QDateTime now = platform::Clock::instance().now().toUTC();
        const auto mark = [uid = from->uid, marked, records, now, c](platform::PrefsStore &store, const QJsonObject &held) {
            ledgerIn(store, "userLibrary").markSynced(uid, marked);
            addLastSynced(store, "userLibrary", uid, now, records, recordsOf(c, held));
            return true;
        };
        // The library or the values changed meanwhile: marked here, against what it holds now, unless
        // the data was deleted or the account changed since the merge.
        auto marking = overStoredCopies<bool>(
            {ledgerKey("userLibrary"), lastSyncedKey("userLibrary")}, [mark, own](platform::PrefsStore &store) { return mark(store, own); },
            [c, revision] { return c.revision() == revision; }, [this, mark, c, step] { return step.stillHolds() && !storeGone(c) && mark(prefsOfSync(), c.exported()); });
        co_await std::move(marking);
        qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged audio library";
        co_return true;
    }

    QCoro::Task<bool> pullPlayHistory()
    {
        const char *failed = "[MediaSync] Play-history pull error: ";
        const std::optional<Target> from = target(kHistorySwitch, "userPlayHistory");
        if (!from || !s.history)
            co_return true;
        const platform::SyncStep step(s.policy, from->uid);
        auto loading = loadedStore(&Services::history);
        PlayHistoryService *history = co_await loading;
        if (!history)
            co_return true;
        auto separating = separateAccounts(historyCollection(history), from->uid);
        co_await separating;
        Pulled pulled = co_await readForPull(*from, failed);
        if (!pulled.data)
            co_return pulled.ok;
        auto leaving = withoutRemoved(historyCollection(history), *from, kHistorySwitch, std::move(*pulled.data));
        pulled = co_await std::move(leaving);
        if (!pulled.data)
            co_return pulled.ok;
        const std::optional<QJsonObject> artists = mapField(*pulled.data, QStringLiteral("artists"));
        const std::optional<QJsonArray> recent = arrayField(*pulled.data, QStringLiteral("recent"));
        if (!artists || !recent) {
            logFailure(failed, QStringLiteral("\"artists\" must be a map and \"recent\" an array"));
            co_return false;
        }
        try {
            co_await s.history->applyRemoteSync(*artists, *recent);
        } catch (const std::exception &e) {
            logFailure(failed, QString::fromUtf8(e.what()));
            co_return false;
        }
        // The history's load, which the merge waits for, may outlast a deletion of all data.
        auto marking = markLedger("userPlayHistory", from->uid, historyRecordsOf(*artists, *recent), step);
        co_await std::move(marking);
        qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged play history";
        co_return true;
    }

    QCoro::Task<bool> pullVideoPlaylists()
    {
        const char *failed = "[MediaSync] Video-playlist pull error: ";
        const std::optional<Target> from = target(kLibrarySwitch, "userVideoPlaylists");
        if (!from)
            co_return true;
        auto separating = separateAccounts(videoPlaylistsCollection(), from->uid);
        co_await separating;
        Pulled pulled = co_await readForPull(*from, failed);
        if (!pulled.data)
            co_return pulled.ok;
        auto leaving = withoutRemoved(videoPlaylistsCollection(), *from, kLibrarySwitch, std::move(*pulled.data));
        pulled = co_await std::move(leaving);
        if (!pulled.data)
            co_return pulled.ok;
        const std::optional<QJsonArray> playlists = arrayField(*pulled.data, QStringLiteral("playlists"));
        if (!playlists) {
            logFailure(failed, QStringLiteral("\"playlists\" must be an array"));
            co_return false;
        }
        try {
            co_await s.videoPlaylists.applyRemoteSync(*playlists);
        } catch (const std::exception &e) {
            logFailure(failed, QString::fromUtf8(e.what()));
            co_return false;
        }
        syncedRecords("userVideoPlaylists").markSynced(from->uid, playlistIdsOf(*playlists));
        const QStringList held = heldRecords(videoPlaylistsCollection());
        addLastSynced(prefsOfSync(), "userVideoPlaylists", from->uid, platform::Clock::instance().now().toUTC(), playlistIdsOf(*playlists),
                      QSet<QString>(held.cbegin(), held.cend()));
        qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged video playlists";
        co_return true;
    }

    QCoro::Task<bool> pushLibrary() { return oneAtATime(&PushGates::library, &State::pushLibraryOnce); }
    QCoro::Task<bool> pushPlayHistory() { return oneAtATime(&PushGates::history, &State::pushPlayHistoryOnce); }
    QCoro::Task<bool> pushVideoPlaylists() { return oneAtATime(&PushGates::videoPlaylists, &State::pushVideoPlaylistsOnce); }

    QCoro::Task<bool> pushAll()
    {
        // Started together; each handles its own failure.
        QCoro::Task<bool> library = pushLibrary();
        QCoro::Task<bool> history = pushPlayHistory();
        QCoro::Task<bool> videos = pushVideoPlaylists();
        const bool a = co_await std::move(library);
        const bool b = co_await std::move(history);
        const bool c = co_await std::move(videos);
        co_return a &&b &&c;
    }

    QCoro::Task<bool> pullAll()
    {
        QCoro::Task<bool> library = pullLibrary();
        QCoro::Task<bool> history = pullPlayHistory();
        QCoro::Task<bool> videos = pullVideoPlaylists();
        const bool a = co_await std::move(library);
        const bool b = co_await std::move(history);
        const bool c = co_await std::move(videos);
        co_return a &&b &&c;
    }
};

namespace {
// An operation of the sync, holding its state until it ends.
QCoro::Task<bool> holding(std::shared_ptr<MediaSyncService::State> state, QCoro::Task<bool> (MediaSyncService::State::*op)())
{
    const bool ok = co_await ((*state).*op)();
    co_return ok;
}
} // namespace

MediaSyncService::MediaSyncService(Services services)
    : m_state(std::make_shared<State>(std::move(services)))
{
    if (m_state->s.prefs)
        m_state->resumePutBack(*m_state->s.prefs);
}

MediaSyncService::~MediaSyncService()
{
    platform::PrefsStore *prefs = m_state->s.prefs;
    // Work still running finds no services and ends without touching them again.
    m_state->s = Services();
    // Tracks put back whose batch still waits for its worker leave the synced set now, as the saves do.
    if (prefs)
        m_state->storeForgottenNow(*prefs);
}

QCoro::Task<bool> MediaSyncService::pushLibrary() { return holding(m_state, &State::pushLibrary); }
QCoro::Task<bool> MediaSyncService::pushPlayHistory() { return holding(m_state, &State::pushPlayHistory); }
QCoro::Task<bool> MediaSyncService::pushVideoPlaylists() { return holding(m_state, &State::pushVideoPlaylists); }
QCoro::Task<bool> MediaSyncService::pullLibrary() { return holding(m_state, &State::pullLibrary); }
QCoro::Task<bool> MediaSyncService::pullPlayHistory() { return holding(m_state, &State::pullPlayHistory); }
QCoro::Task<bool> MediaSyncService::pullVideoPlaylists() { return holding(m_state, &State::pullVideoPlaylists); }
QCoro::Task<bool> MediaSyncService::pushAll() { return holding(m_state, &State::pushAll); }
QCoro::Task<bool> MediaSyncService::pullAll() { return holding(m_state, &State::pullAll); }

QString MediaSyncService::syncedRecordsKey(QLatin1StringView collection)
{
    return QStringLiteral("media_synced_") + collection;
}

void MediaSyncService::forgetSyncedTrack(const QString &record)
{
    if (m_state->s.prefs)
        m_state->forgetSyncedTrack(*m_state->s.prefs, record);
}

void MediaSyncService::setStoredWorkWatchForTests(std::function<void(const QStringList &keys)> watch)
{
    const std::lock_guard<std::mutex> locked(m_state->storedWorkWatch->lock);
    m_state->storedWorkWatch->watch = std::move(watch);
}

int MediaSyncService::pushesUnderWay() const { return m_state->pushesStarted; }

void MediaSyncService::startLibraryPush() { m_state->startPush(pushLibrary()); }
void MediaSyncService::startPlayHistoryPush() { m_state->startPush(pushPlayHistory()); }
void MediaSyncService::startVideoPlaylistsPush() { m_state->startPush(pushVideoPlaylists()); }

} // namespace corvane::library
