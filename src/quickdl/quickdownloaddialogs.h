#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace corvane::quickdl {

// The quick-download screen's one open dialog: which it is, the link and site it is about, and the
// title, body and buttons it shows. The screen opens and closes it and acts on its buttons.
class QuickDownloadDialogs : public QObject {
    Q_OBJECT
public:
    // The same values, in the same order, as the screen's own Dialog.
    enum class Kind { None, SignInRequired, SessionExpired, UnsupportedSignIn, DownloadFailed, Torrent };

    explicit QuickDownloadDialogs(QObject *parent = nullptr);

    void open(Kind kind, const QString &link, const QString &domain, const QString &platformName);
    void close();

    Kind kind() const { return m_kind; }
    QString link() const { return m_link; }
    QString domain() const { return m_domain; }
    QString platformName() const { return m_platformName; }
    QString title() const;
    QString body() const;
    // The buttons in order: maps of action, text and primary.
    QVariantList buttons() const;

signals:
    void changed();

private:
    Kind m_kind = Kind::None;
    QString m_link;
    QString m_domain;
    QString m_platformName;
};

} // namespace corvane::quickdl
