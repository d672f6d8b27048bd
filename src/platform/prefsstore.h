#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvane::platform {

// The key-value preferences store every service reads at start-up. Values are kept typed (bool,
// int, double, string, string list). Reads answer from memory at once; writes change memory at once
// and are handed to persist(), which the file backend overrides. This base class on its own is the
// in-memory store that tests use.
class PrefsStore : public QObject {
    Q_OBJECT
public:
    explicit PrefsStore(QObject *parent = nullptr);
    ~PrefsStore() override;

    // The store the composition root installed (an in-memory one until then).
    static PrefsStore &instance();
    static void setInstance(PrefsStore *store);

    bool contains(const QString &key) const;
    QStringList keys() const;
    QVariant value(const QString &key) const;

    // A missing key or a value stored with another type gives std::nullopt (ints read as doubles too).
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

signals:
    void valueChanged(const QString &key);

protected:
    // Called after every change with the whole current contents; the file backend writes them.
    virtual void persist(const QHash<QString, QVariant> &values);
    // For backends: replace the contents without persisting or notifying (used when loading).
    void replaceAll(const QHash<QString, QVariant> &values);
    const QHash<QString, QVariant> &values() const { return m_values; }

private:
    void store(const QString &key, const QVariant &value);

    QHash<QString, QVariant> m_values;
};

} // namespace corvane::platform
