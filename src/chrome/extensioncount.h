#pragma once

#include <QObject>
#include <QPointer>

namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::chrome {

// The user's installed extensions and scripts in a store: its visible entries other than the
// built-in page scripts, counted anew on each of the store's events and announced when the count
// changes. Without a store it counts none.
class ExtensionCount : public QObject {
    Q_OBJECT
public:
    explicit ExtensionCount(QObject *parent = nullptr);

    // Counts this store from now on.
    void follow(filtering::UserScriptService &scripts);
    int count() const { return m_count; }
    filtering::UserScriptService *scripts() const;
    // The same count read once from a store.
    static int of(filtering::UserScriptService &scripts);

signals:
    void changed();

private:
    void recount();

    QPointer<filtering::UserScriptService> m_scripts;
    int m_count = 0;
};

} // namespace corvane::chrome
