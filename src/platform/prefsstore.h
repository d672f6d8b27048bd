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
//
// Every stored text is held to kMaxValueChars, here, where every value is written and (through
// the file backend) read: a write past it is refused with a log and the value before it stays;
// a file holding one past it has that value left out and the others read.
class PrefsStore : public QObject {
    Q_OBJECT
public:
    // The most characters one value may hold (a string, or a string list's items together).
    static constexpr qsizetype kMaxValueChars = 16 * 1024 * 1024;
    // The characters a value holds, as the cap counts them (0 for a bool or a number).
    static qsizetype charsOf(const QVariant &value);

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
    // False when the value is past kMaxValueChars: it is not stored, and the one before it stays.
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

signals:
    void valueChanged(const QString &key);

protected:
    // Called after every change with the whole current contents; the file backend writes them.
    virtual void persist(const QHash<QString, QVariant> &values);
    // Called just before persist() with the key the change touched; wholeReplace when clear()
    // replaced every key at once (key is then empty).
    virtual void noteChange(const QString &key, bool wholeReplace);
    // For backends: replace the contents without persisting or notifying (used when loading).
    void replaceAll(const QHash<QString, QVariant> &values);
    const QHash<QString, QVariant> &values() const { return m_values; }

private:
    bool store(const QString &key, const QVariant &value);

    QHash<QString, QVariant> m_values;
};

} // namespace corvane::platform
