#include "platform/prefsstore.h"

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
    if (g_instance == this)
        g_instance = nullptr;
}

PrefsStore &PrefsStore::instance()
{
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
void PrefsStore::setString(const QString &key, const QString &value) { store(key, QVariant(value)); }
void PrefsStore::setStringList(const QString &key, const QStringList &value) { store(key, QVariant(value)); }

void PrefsStore::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    persist(m_values);
    emit valueChanged(key);
}

void PrefsStore::clear()
{
    const QStringList old = m_values.keys();
    if (old.isEmpty())
        return;
    m_values.clear();
    persist(m_values);
    for (const QString &key : old)
        emit valueChanged(key);
}

void PrefsStore::persist(const QHash<QString, QVariant> &) {}

void PrefsStore::replaceAll(const QHash<QString, QVariant> &values) { m_values = values; }

void PrefsStore::store(const QString &key, const QVariant &value)
{
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && it->typeId() == value.typeId() && *it == value)
        return;
    m_values.insert(key, value);
    persist(m_values);
    emit valueChanged(key);
}

} // namespace corvane::platform
