#pragma once

#include "browser/tabgroup.h"
#include "navigation/newgroupcolours.h"
#include "navigation/tabsselection.h"
#include "navigation/tabsundotoast.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::navigation {

// One tab as the overview shows it. The pin flag is the overview's to flip (it reports the flip).
struct OverviewTab {
    QString id;
    QString url;
    QString title;
    bool isPinned = false;
    bool isIncognito = false;
};

// What the tab overview is shown over: the browser page, the start screen's tabs sheet or the
// tabs page. It gives the tabs, the current one, the thumbnails and the groups, and answers every
// action the overview reports. Positions are those of overviewTabs().
class TabsOverviewHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a host of the tab overview")
public:
    using QObject::QObject;

    virtual QList<OverviewTab> overviewTabs() const = 0;
    virtual int overviewCurrentIndex() const = 0;
    virtual QHash<QString, QByteArray> overviewThumbnails() const = 0;
    virtual QList<browser::TabGroup> overviewGroups() const = 0;

    virtual void selectTab(int index) = 0;
    virtual void closeTab(int index) = 0;
    virtual void newTab() = 0;
    virtual void newIncognitoTab() = 0;
    virtual void closeAll() = 0;
    virtual void openSettings() = 0;
    // A group with no members is to be removed.
    virtual void groupChanged(const browser::TabGroup &group) = 0;
    // The overview flipped the tab's pin; pinned is the new value.
    virtual void togglePin(int index, bool pinned) = 0;
    virtual void bookmarkTabs(const QList<OverviewTab> &tabs) = 0;
    // The undo of a close: a new tab on the address.
    virtual void openUrl(const QString &url, bool isPrivate) = 0;

signals:
    // The host's data changed; groupsReplaced: its group list is not the one the overview last read
    // (changed by someone other than the overview).
    void overviewChanged(bool groupsReplaced);
};

// The tab overview's state: which page shows (all tabs, the groups, one open group), search and
// the privacy filter, the working copy of the groups, drag and drop onto cards, selection mode and
// its bulk actions, and the undo toast. ChromeTabsView.qml lays it out; every change of tabs goes
// to the host, which answers with new data.
class ChromeTabsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::navigation::TabsOverviewHost *host READ host WRITE setHost NOTIFY hostChanged)
    // The app accent at the moment of use (the extension theme's when set, else the palette's).
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    // The colours the new-group dialog offers after the accent.
    Q_PROPERTY(QVariantList newGroupColours READ newGroupColours CONSTANT)
    Q_PROPERTY(int gridColumns READ gridColumns NOTIFY windowWidthChanged)
    Q_PROPERTY(int groupColumns READ groupColumns NOTIFY windowWidthChanged)
    Q_PROPERTY(bool showGroups READ showGroups WRITE setShowGroups NOTIFY viewChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    Q_PROPERTY(int privacyFilter READ privacyFilter WRITE setPrivacyFilter NOTIFY viewChanged)
    Q_PROPERTY(QString openGroupId READ openGroupId NOTIFY viewChanged)
    Q_PROPERTY(QString openGroupName READ openGroupName NOTIFY viewChanged)
    Q_PROPERTY(QColor openGroupColor READ openGroupColor NOTIFY viewChanged)
    // The card dragged, and the undo toast.
    Q_PROPERTY(corvane::navigation::TabsCardDrag *drag READ drag CONSTANT)
    Q_PROPERTY(corvane::navigation::TabsUndoToast *undo READ undo CONSTANT)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY viewChanged)
    Q_PROPERTY(int regularCount READ regularCount NOTIFY viewChanged)
    Q_PROPERTY(int privateCount READ privateCount NOTIFY viewChanged)
    // The shown page's cells. Tab cells: {kind: "tab", index, id, title, domain, url, isPinned,
    // isIncognito, isCurrent, thumbnail (a data URL or ""), groupColor, groupLabel, selected,
    // grouped, draggable}; group cells: {kind: "group", id, name, color, count, containsCurrent,
    // members (tab cells of its first four), memberIndices, overflow, createdAgo}.
    Q_PROPERTY(QVariantList items READ items NOTIFY viewChanged)
    Q_PROPERTY(QVariantList groupItems READ groupItems NOTIFY viewChanged)
    Q_PROPERTY(QVariantList openGroupItems READ openGroupItems NOTIFY viewChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY viewChanged)
    Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY viewChanged)
    // The selection mode: what is chosen, and what the bulk actions may do.
    Q_PROPERTY(corvane::navigation::TabsSelection *selection READ selection CONSTANT)
public:
    enum PrivacyFilter { All,
                         Regular,
                         Private };
    Q_ENUM(PrivacyFilter)

    static constexpr qint64 undoShownMs = TabsUndoToast::undoShownMs;
    static constexpr double pageSwipeSpeed = 240;
    static QVariantList newGroupColours() { return NewGroupColours::dialogChoices(); }

    explicit ChromeTabsViewState(QObject *parent = nullptr);
    ~ChromeTabsViewState() override;

    TabsOverviewHost *host() const { return m_host; }
    void setHost(TabsOverviewHost *host);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    int gridColumns() const { return gridColumnsFor(m_windowWidth); }
    int groupColumns() const { return std::min(3, gridColumnsFor(m_windowWidth)); }
    static int gridColumnsFor(double width);

    bool showGroups() const { return m_showGroups; }
    void setShowGroups(bool show);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int privacyFilter() const { return m_filter; }
    void setPrivacyFilter(int filter);
    TabsSelection *selection() { return &m_selection; }
    QString openGroupId() const { return m_openGroupId; }
    QString openGroupName() const;
    QColor openGroupColor() const;
    TabsCardDrag *drag() { return &m_drag; }
    TabsUndoToast *undo() { return &m_undo; }
    int tabCount() const { return int(m_tabs.size()); }
    int regularCount() const;
    int privateCount() const;
    QVariantList items() const;
    QVariantList groupItems() const;
    QVariantList openGroupItems() const;
    QString emptyTitle() const;
    QString emptyDescription() const;

    // What the pages list: the filtered tabs in display order (pinned first, then by position),
    // the all-tabs page's items (a group at its first listed member), a group's members.
    struct Item {
        int index = -1; // a tab, or -1 for a group
        QString groupId;
    };
    QList<int> ungroupedTabs() const;
    QList<Item> allTabItems() const;
    QList<int> tabsForGroup(const browser::TabGroup &group) const;
    const QList<browser::TabGroup> &groups() const { return m_groups; }
    const QList<OverviewTab> &tabs() const { return m_tabs; }
    // The URL's host without its first "www."; the URL itself when it does not parse.
    Q_INVOKABLE static QString domain(const QString &url);

    // Close with undo, the toast.
    Q_INVOKABLE void closeTabWithUndo(int index);

    // Cards and pages.
    Q_INVOKABLE void tapTab(int index);
    Q_INVOKABLE void openGroup(const QString &groupId);
    Q_INVOKABLE void closeGroupPage();
    // A horizontal fling over the content (units per second, positive to the right).
    Q_INVOKABLE void swipe(double velocity);
    Q_INVOKABLE void newTab();
    // The header menu's New tab rows: always the kind they name.
    Q_INVOKABLE void menuNewTab(bool isPrivate);
    Q_INVOKABLE void closeAll();
    Q_INVOKABLE void openSettings();

    // Groups.
    const browser::TabGroup *groupForTab(int position) const;
    Q_INVOKABLE QString groupIdForTab(int position) const;
    Q_INVOKABLE QColor groupColorForTab(int position) const;
    void saveGroup(const browser::TabGroup &group);
    void pruneEmptyGroups();
    QString autoGroupName(int target) const;
    Q_INVOKABLE void handleTabDropOnTab(int dragged, int target);
    // A tab dropped on a group card: it joins the group (nothing for a group without members).
    Q_INVOKABLE void dropOnGroup(int dragged, const QString &groupId);
    Q_INVOKABLE bool groupAccepts(const QString &groupId, int dragged) const;
    Q_INVOKABLE void removeTabFromGroups(int position);
    // The tab menu's pin row: flips the pin and reports it.
    Q_INVOKABLE void togglePin(int position);
    // The add-to-group sheet's group rows.
    Q_INVOKABLE QVariantList groupChoices() const;
    Q_INVOKABLE void addToGroup(int position, const QString &groupId);
    // The create dialog's members (in range, not private, ascending, once each); empty: no dialog.
    Q_INVOKABLE QList<int> createDialogMembers(const QList<int> &positions) const;
    Q_INVOKABLE void createGroup(const QList<int> &positions, const QString &name, const QColor &color);
    Q_INVOKABLE void renameGroup(const QString &groupId, const QString &name);
    Q_INVOKABLE void ungroup(const QString &groupId);

    // Selection mode and the header menu.
    Q_INVOKABLE void enterSelectionMode();
    QList<int> selectableTabIndices() const { return ungroupedTabs(); }
    Q_INVOKABLE void shareSelectedTabs();
    Q_INVOKABLE void bookmarkSelectedTabs();
    Q_INVOKABLE void togglePinSelectedTabs();
    Q_INVOKABLE void ungroupSelectedTabs();
    Q_INVOKABLE void closeSelectedTabs();
    // The text the share sheet gets: per tab the title and the address (the address alone when the
    // title is blank), tabs apart by an empty line.
    static QString shareText(const QList<OverviewTab> &tabs);
    // The header menu's New group starts from this tab; -1 for none.
    Q_INVOKABLE int defaultGroupSeedIndex() const;

    // The cards' helpers: the preview's identity colour of a domain, a group's age.
    Q_INVOKABLE static QColor previewColor(const QString &domain);
    static QString formatCreatedAgo(const QDateTime &createdAt, const QDateTime &now);
    Q_INVOKABLE static QString shortDomain(const QString &domain);

signals:
    void hostChanged();
    void accentChanged();
    void windowWidthChanged();
    void viewChanged();
    // A floating message (the message bar host shows it).
    void noticeRequested(const QString &text);

private:
    void readHost(bool groupsReplaced);
    void handleHostChanged(bool groupsReplaced);
    bool inRange(int position) const { return position >= 0 && position < m_tabs.size(); }
    browser::TabGroup *findGroup(const QString &id);
    const browser::TabGroup *findGroup(const QString &id) const;
    QVariantMap tabCell(int index, bool inSelection) const;
    QVariantMap groupCell(const browser::TabGroup &group) const;
    QList<OverviewTab> nonPrivateSelected() const;
    void report(const browser::TabGroup &group);
    static QString text(const QString &key);

    QPointer<TabsOverviewHost> m_host;
    QColor m_accent = QColor(0xFF0A84FF);
    double m_windowWidth = 1280;
    QList<OverviewTab> m_tabs;
    int m_current = 0;
    QHash<QString, QByteArray> m_thumbnails;
    QList<browser::TabGroup> m_groups;
    bool m_showGroups = false;
    QString m_openGroupId;
    QString m_query;
    int m_filter = All;
    TabsCardDrag m_drag{this, [this](int position) { return groupForTab(position) != nullptr; }};
    TabsUndoToast m_undo{this};
    TabsSelection m_selection{*this};
    bool m_reporting = false;
};

} // namespace corvane::navigation
