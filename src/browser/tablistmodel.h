#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace corvane::browser {

class BrowserTab;

// The tab list as a model for the tab strip and the web area. The page state owns the tabs and
// changes the list only through this model.
class TabListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the browser page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TabRole = Qt::UserRole + 1,
                IdRole,
                TitleRole,
                UrlRole,
                IncognitoRole,
                PinnedRole,
                LoadingRole,
                ProgressRole };

    explicit TabListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_tabs.size()); }
    const QList<BrowserTab *> &tabs() const { return m_tabs; }
    BrowserTab *at(int index) const { return m_tabs.value(index); }
    int indexOf(const BrowserTab *tab) const;
    int indexOfId(const QString &id) const;

    void insert(int index, BrowserTab *tab);
    BrowserTab *take(int index);
    bool move(int from, int to);

signals:
    void countChanged();

private:
    void watch(BrowserTab *tab);
    QList<BrowserTab *> m_tabs;
};

} // namespace corvane::browser
