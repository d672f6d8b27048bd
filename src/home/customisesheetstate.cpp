/*
 * Keeps the state behind a sheet for choosing the home background and feeds its grid of themes.
 * Mode, category and search text go through refilter(), which hands the matching catalogue entries
 * to the model. A chosen tile is only staged as a pending id; commit() then writes it to the
 * notifier, whose changed signal comes back as new marks in the grid. Work that waits for a
 * download or a file dialog runs in coroutines, which check after each wait that the sheet still
 * exists and is open before they touch its state.
 */
#include "home/customisesheetstate.h"

#include "home/homebackgroundnotifier.h"
#include "home/tasks.h"
#include "i18n/applocale.h"
#include "i18n/navigationstrings.h"
#include "platform/desktoplayers.h"
#include "platform/filepicker.h"
#include "uikit/qmltables.h"

#include <QtMath>

namespace corvane::home {

namespace {
const QString kDefaultId = QStringLiteral("default");
const QString kCustomId = QStringLiteral("custom");
// Upper bound on the addresses handed out in one warm-up, however long the filtered list is.
constexpr int kWarmLimit = 48;
} // namespace

// Runs while the sheet is still constructing its members, and most of them are declared after the
// model. Only the pointer may be stored here; reading the sheet's mode, ids or progress at this
// point would touch unconstructed objects.
ThemeGridModel::ThemeGridModel(CustomiseSheetState *sheet)
    : QAbstractListModel(sheet)
    , m_sheet(sheet)
{
    // Once made, the sheet stays for the window's life: its names follow a language chosen later.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, &ThemeGridModel::refreshLabels);
}

int ThemeGridModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent (a row) has no children.
    return parent.isValid() ? 0 : int(m_themes.size());
}

QVariant ThemeGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Pending and applied are worked out from the sheet on each call and not stored per row, so a
    // change in the sheet shows only after refreshMarks() has told the view to read again.
    const BgTheme &theme = m_themes.at(index.row());
    const bool pending = m_sheet->pendingId() == theme.id;
    const bool applied = m_sheet->appliedIdForTab() == theme.id;
    switch (role) {
    case ThemeRole: return QVariant::fromValue(theme);
    case ThemeIdRole: return theme.id;
    case LabelRole: return themeLabel(theme);
    case PendingRole: return pending;
    case AppliedRole: return applied;
    // A staged theme takes the selection away from the applied one. With "a" applied and "b"
    // staged, only "b" is selected; once the staged id is empty, "a" is selected again.
    case SelectedRole: return pending || (m_sheet->pendingId().isEmpty() && applied);
    case ProgressRole: return m_sheet->progressFor(theme.id).value_or(-1.0);
    default: return {};
    }
}

QHash<int, QByteArray> ThemeGridModel::roleNames() const
{
    return {{ThemeRole, "theme"}, {ThemeIdRole, "themeId"}, {LabelRole, "label"}, {PendingRole, "pending"}, {AppliedRole, "applied"}, {SelectedRole, "selected"}, {ProgressRole, "progress"}};
}

void ThemeGridModel::setThemes(QList<BgTheme> themes)
{
    // Themes compare by id alone, so a list with the same ids in the same order counts as
    // unchanged and the view is spared a reset. A language change therefore can't reach the tiles
    // this way and goes through refreshLabels().
    if (themes == m_themes)
        return;
    beginResetModel();
    m_themes = std::move(themes);
    endResetModel();
}

void ThemeGridModel::refreshMarks()
{
    // An empty grid has no first or last index to report. The role list keeps views from reading
    // the theme and its name again on each progress step.
    if (!m_themes.isEmpty())
        emit dataChanged(index(0), index(int(m_themes.size()) - 1),
                         {PendingRole, AppliedRole, SelectedRole, ProgressRole});
}

void ThemeGridModel::refreshLabels()
{
    // The signal after this block is sent for an empty grid too, because the preview's name
    // doesn't depend on the filtered rows.
    if (!m_themes.isEmpty())
        emit dataChanged(index(0), index(int(m_themes.size()) - 1), {LabelRole});
    // The previewed theme's name.
    emit m_sheet->selectionChanged();
}

CustomiseSheetState::CustomiseSheetState(QObject *parent)
    : QObject(parent)
{
    // Fills the grid before a notifier is set. Mode 0 with the app brightness still at its initial
    // false gives the entries offered in light.
    refilter();
}

CustomiseSheetState::~CustomiseSheetState() = default;

void CustomiseSheetState::setBackground(HomeBackgroundNotifier *background)
{
    if (background == m_background)
        return;
    // Drops only the connections from the former notifier to this object, so that its later
    // changes no longer refresh the marks.
    if (m_background)
        disconnect(m_background, nullptr, this, nullptr);
    m_background = background;
    if (m_background)
        connect(m_background, &HomeBackgroundNotifier::changed, this, [this] {
            emit selectionChanged();
            m_model.refreshMarks();
        });
    // The applied id, the preview and the tools summary all read the notifier, so they are
    // announced again. The list of themes doesn't depend on it and isn't filtered anew.
    emit backgroundChanged();
    emit selectionChanged();
    m_model.refreshMarks();
}

void CustomiseSheetState::setAppDark(bool dark)
{
    if (dark == m_appDark)
        return;
    m_appDark = dark;
    emit modeChanged();
    // Modes 1 and 2 fix their own brightness, so only mode 0 has to filter again when the app's
    // brightness changes.
    if (m_mode == 0) {
        refilter();
        emit selectionChanged();
    }
}

void CustomiseSheetState::setSelectedCategory(int category)
{
    // Guards the cast below: the values run from 0 (all) to 20 (technology), so 21 or -1 is
    // ignored. The check relies on technology staying the last enumerator.
    if (category < 0 || category > int(BgCategory::technology) || category == int(m_selectedCategory))
        return;
    m_selectedCategory = BgCategory(category);
    refilter();
    warmThumbs();
}

void CustomiseSheetState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

QVariantMap CustomiseSheetState::progressById() const
{
    QVariantMap map;
    for (auto it = m_progressById.cbegin(); it != m_progressById.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

std::optional<double> CustomiseSheetState::progressFor(const QString &id) const
{
    const auto it = m_progressById.constFind(id);
    // An empty result means no download is recorded, which is different from a download at 0.0.
    return it == m_progressById.cend() ? std::nullopt : std::optional<double>(*it);
}

QString CustomiseSheetState::appliedIdForTab() const
{
    // Without a notifier the default entry counts as applied. With a shared background the mode
    // makes no difference; with separate ones, mode 1 reads the light slot and mode 2 the dark
    // slot.
    if (!m_background)
        return kDefaultId;
    if (m_background->sameForBoth())
        return m_background->themeId();
    switch (m_mode) {
    case 1: return m_background->lightThemeId();
    case 2: return m_background->darkThemeId();
    default: return m_background->themeId();
    }
}

bool CustomiseSheetState::hasUnappliedSelection() const
{
    // Staging the theme that is already applied leaves nothing to commit, so it doesn't count.
    return !m_pendingId.isEmpty() && m_pendingId != appliedIdForTab();
}

BgTheme CustomiseSheetState::previewTheme() const
{
    if (m_pendingId.isEmpty())
        return m_background ? m_background->themeFor(modeDark()) : kAllBgThemes().first();
    // Asked first because bgThemeById() answers an unknown id with the default entry, which would
    // hide that the staged id has no match.
    if (hasBgTheme(m_pendingId))
        return bgThemeById(m_pendingId);
    return m_background ? m_background->themeFor(m_mode == 2) : kAllBgThemes().first();
}

const QList<BgCategory> &CustomiseSheetState::chipOrder()
{
    using C = BgCategory;
    // chips() walks this list, so a category left out of it would get no chip. The order differs
    // from the enum: gradients, minimal, workspace and technology come before texture.
    static const QList<BgCategory> order = {
        C::all,
        C::osselCollection,
        C::videos,
        C::mostUsed,
        C::solidColor,
        C::gradients,
        C::minimal,
        C::workspace,
        C::technology,
        C::texture,
        C::abstract_,
        C::landscape,
        C::ocean,
        C::city,
        C::space,
        C::nature,
        C::flowers,
        C::illustrations,
        C::architecture,
        C::darkMoody,
        C::lightAiry,
    };
    return order;
}

const QStringList &CustomiseSheetState::mostUsedThemeIds()
{
    // The stock photographs at the head of the listed rows.
    static const QStringList ids = [] {
        // Takes the first 62 matching ids in catalogue order. The list is built on first use and
        // then kept, so reordering the catalogue changes which themes it holds.
        QStringList out;
        for (const BgTheme &t : kAllBgThemes())
            if (t.id.startsWith(QLatin1StringView("uns_")) && out.size() < 62)
                out.append(t.id);
        return out;
    }();
    return ids;
}

bool CustomiseSheetState::offered(const BgTheme &theme, BgCategory category, bool dark)
{
    if (!theme.offeredIn(dark))
        return false;
    // Three categories are computed and not read from the entry: all, videos and mostUsed. A theme
    // filed under ocean that has a video is thus offered under ocean, videos and all.
    switch (category) {
    case BgCategory::all: return true;
    case BgCategory::videos: return theme.hasVideo();
    case BgCategory::mostUsed: return mostUsedThemeIds().contains(theme.id);
    default: return theme.category == category;
    }
}

// Looks at category and brightness but not at the search text, so typing a query doesn't make
// chips disappear.
bool CustomiseSheetState::hasVisibleThemes(BgCategory category, bool dark)
{
    for (const BgTheme &t : kAllBgThemes())
        if (offered(t, category, dark))
            return true;
    return false;
}

QList<BgTheme> CustomiseSheetState::filtered() const
{
    // A query of blanks becomes empty and filters nothing. " Ocean " becomes "ocean".
    const QString needle = m_query.trimmed().toLower();
    const bool dark = modeDark();
    QList<BgTheme> out;
    for (const BgTheme &t : kAllBgThemes()) {
        if (!offered(t, m_selectedCategory, dark))
            continue;
        // The search runs on the displayed name, so it follows the current language and also finds
        // the curated number that themeLabel() appends.
        if (!needle.isEmpty() && !themeLabel(t).toLower().contains(needle))
            continue;
        out.append(t);
    }
    return out;
}

QVariantList CustomiseSheetState::chips() const
{
    QVariantList out;
    const bool dark = modeDark();
    for (BgCategory c : chipOrder())
        if (hasVisibleThemes(c, dark))
            out.append(QVariantMap{{QStringLiteral("category"), int(c)},
                                   {QStringLiteral("labelKey"), bgCategoryLabelKey(c)}});
    return out;
}

int CustomiseSheetState::themeGridColumns(double width, double height)
{
    // A short grid takes more columns (up to 8): a row of cells 0.82 as wide as high, 10 apart, fits it.
    int columns = width >= 900 ? 5 : (width >= 650 ? 4 : (width >= 430 ? 3 : 2));
    // For 800 by 200 the width gives 4 columns, whose row needs (200 - 10) / 0.82 + 10, about 242,
    // which is too tall. With 5 it needs about 193 and the loop ends. A height of 0 means unknown
    // and leaves the width's choice alone.
    while (height > 0 && columns < 8 && (width / columns - 10) / 0.82 + 10 > height)
        ++columns;
    return columns;
}

QString CustomiseSheetState::toolsSummary() const
{
    // The opacity is a fraction shown as a percentage: 0.35 reads as 35%. Without a notifier both
    // values show as 0.
    const double opacity = m_background ? m_background->overlayOpacity() : 0;
    const double blur = m_background ? m_background->blur() : 0;
    return i18n::ThemesStrings::get(QStringLiteral("bg_overlay_dim")) + QLatin1Char(' ') + QString::number(qRound(opacity * 100)) + QStringLiteral("%  ·  ") + i18n::ThemesStrings::get(QStringLiteral("bg_overlay_blur")) + QLatin1Char(' ') + QString::number(qRound(blur)) + QStringLiteral("px");
}

QString CustomiseSheetState::autoIntervalLabel(int minutes)
{
    switch (minutes) {
    case 0: return QStringLiteral("bg_auto_every_open");
    case 120: return QStringLiteral("bg_auto_2_hours");
    case 1440: return QStringLiteral("bg_auto_daily");
    // Covers 30 and also any value without a label of its own, so 45 would read as 30 minutes.
    default: return QStringLiteral("bg_auto_30_min");
    }
}

QVariantList CustomiseSheetState::intervalChoices()
{
    QVariantList out;
    for (int minutes : {0, 30, 120, 1440})
        out.append(QVariantMap{{QStringLiteral("minutes"), minutes},
                               {QStringLiteral("labelKey"), autoIntervalLabel(minutes)}});
    return out;
}

void CustomiseSheetState::refilter()
{
    m_model.setThemes(filtered());
    // Sent even when the list stayed the same, because the chips, the category and the query share
    // this signal.
    emit filterChanged();
}

void CustomiseSheetState::setPending(const QString &id)
{
    if (id == m_pendingId)
        return;
    m_pendingId = id;
    emit selectionChanged();
    m_model.refreshMarks();
}

void CustomiseSheetState::setPickingPhoto(bool picking)
{
    if (picking == m_pickingPhoto)
        return;
    m_pickingPhoto = picking;
    emit pickingPhotoChanged();
}

void CustomiseSheetState::opened()
{
    if (!m_open || !m_background)
        return;
    // Mode 0 stands for one shared background, so it can't stay selected when the two are
    // separate. The mode is assigned directly because setMode() would also write the sharing flag
    // and drop a staged theme.
    if (!m_background->sameForBoth() && m_mode == 0) {
        m_mode = m_appDark ? 2 : 1;
        emit modeChanged();
        emit selectionChanged();
        refilter();
    }
    warmThumbs();
}

void CustomiseSheetState::close()
{
    if (!m_open)
        return;
    // Nothing in this class opens the sheet again. Coroutines still waiting see the flag and leave
    // the selection and the messages alone, while a background change already under way is not
    // cancelled here.
    m_open = false;
    emit isOpenChanged();
}

void CustomiseSheetState::setMode(int mode)
{
    if (!m_open || mode < 0 || mode > 2)
        return;
    const bool hadPending = !m_pendingId.isEmpty();
    // Only a step between mode 0 and the other two changes the sharing flag. Going from light (1)
    // to dark (2) just changes the slot being edited.
    if (m_background) {
        if (mode != 0 && m_mode == 0)
            m_background->setUseSameForBoth(false);
        else if (mode == 0 && m_mode != 0)
            m_background->setUseSameForBoth(true);
    }
    const bool changed = mode != m_mode;
    m_mode = mode;
    // A staged theme belongs to the mode it was chosen in, so it is dropped even when the same
    // mode is chosen again. hadPending was read earlier so the message can still be sent.
    m_pendingId.clear();
    if (changed)
        emit modeChanged();
    emit selectionChanged();
    if (changed)
        refilter();
    else
        m_model.refreshMarks();
    warmThumbs();
    if (hadPending)
        emit messageRequested(QStringLiteral("bg_selection_cleared"), 2000, {});
}

void CustomiseSheetState::onTileSelected(const QString &themeId)
{
    if (!m_open)
        return;
    // The custom entry is never staged: its tile opens the file dialog, and a picked photo is
    // applied without the set button.
    if (themeId == kCustomId) {
        pickPhoto();
        return;
    }
    setPending(themeId);
}

void CustomiseSheetState::commit()
{
    detach(applyPending(), "setting the background");
}

void CustomiseSheetState::pickPhoto()
{
    detach(pickCustomImage(), "picking a photo");
}

void CustomiseSheetState::reset()
{
    detach(resetNow(), "resetting the background");
}

void CustomiseSheetState::undoReset()
{
    detach(undo(), "undoing the reset");
}

// True means applied, false means the media failed, and an empty result means there was no
// notifier or nothing to paint. The theme is taken by value because the coroutine may outlive the
// caller's copy.
QCoro::Task<std::optional<bool>> CustomiseSheetState::applyTheme(BgTheme theme, bool forDark, bool forLight)
{
    QPointer<CustomiseSheetState> self(this);
    QPointer<HomeBackgroundNotifier> background = m_background;
    if (!background)
        co_return std::nullopt;
    // The order decides for entries with several kinds of content: one with a solid colour and an
    // image is applied as the solid colour. Only media has to be waited for.
    if (theme.solidColor) {
        background->applySolid(theme, forDark, forLight);
        co_return true;
    }
    if (theme.hasGradient()) {
        background->applyGradient(theme, forDark, forLight);
        co_return true;
    }
    if (theme.imageUrl.isEmpty() && theme.videoUrl.isEmpty())
        co_return std::nullopt;
    const QString id = theme.id;
    // Named first: GCC 12 destroys a lambda made inside a co_await expression twice.
    const auto onProgress = [self, id](double f) {
        if (self && self->m_open) {
            self->m_progressById.insert(id, f);
            emit self->selectionChanged();
            self->m_model.refreshMarks();
        }
    };
    auto applying = background->applyMedia(theme, forDark, forLight, onProgress);
    const platform::Status result = co_await applying;
    // Tests self before m_open, since the sheet may have been destroyed during the wait. The entry
    // is removed on success and failure alike, which brings the tile's progress back to -1.
    if (self && m_open) {
        m_progressById.remove(id);
        emit selectionChanged();
        m_model.refreshMarks();
    }
    co_return bool(result);
}

QCoro::Task<> CustomiseSheetState::applyPending()
{
    QPointer<CustomiseSheetState> self(this);
    if (m_pendingId.isEmpty() || !m_background)
        co_return;
    // The theme and its target slots are fixed before the wait, so a tile or mode chosen during a
    // download doesn't redirect this commit.
    const BgTheme theme = bgThemeById(m_pendingId);
    const bool forLight = commitForLight();
    const bool forDark = commitForDark();
    std::optional<bool> applied = true;
    // The default entry is applied by resetting: both slots in mode 0, otherwise only the slot of
    // the current mode. applied keeps its initial true here.
    if (theme.isDefault()) {
        if (m_mode == 0)
            m_background->resetToDefault();
        else
            m_background->resetMode(m_mode == 2);
    } else {
        applied = co_await applyTheme(theme, forDark, forLight);
    }
    if (!self || !m_open)
        co_return;
    // A failed download keeps the staged theme, so the user can try again.
    if (applied == false) {
        // Only a real false gets here. An empty optional doesn't equal false, so a theme with
        // nothing to apply is unstaged just as after a success.
        emit messageRequested(QStringLiteral("bg_wallpaper_failed"), 3000, {});
        co_return;
    }
    setPending({});
}

QCoro::Task<> CustomiseSheetState::pickCustomImage()
{
    QPointer<CustomiseSheetState> self(this);
    if (m_pickingPhoto)
        co_return;
    // Set before the dialog opens, so a second call returns at the check above and doesn't open
    // another one.
    setPickingPhoto(true);
    const bool forDark = m_mode != 1;
    const bool forLight = m_mode != 2;
    try {
        const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
        const QString title = i18n::ThemesStrings::get(QStringLiteral("bg_add_photo"));
        const std::optional<QString> picked = co_await uikit::tableOf<platform::DesktopLayers>(*this).filePicker.openFile(title, extensions);
        // The notifier is tested again because it may have gone while the dialog was open. An
        // empty pick changes nothing.
        if (self && picked && m_background) {
            const platform::Status result = co_await m_background->applyCustomImage(*picked, forDark, forLight);
            if (self && m_open) {
                if (result)
                    setPending({});
                else
                    emit messageRequested(QStringLiteral("bg_wallpaper_failed"), 3000, {});
            }
        }
    } catch (const std::exception &) {
        // A failing picker is dropped without a message.
    }
    // Placed after the catch so that a pick, an empty pick and an exception all allow the next
    // one.
    if (self && m_open)
        setPickingPhoto(false);
}

QString CustomiseSheetState::themesText(const QString &key)
{
    return i18n::ThemesStrings::get(key);
}

QCoro::Task<> CustomiseSheetState::resetNow()
{
    if (!m_background || !m_open)
        co_return;
    // Must be filled before the reset below, which replaces the very ids that undo() needs. One
    // record is kept, so a later reset overwrites it.
    ResetMemory memory;
    memory.sameForBoth = m_background->sameForBoth();
    memory.lightThemeId = m_background->lightThemeId();
    memory.darkThemeId = m_background->darkThemeId();
    memory.themeId = m_background->themeId();
    memory.modeZero = m_mode == 0;
    memory.dark = m_mode == 2;
    if (m_mode == 0)
        m_background->resetToDefault();
    else
        m_background->resetMode(memory.dark);
    m_reset = memory;
    setPending({});
    emit messageRequested(QStringLiteral("bg_reset_done"), 3000, QStringLiteral("bg_undo"));
    co_return;
}

QCoro::Task<> CustomiseSheetState::undo()
{
    QPointer<CustomiseSheetState> self(this);
    if (!m_open || !m_reset || !m_background)
        co_return;
    // A copy, since another reset could replace the stored record while the restore is waiting.
    const ResetMemory memory = *m_reset;
    // The sharing flag goes back first, so the theme is restored under the arrangement it was
    // taken from. After a reset in mode 2, only the dark slot is then written.
    if (m_background->sameForBoth() != memory.sameForBoth)
        m_background->setUseSameForBoth(memory.sameForBoth);
    if (memory.modeZero)
        co_await restoreThemeById(memory.themeId, true, true);
    else if (memory.dark)
        co_await restoreThemeById(memory.darkThemeId, true, false);
    else
        co_await restoreThemeById(memory.lightThemeId, false, true);
}

QCoro::Task<> CustomiseSheetState::restoreThemeById(QString themeId, bool forDark, bool forLight)
{
    if (themeId.isEmpty())
        co_return;
    const BgTheme theme = bgThemeById(themeId);
    // An id that is no longer in the catalogue resolves to the default entry and so also ends
    // here.
    if (theme.isDefault() || theme.isCustom())
        co_return;
    co_await applyTheme(theme, forDark, forLight);
}

void CustomiseSheetState::toggleTools()
{
    m_toolsOpen = !m_toolsOpen;
    // Closing the tools closes the card inside them and empties the search, so no hidden query
    // goes on filtering the grid. Together with the check in toggleAutoCard() this keeps the card
    // from being open while the tools are closed.
    if (!m_toolsOpen) {
        m_autoCardOpen = false;
        setQuery({});
    }
    emit toolsChanged();
}

void CustomiseSheetState::toggleAutoCard()
{
    if (!m_toolsOpen)
        return;
    m_autoCardOpen = !m_autoCardOpen;
    emit toolsChanged();
}

void CustomiseSheetState::chooseInterval(int minutes)
{
    if (!m_background)
        return;
    // Set before the change is turned on, so that turning it on finds the chosen interval already
    // in place.
    m_background->setAutoRotateMinutes(minutes);
    if (!m_background->autoRotateEnabled())
        m_background->setAutoRotateEnabled(true);
}

void CustomiseSheetState::warmThumbs()
{
    if (!m_open)
        return;
    QStringList urls;
    for (const BgTheme &t : m_model.themes()) {
        // Counts collected addresses, not themes: entries without a preview, such as plain
        // colours, don't use up the limit.
        if (urls.size() >= kWarmLimit)
            break;
        const QString thumb = t.resolvedThumb();
        if (!thumb.isEmpty())
            urls.append(thumb);
    }
    // The joined addresses serve as a fingerprint of the list. If the same previews come up in the
    // same order, no signal is sent and the view isn't asked to load them again.
    const QString key = urls.join(QLatin1Char('|'));
    if (key == m_warmKey)
        return;
    m_warmKey = key;
    m_warmUrls = urls;
    emit warmUrlsChanged();
}

} // namespace corvane::home
