/*
 * Runs the locked-folder screen as a small state machine: loadNow() asks the gate whether a PIN
 * exists and leads to NeedsPin or Locked, and setUp() or unlockWith() leads to Unlocked. Files,
 * entries and private tabs read as empty in any other stage, so a stage change announces those
 * lists too. The plain methods start a coroutine and drop its result; the coroutines do the work
 * and test a QPointer before they touch the object after a wait. The gate, vault and neighbours
 * must be handed over first. Viewing copies are tracked in m_previews and deleted by lock() and
 * the destructor.
 */
#include "storage/lockedfoldercontroller.h"

#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "platform/pingate.h"
#include "storage/keptprivatetabs.h"
#include "storage/logging.h"
#include "storage/privatevaultstore.h"
#include "storage/screens.h"
#include "uikit/qmltables.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace corvane::storage {

namespace {

QString text(const char *key)
{
    return i18n::LockedFolderStrings::get(QString::fromLatin1(key));
}

// The wait while the gate pauses attempts, in whole seconds (rounded up, so never "0 s").
QString waitText(qint64 ms)
{
    // 1500 ms gives 2499 / 1000 = 2 and 1000 ms gives 1; a wait of 0 is raised to 1.
    return i18n::catalogText(QStringLiteral("locked_folder"), QStringLiteral("try_again_in"), {{QStringLiteral("seconds"), QString::number(std::max<qint64>(1, (ms + 999) / 1000))}});
}

// The PIN lives in the system keyring: when it cannot be read or written the user reads that the
// keyring could not be reached; the store's own words (a backend's message, never the secret)
// go to the log.
QString keyringText(const char *what, const platform::Error &error)
{
    qCWarning(lcStorage).noquote() << what << error.message;
    return text("keyring_unreachable");
}

} // namespace

using platform::PinGate;

// Hands over no gate, vault or neighbours; LockedFolderView::classBegin() does that for the object
// QML makes.
LockedFolderController::LockedFolderController() = default;

LockedFolderController::LockedFolderController(PrivateVaultStore &vault, PinGate &gate, LockedFolderNeighbours neighbours,
                                               QObject *parent)
    : QObject(parent)
    , m_gate(&gate)
{
    takeVault(vault);
    takeNeighbours(std::move(neighbours));
}

void LockedFolderController::takeGate(PinGate &gate) { m_gate = &gate; }

void LockedFolderController::takeVault(PrivateVaultStore &vault)
{
    m_vault = &vault;
    // Signal to signal: a change in the vault is passed on in any stage, and files() still gives
    // nothing unless unlocked.
    connect(m_vault, &PrivateVaultStore::lockedFilesChanged, this, &LockedFolderController::filesChanged);
}

void LockedFolderController::takeNeighbours(LockedFolderNeighbours neighbours)
{
    m_neighbours.emplace(std::move(neighbours));
    connect(&m_neighbours->privateTabs, &KeptPrivateTabs::tabsChanged, this, &LockedFolderController::privateTabsChanged);
}

void LockedFolderView::classBegin()
{
    PrivateVaultStore &vault = storesOf(*this).vault;
    // Takes the vault's own gate, so the screen and the vault go by the same PIN.
    takeGate(vault.gate());
    takeVault(vault);
    takeNeighbours(uikit::tableOf<LockedFolderNeighbours>(*this));
}

QVariantList LockedFolderController::privateTabs() const
{
    QVariantList out;
    if (m_stage != Stage::Unlocked)
        return out;
    for (const auto &tab : m_neighbours->privateTabs.tabs())
        out.append(QVariantMap{{QStringLiteral("url"), tab.url}, {QStringLiteral("title"), tab.title}});
    return out;
}

void LockedFolderController::reopenPrivateTab(const QString &url, const QString &pin)
{
    reopen(url, pin).then([](bool) {});
}

QCoro::Task<bool> LockedFolderController::reopen(QString url, QString pin)
{
    if (m_stage != Stage::Unlocked)
        co_return false;
    QPointer<LockedFolderController> self(this);
    // A kept tab reopens only after the PIN is entered once more.
    const platform::Result<PinGate::Check> check = co_await m_gate->check(pin);
    if (!self)
        co_return false;
    if (!check.ok() || check.value() != PinGate::Check::Correct) {
        // A pause gets its own text, as the PIN was not compared; a missing PIN reads as an
        // incorrect one.
        setError(!check.ok()                               ? keyringText("the PIN for a kept tab could not be checked:", check.error())
                 : check.value() == PinGate::Check::Paused ? waitText(m_gate->retryAfterMs())
                                                           : text("incorrect_pin"));
        emit privateTabRefused();
        co_return false;
    }
    setError({});
    // This takes the tab off the kept list, so it must come after the PIN check. A tab that is no
    // longer there gives false without privateTabRefused().
    const auto tab = m_neighbours->privateTabs.takeForReopen(url);
    if (!tab)
        co_return false;
    m_neighbours->openPrivateTab(tab->url);
    emit privateTabReopened(tab->url);
    co_return true;
}

LockedFolderController::~LockedFolderController()
{
    // Covers a screen that goes away without lock().
    dropPreviews();
}

QVariantList LockedFolderController::entries() const
{
    QVariantList out;
    if (m_stage != Stage::Unlocked)
        return out;
    for (const LockedFile &f : m_vault->lockedFiles())
        out.append(QVariantMap{{QStringLiteral("path"), f.lockedPath},
                               {QStringLiteral("name"), f.originalName},
                               {QStringLiteral("type"), f.type},
                               {QStringLiteral("movedAt"), f.movedAt}});
    return out;
}

void LockedFolderController::dropPreviews()
{
    // Removes the whole folder around each copy, so a copy must sit in a folder of its own:
    // anything beside it would go too.
    for (const QString &path : std::as_const(m_previews))
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    m_previews.clear();
}

void LockedFolderController::preview(const QString &lockedPath)
{
    QPointer<LockedFolderController> self(this);
    previewCopy(lockedPath).then([self](const QString &path) {
        // An empty path means no copy was made, so nothing is announced.
        if (self && !path.isEmpty())
            emit self->previewReady(path);
    });
}

QCoro::Task<QString> LockedFolderController::previewCopy(QString lockedPath)
{
    if (m_stage != Stage::Unlocked)
        co_return QString();
    QPointer<LockedFolderController> self(this);
    const platform::Result<QString> copy = co_await m_vault->openCopy(lockedPath);
    if (!self)
        co_return QString();
    if (!copy.ok()) {
        setError(text("locked_error_prefix") + QStringLiteral(": ") + copy.error().message);
        co_return QString();
    }
    // lock() may have run while the copy was being made. Its dropPreviews() could not know this
    // copy, which is not in m_previews yet, so the copy is deleted here.
    if (m_stage != Stage::Unlocked) {
        QDir(QFileInfo(copy.value()).absolutePath()).removeRecursively();
        co_return QString();
    }
    m_previews.append(copy.value());
    co_return copy.value();
}

QStringList LockedFolderController::files() const
{
    if (m_stage != Stage::Unlocked)
        return {};
    QStringList out;
    for (const LockedFile &f : m_vault->lockedFiles())
        out.append(f.lockedPath);
    return out;
}

void LockedFolderController::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    // Stored before the signals go out, since their receivers read files() and privateTabs(),
    // which depend on it.
    m_stage = stage;
    emit stageChanged();
    emit filesChanged();
    emit privateTabsChanged();
}

// The parameter hides the text() helper inside this method, so callers pass the finished string;
// an empty one clears the message.
void LockedFolderController::setError(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void LockedFolderController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LockedFolderController::load()
{
    loadNow().then([] {});
}

QCoro::Task<void> LockedFolderController::loadNow()
{
    QPointer<LockedFolderController> self(this);
    const platform::Result<bool> pin = co_await m_gate->hasPin();
    if (!self)
        co_return;
    // A PIN that cannot be read is not the same as no PIN, so this leads to Locked and the user is
    // not asked to set one up.
    if (!pin.ok()) {
        setError(keyringText("the locked folder's PIN could not be read:", pin.error()));
        setStage(Stage::Locked);
        co_return;
    }
    // Loading again while the folder is open does not close it.
    if (m_stage != Stage::Unlocked)
        setStage(pin.value() ? Stage::Locked : Stage::NeedsPin);
}

void LockedFolderController::submitPin(const QString &pin, const QString &confirmation)
{
    // One form serves two stages, and the confirmation counts only for set-up. Leaving out a
    // default lets the compiler warn when a stage is added and not handled.
    switch (m_stage) {
    case Stage::NeedsPin:
        setUp(pin, confirmation).then([](bool) {});
        return;
    case Stage::Locked:
        unlockWith(pin).then([](bool) {});
        return;
    case Stage::Loading:
    case Stage::Unlocked:
        return;
    }
}

// Runs once the stage is Unlocked. A vault that fails to open is reported but stops nothing: the
// private tabs are still loaded, and if that fails too, its text replaces the first.
QCoro::Task<void> LockedFolderController::openVault()
{
    QPointer<LockedFolderController> self(this);
    const platform::Status opened = co_await m_vault->open();
    if (!self)
        co_return;
    if (!opened.ok())
        setError(text("locked_error_prefix") + QStringLiteral(": ") + opened.error().message);
    // Announced again, because setStage() did so before the vault was open.
    emit filesChanged();
    // The private tabs kept behind the folder.
    auto loading = m_neighbours->privateTabs.load();
    const platform::Status tabs = co_await loading;
    if (self && !tabs.ok())
        setError(text("locked_error_prefix") + QStringLiteral(": ") + tabs.error().message);
}

QCoro::Task<bool> LockedFolderController::setUp(QString pin, QString confirmation)
{
    if (m_stage != Stage::NeedsPin)
        co_return false;
    // A malformed or mistyped PIN is turned away before the gate is asked.
    if (!PinGate::isValidPin(pin)) {
        setError(text("please_enter_pin"));
        co_return false;
    }
    if (pin != confirmation) {
        setError(text("pins_not_match"));
        co_return false;
    }
    QPointer<LockedFolderController> self(this);
    setBusy(true);
    const platform::Status written = co_await m_gate->setUp(pin);
    // The PIN may have been written although the screen is gone, so the real outcome is returned
    // and no member is touched.
    if (!self)
        co_return written.ok();
    setBusy(false);
    if (!written.ok()) {
        // A PIN that exists after all (set up elsewhere meanwhile) is entered, not replaced.
        if (written.error().code == platform::Error::Code::Denied) {
            setError(text("error_setting_pin") + written.error().message);
            setStage(Stage::Locked);
        } else {
            setError(keyringText("the locked folder's PIN could not be kept:", written.error()));
        }
        co_return false;
    }
    setError({});
    emit message(text("pin_set_success"));
    setStage(Stage::Unlocked);
    // Nothing after this wait uses a member, so no further QPointer test is needed.
    co_await openVault();
    co_return true;
}

QCoro::Task<bool> LockedFolderController::unlockWith(QString pin)
{
    if (m_stage != Stage::Locked)
        co_return false;
    if (!PinGate::isValidPin(pin)) {
        setError(text("please_enter_pin"));
        co_return false;
    }
    QPointer<LockedFolderController> self(this);
    setBusy(true);
    const platform::Result<PinGate::Check> check = co_await m_gate->check(pin);
    if (!self)
        co_return false;
    setBusy(false);
    if (!check.ok()) {
        setError(keyringText("the locked folder's PIN could not be checked:", check.error()));
        co_return false;
    }
    switch (check.value()) {
    case PinGate::Check::Correct:
        setError({});
        setStage(Stage::Unlocked);
        co_await openVault();
        co_return true;
    case PinGate::Check::NoPin:
        // No PIN is stored, so the form goes over to set-up; what was typed is not taken as the
        // new PIN.
        setStage(Stage::NeedsPin);
        co_return false;
    case PinGate::Check::Wrong:
        setError(text("incorrect_pin"));
        co_return false;
    case PinGate::Check::Paused:
        // Not compared at all: saying "Incorrect PIN" to the right one would be a lie.
        setError(waitText(m_gate->retryAfterMs()));
        co_return false;
    }
    co_return false;
}

void LockedFolderController::changePin(const QString &current, const QString &newPin, const QString &confirmation)
{
    change(current, newPin, confirmation).then([](bool) {});
}

QCoro::Task<bool> LockedFolderController::change(QString current, QString newPin, QString confirmation)
{
    if (m_stage != Stage::Unlocked)
        co_return false;
    // Only the new PIN's form is checked here. The current one is left to the gate, whose Denied
    // is shown as an incorrect PIN.
    if (!PinGate::isValidPin(newPin)) {
        setError(text("please_enter_pin"));
        co_return false;
    }
    if (newPin != confirmation) {
        setError(text("pins_not_match"));
        co_return false;
    }
    QPointer<LockedFolderController> self(this);
    setBusy(true);
    const platform::Status changed = co_await m_gate->change(current, newPin);
    if (!self)
        co_return changed.ok();
    setBusy(false);
    if (!changed.ok()) {
        setError(changed.error().code == platform::Error::Code::Denied
                     ? text("incorrect_pin")
                     : text("error_setting_pin") + changed.error().message);
        co_return false;
    }
    setError({});
    emit message(text("pin_set_success"));
    co_return true;
}

void LockedFolderController::lock()
{
    // The copies go in any stage, but only Unlocked turns into Locked: from NeedsPin that would
    // ask for a PIN that does not exist.
    dropPreviews();
    if (m_stage == Stage::Unlocked)
        setStage(Stage::Locked);
}

void LockedFolderController::restore(const QStringList &lockedPaths)
{
    restoreFiles(lockedPaths).then([](int) {});
}

QCoro::Task<int> LockedFolderController::restoreFiles(QStringList lockedPaths)
{
    if (m_stage != Stage::Unlocked)
        co_return 0;
    QPointer<LockedFolderController> self(this);
    int restored = 0;
    // Files are restored one after another and a failure does not stop the rest: of three paths
    // with a failing second, 2 is reported.
    for (const QString &path : lockedPaths) {
        const platform::Result<QString> back = co_await m_vault->restore(path);
        if (back.ok())
            ++restored;
        else
            qCWarning(lcStorage) << "restoring a locked file failed:" << back.error().message;
        // Tested before the next round reads m_vault and before the message is sent; the caller
        // still gets the count so far.
        if (!self)
            co_return restored;
    }
    emit message(QString::number(restored) + u' ' + text("files_restored"));
    co_return restored;
}

int LockedFolderController::deletePermanently(const QStringList &lockedPaths)
{
    if (m_stage != Stage::Unlocked)
        return 0;
    int deleted = 0;
    // Works without waiting. A file that could not be deleted is only left out of the count, and a
    // count of 0 is announced as well.
    for (const QString &path : lockedPaths)
        deleted += m_vault->deletePermanently(path).ok() ? 1 : 0;
    emit message(QString::number(deleted) + u' ' + text("files_deleted"));
    return deleted;
}

} // namespace corvane::storage
