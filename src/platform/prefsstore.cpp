/*
 * Keeps typed preference values in a hash in memory and tells listeners about changes. The setters
 * go through store(), which refuses oversized texts and ignores unchanged values; a real change
 * there, in remove() or in clear() updates the hash, then calls noteChange() and persist(), then
 * emits valueChanged(). The typed getters answer nothing when the key is missing or holds another
 * type.
 */
#include "platform/prefsstore.h"

#include "platform/logging.h"

namespace corvane::platform {

namespace {
PrefsStore *g_instance = nullptr;
}

PrefsStore::PrefsStore(QObject *parent)
    : QObject(parent)
{
}

PrefsStore::~PrefsStore()
{
    // Only the installed store uninstalls itself; destroying another one leaves the current one in
    // place.
    if (g_instance == this)
        g_instance = nullptr;
}

PrefsStore &PrefsStore::instance()
{
    // With none installed, one fallback is made and installed. After setInstance(nullptr) the same
    // fallback returns, with the values it held.
    if (!g_instance) {
        static PrefsStore fallback;
        g_instance = &fallback;
    }
    return *g_instance;
}

void PrefsStore::setInstance(PrefsStore *store) { g_instance = store; }

bool PrefsStore::contains(const QString &key) const { return m_values.contains(key); }

QStringList PrefsStore::keys() const { return m_values.keys(); }

QVariant PrefsStore::value(const QString &key) const { return m_values.value(key); }

std::optional<bool> PrefsStore::getBool(const QString &key) const
{
    const auto it = m_values.constFind(key);
    // No conversion: a text such as "true" is not a bool here.
    if (it == m_values.constEnd() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> PrefsStore::getInt(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->toLongLong();
}

std::optional<double> PrefsStore::getDouble(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    // A whole number is accepted too, so 2 stored by setInt() reads as 2.0; getInt() does not take
    // a double in return.
    if (it->typeId() == QMetaType::Double || it->typeId() == QMetaType::LongLong)
        return it->toDouble();
    return std::nullopt;
}

std::optional<QString> PrefsStore::getString(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<QStringList> PrefsStore::getStringList(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return it->toStringList();
}

void PrefsStore::setBool(const QString &key, bool value) { store(key, QVariant(value)); }
void PrefsStore::setInt(const QString &key, qint64 value) { store(key, QVariant(value)); }
void PrefsStore::setDouble(const QString &key, double value) { store(key, QVariant(value)); }
bool PrefsStore::setString(const QString &key, const QString &value) { return store(key, QVariant(value)); }
bool PrefsStore::setStringList(const QString &key, const QStringList &value) { return store(key, QVariant(value)); }

// Counts UTF-16 units: a list of "ab" and "cde" gives 5. Other types give 0, so the cap does not
// touch them.
qsizetype PrefsStore::charsOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString().size();
    if (value.typeId() != QMetaType::QStringList)
        return 0;
    qsizetype chars = 0;
    for (const QString &item : value.toStringList())
        chars += item.size();
    return chars;
}

void PrefsStore::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    noteChange(key, false);
    persist(m_values);
    emit valueChanged(key);
}

void PrefsStore::clear()
{
    // The names are copied first, since the signals after the hash is emptied still need them.
    const QStringList old = m_values.keys();
    if (old.isEmpty())
        return;
    m_values.clear();
    noteChange({}, true);
    persist(m_values);
    for (const QString &key : old)
        emit valueChanged(key);
}

void PrefsStore::persist(const QHash<QString, QVariant> &) {}

void PrefsStore::noteChange(const QString &, bool) {}

// Bypasses the cap, noteChange(), persist() and valueChanged(): listeners are not told.
void PrefsStore::replaceAll(const QHash<QString, QVariant> &values) { m_values = values; }

bool PrefsStore::store(const QString &key, const QVariant &value)
{
    if (const qsizetype chars = charsOf(value); chars > kMaxValueChars) {
        qCCritical(lcPlatform).noquote() << "Preference" << key << "not saved:" << chars << "characters, past the cap of"
                                         << kMaxValueChars << "(the value before it stays)";
        return false;
    }
    const auto it = m_values.constFind(key);
    // The types are compared as well because QVariant finds 1 and 1.0 equal; without that,
    // setDouble() over an equal integer would leave the integer type in place.
    if (it != m_values.constEnd() && it->typeId() == value.typeId() && *it == value)
        return true;
    m_values.insert(key, value);
    noteChange(key, false);
    persist(m_values);
    emit valueChanged(key);
    return true;
}

} // namespace corvane::platform
