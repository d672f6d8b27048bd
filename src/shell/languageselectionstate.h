#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// One of the 36 interface languages.
struct Lang {
    QString code;
    QString name;
    QString nativeName;
    QString flag;
};
const QList<Lang> &languages();
// The language of this code as the interface language uiCode names it, capitalised for a list
// ("Russisch" in German, "Russian" in English); the English name when ICU has none.
QString languageNameIn(const Lang &lang, const QString &uiCode);

// The rows the language screen shows (the languages matching the query, in list order).
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by LanguageSelectionState")
public:
    enum Role { CodeRole = Qt::UserRole + 1,
                NameRole,
                NativeNameRole,
                FlagRole,
                ShowNativeRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<Lang> rows);
    const QList<Lang> &rows() const { return m_rows; }
    // Names the rows in this interface language; the native names stay as they are.
    void setDisplayLanguage(const QString &uiCode);
    QString shownName(int row) const { return m_shown.value(row); }

private:
    void nameRows();

    QList<Lang> m_rows;
    QStringList m_shown;
    QString m_uiCode = QStringLiteral("en");
};

// The language selection page: search, highlight and pick. Picking applies the language to the
// whole app, stores it and asks the view to close 300 ms later.
class LanguageSelectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(corvane::shell::LanguageListModel *model READ model CONSTANT)
    Q_PROPERTY(QString headerText READ headerText NOTIFY selectedChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY selectedChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY selectedChanged)
public:
    explicit LanguageSelectionState(QObject *parent = nullptr);

    QString selected() const { return m_selected; }
    bool busy() const { return m_busy; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    LanguageListModel *model() { return &m_model; }
    QString headerText() const;
    QString searchHint() const;
    QString loadingText() const;

    // Highlights the language of this app locale code when it is in the list.
    Q_INVOKABLE void highlightCurrent(const QString &appLocaleCode);
    Q_INVOKABLE void pick(const QString &code);
    // A hairline follows the row unless it is the last, the highlighted one, or above it.
    Q_INVOKABLE bool separatorAfter(int row, const QString &selected) const;
    QCoro::Task<> pickLanguage(QString code);

    // The languages whose English, native or shown name (in uiCode) contains the query.
    static QList<Lang> filter(const QString &query, const QString &uiCode = QStringLiteral("en"));

signals:
    void selectedChanged();
    void busyChanged();
    void queryChanged();
    // The page should close itself now.
    void closeRequested();

private:
    LanguageListModel m_model;
    QString m_selected = QStringLiteral("en");
    bool m_busy = false;
    QString m_query;
};

} // namespace corvane::shell
