#pragma once

#include "home/bgtheme.h"
#include "home/homebackgroundnotifier.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::home {

class HomeBackgroundNotifier;
class CustomiseSheetState;

// The themes the customise sheet offers, in catalogue order, with the marks of each tile (pending,
// applied, selected, download progress). The sheet's state owns it and refreshes it.
class ThemeGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        ThemeRole = Qt::UserRole + 1,
        ThemeIdRole,
        LabelRole,
        PendingRole,
        AppliedRole,
        SelectedRole,
        ProgressRole, // -1 without a download of this sheet
    };

    explicit ThemeGridModel(CustomiseSheetState *sheet);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setThemes(QList<BgTheme> themes);
    // The marks changed (pending, applied or progress): every row is told.
    void refreshMarks();
    // The interface language changed: every row's name is told, and the sheet's own names.
    void refreshLabels();
    const QList<BgTheme> &themes() const { return m_themes; }

private:
    CustomiseSheetState *m_sheet;
    QList<BgTheme> m_themes;
};

// The home customise sheet's state: the mode (same for both, light, dark), the staged theme and
// its commit through HomeBackgroundNotifier, the user's own photo, reset with undo, the category
// chips, the search text and the grid's themes. CustomiseSheet.qml lays it out and shows the message
// bars it asks for. It stores nothing of its own.
class CustomiseSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::home::HomeBackgroundNotifier *background READ background WRITE setBackground NOTIFY backgroundChanged)
    // The app theme's brightness.
    Q_PROPERTY(bool appDark READ appDark WRITE setAppDark NOTIFY modeChanged)
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool modeDark READ modeDark NOTIFY modeChanged)
    Q_PROPERTY(QString pendingId READ pendingId NOTIFY selectionChanged)
    Q_PROPERTY(bool hasUnappliedSelection READ hasUnappliedSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString appliedId READ appliedIdForTab NOTIFY selectionChanged)
    Q_PROPERTY(corvane::home::BgTheme previewTheme READ previewTheme NOTIFY selectionChanged)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY selectionChanged)
    Q_PROPERTY(bool pickingPhoto READ pickingPhoto NOTIFY pickingPhotoChanged)
    Q_PROPERTY(int selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    // The chips to show: {category, labelKey} in chip order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY filterChanged)
    Q_PROPERTY(QAbstractListModel *themes READ themesModel CONSTANT)
    Q_PROPERTY(bool toolsOpen READ toolsOpen NOTIFY toolsChanged)
    Q_PROPERTY(bool autoCardOpen READ autoCardOpen NOTIFY toolsChanged)
    Q_PROPERTY(QVariantMap progressById READ progressById NOTIFY selectionChanged)
    Q_PROPERTY(QStringList warmUrls READ warmUrls NOTIFY warmUrlsChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    // Dim and blur can be changed unless the default is previewed.
    Q_PROPERTY(bool adjustEnabled READ adjustEnabled NOTIFY selectionChanged)
    Q_PROPERTY(QString toolsSummary READ toolsSummary NOTIFY selectionChanged)
    // The automatic change's intervals in menu order: {minutes, labelKey}.
    Q_PROPERTY(QVariantList intervalChoices READ intervalChoices CONSTANT)
public:
    explicit CustomiseSheetState(QObject *parent = nullptr);
    ~CustomiseSheetState() override;

    HomeBackgroundNotifier *background() const { return m_background; }
    void setBackground(HomeBackgroundNotifier *background);
    bool appDark() const { return m_appDark; }
    void setAppDark(bool dark);
    int mode() const { return m_mode; }
    // Mode 0 follows the app's brightness, mode 1 is light, mode 2 dark.
    bool modeDark() const { return m_mode == 0 ? m_appDark : m_mode == 2; }
    QString pendingId() const { return m_pendingId; }
    bool pickingPhoto() const { return m_pickingPhoto; }
    int selectedCategory() const { return int(m_selectedCategory); }
    void setSelectedCategory(int category);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool toolsOpen() const { return m_toolsOpen; }
    bool autoCardOpen() const { return m_autoCardOpen; }
    QVariantMap progressById() const;
    std::optional<double> progressFor(const QString &id) const;
    QStringList warmUrls() const { return m_warmUrls; }
    QString warmKey() const { return m_warmKey; }
    bool isOpen() const { return m_open; }
    QAbstractListModel *themesModel() { return &m_model; }
    const ThemeGridModel &grid() const { return m_model; }

    QString appliedIdForTab() const;
    bool hasUnappliedSelection() const;
    BgTheme previewTheme() const;
    QString previewLabel() const { return themeLabel(previewTheme()); }
    // Which slots a commit writes in the current mode.
    bool commitForLight() const { return m_mode != 2; }
    bool commitForDark() const { return m_mode != 1; }

    // The themes offered for the mode's brightness, the chip and the search text, in catalogue order.
    QList<BgTheme> filtered() const;
    static bool offered(const BgTheme &theme, BgCategory category, bool dark);
    static bool hasVisibleThemes(BgCategory category, bool dark);
    QVariantList chips() const;
    // The chips' order and the ids of the "most used" chip.
    static const QList<BgCategory> &chipOrder();
    static const QStringList &mostUsedThemeIds();
    // Grid columns: 5 from 900 wide, 4 from 650, 3 from 430, else 2; more while a row outgrows height.
    Q_INVOKABLE static int themeGridColumns(double width, double height = 0);
    // The tools header's summary: dim in percent and blur in pixels, both rounded.
    QString toolsSummary() const;
    bool adjustEnabled() const { return !previewTheme().isDefault(); }
    static QVariantList intervalChoices();
    // A text of the themes catalog, for the sheet's labels and messages.
    Q_INVOKABLE static QString themesText(const QString &key);
    // The text key of an interval of the automatic change.
    Q_INVOKABLE static QString autoIntervalLabel(int minutes);

    // After the first frame: separate backgrounds open on the segment of the app's brightness.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void close();
    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void onTileSelected(const QString &themeId);
    // The set button.
    Q_INVOKABLE void commit();
    Q_INVOKABLE void pickPhoto();
    Q_INVOKABLE void reset();
    // The reset bar's action.
    Q_INVOKABLE void undoReset();
    Q_INVOKABLE void toggleTools();
    Q_INVOKABLE void toggleAutoCard();
    // An interval chosen in the automatic change's menu; it also turns the change on.
    Q_INVOKABLE void chooseInterval(int minutes);
    Q_INVOKABLE void clearQuery() { setQuery({}); }
    // Runs the thumbnail warm-up (after a dependency, chip or mode change).
    Q_INVOKABLE void warmThumbs();

    QCoro::Task<> applyPending();
    QCoro::Task<> pickCustomImage();
    QCoro::Task<> resetNow();
    QCoro::Task<> undo();
    QCoro::Task<> restoreThemeById(QString themeId, bool forDark, bool forLight);

signals:
    void backgroundChanged();
    void modeChanged();
    void selectionChanged();
    void pickingPhotoChanged();
    void filterChanged();
    void toolsChanged();
    void warmUrlsChanged();
    void isOpenChanged();
    // For the view: hide the bar shown and show this one (key of the themes catalog).
    void messageRequested(const QString &textKey, int durationMs, const QString &actionKey);

private:
    struct ResetMemory {
        bool sameForBoth = true;
        QString lightThemeId;
        QString darkThemeId;
        QString themeId;
        bool modeZero = true;
        bool dark = false;
    };

    // Applies a theme by its kind (solid, gradient, media); false when it failed, nothing when there
    // is nothing to apply.
    QCoro::Task<std::optional<bool>> applyTheme(BgTheme theme, bool forDark, bool forLight);
    void setPending(const QString &id);
    void setPickingPhoto(bool picking);
    void refilter();

    QPointer<HomeBackgroundNotifier> m_background;
    ThemeGridModel m_model{this};
    BgCategory m_selectedCategory = BgCategory::all;
    int m_mode = 0;
    bool m_appDark = false;
    QString m_pendingId;
    QHash<QString, double> m_progressById;
    bool m_pickingPhoto = false;
    bool m_toolsOpen = false;
    bool m_autoCardOpen = false;
    QString m_warmKey;
    QStringList m_warmUrls;
    QString m_query;
    bool m_open = true;
    std::optional<ResetMemory> m_reset;
};

} // namespace corvane::home
