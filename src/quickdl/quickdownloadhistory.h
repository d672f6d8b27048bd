#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::quickdl {

// The quick-download screen's history of analysed links: newest first, no repeats, at most 50, kept
// in the preferences; the section's open state and its actions (copy a link, keep it among the saved
// links, clear the list). The screen holds it, passes its signals on and answers for it to the view.
class QuickDownloadHistory : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList urls READ urls NOTIFY changed)
    Q_PROPERTY(QStringList shown READ shown NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
public:
    static constexpr int kCap = 50;
    static inline const QString key = QStringLiteral("download_history_urls");

    // Keeps a link among the saved links (true when stored); none: nothing is stored.
    using StoreLink = std::function<QCoro::Task<bool>(QString url, QString title)>;
    // Copied links go to clipboard.
    QuickDownloadHistory(StoreLink storeLink, platform::Clipboard &clipboard, QObject *parent = nullptr);

    // Reads the stored list.
    void load();
    const QStringList &urls() const { return m_urls; }
    // The entries the section shows: the newest ten.
    QStringList shown() const { return m_urls.mid(0, 10); }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Closes the section without a word, for a caller that announces its own change.
    void collapse() { setExpanded(false); }

    // Puts a link first (a link already listed, or no link at all, changes nothing).
    void add(const QString &link);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void copy(const QString &link);
    QCoro::Task<void> store(QString link);
    // The entry's link among the saved links, from the view.
    Q_INVOKABLE void storeLink(const QString &link) { store(link); }

signals:
    void changed();
    void toastRequested(const QString &message, bool isSuccess);

private:
    StoreLink m_storeLink;
    platform::Clipboard &m_clipboard;
    QStringList m_urls;
    bool m_expanded = false;
};

} // namespace corvane::quickdl
