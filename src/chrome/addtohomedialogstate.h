#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::navigation {
class ShortcutService;
}

namespace corvane::chrome {

// The add-to-home sheet: the name and address of the page to pin to the start page, its favicon
// for the preview, the one validation message, and the add itself (through the start page's own
// shortcut writer, so both share one list and one set of defaults).
class AddToHomeDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialUrl READ initialUrl WRITE setInitialUrl NOTIFY initialUrlChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString faviconUrl READ faviconUrl NOTIFY faviconUrlChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY nameChanged)
public:
    enum class Outcome { Added,
                         AlreadyThere,
                         Failed };
    Q_ENUM(Outcome)

    // As QML makes it: the add goes through the writer of its engine's start-page stores.
    explicit AddToHomeDialogState(QObject *parent = nullptr);
    explicit AddToHomeDialogState(navigation::ShortcutService &shortcuts, QObject *parent = nullptr);

    QString initialUrl() const { return m_initialUrl; }
    // Fills both fields: the name is the address's host without its first "www.".
    void setInitialUrl(const QString &url);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString faviconUrl() const { return m_favicon; }
    QString errorText() const { return m_error; }
    QString previewLabel() const;

    // The host of the address without its first "www."; empty for an address without a host.
    Q_INVOKABLE static QString domain(const QString &url);
    // Validates and adds; finished() tells the outcome (nothing on a validation message).
    Q_INVOKABLE void submit();
    // The message for an outcome ("name" added / is already on Home / could not be saved).
    static QString outcomeText(Outcome outcome, const QString &name);

signals:
    void initialUrlChanged();
    void nameChanged();
    void urlChanged();
    void faviconUrlChanged();
    void errorTextChanged();
    void finished(corvane::chrome::AddToHomeDialogState::Outcome outcome, const QString &text);

private:
    void updateFavicon(const QString &url);
    void setError(const QString &text);
    navigation::ShortcutService &shortcuts() const;

    navigation::ShortcutService *m_shortcuts = nullptr;
    QString m_initialUrl;
    QString m_name;
    QString m_url;
    QString m_favicon;
    QString m_error;
};

} // namespace corvane::chrome
