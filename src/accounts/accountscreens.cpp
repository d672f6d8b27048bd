/*
 * Holds the state and actions behind the anonymous set-up page, the restore sheet, the account
 * switcher and the list of detected accounts. The first three start coroutines on the account
 * service and return without waiting for them to finish; set-up and restore report back through
 * signals. Objects made in C++ get the service in their constructor, those made by an engine in
 * classBegin, and no action may run before that. The detected accounts use the preferences store
 * directly and need no service.
 */
#include "accounts/accountscreens.h"

#include "accounts/browseraccountservice.h"
#include "accounts/observedaccounts.h"
#include "accounts/views.h"
#include "i18n/accountstrings.h"
#include "platform/prefsstore.h"
#include "uikit/themepalette.h"

#include <QPointer>
#include <QRandomGenerator>

#include <cmath>

namespace corvane::accounts {

// Delegates so that the random first choice is drawn on this path too. The default constructor
// takes no parent, hence setParent.
AnonSetupState::AnonSetupState(BrowserAccountService &service, QObject *parent)
    : AnonSetupState()
{
    setParent(parent);
    m_service = &service;
}

// Runs after construction but before QML assigns the first property; in the constructor the object
// does not yet belong to an engine.
void AnonSetupView::classBegin() { m_service = &accountOf(*this); }

AnonSetupState::AnonSetupState()
{
    // The first choice only: an ordinary generator is enough.
    QRandomGenerator *random = QRandomGenerator::global();
    const QStringList &emojiChoices = BrowserAccountService::anonEmojis();
    const QList<quint32> &colorChoices = BrowserAccountService::anonColors();
    // bounded(n) gives 0 to n - 1, so the index fits as long as neither list is empty.
    m_emoji = emojiChoices.at(qsizetype(random->bounded(quint32(emojiChoices.size()))));
    m_color = colorChoices.at(qsizetype(random->bounded(quint32(colorChoices.size()))));
}

QRgb AnonSetupState::inkOn(QRgb colour)
{
    // Alpha is forced to full, so the contrast is worked out for an opaque colour.
    const QRgb ground = colour | 0xFF000000;
    const QRgb ink = uikit::textColourOn(ground);
    // White is returned as it is, whatever ratio it reaches; only the dark ink is adjusted.
    return ink == 0xFFFFFFFF ? ink : uikit::readableAgainst(ink, ground, inkRatio);
}

QRgb AnonSetupState::fadedEndOf(QRgb colour, QRgb ground)
{
    // Mixes one channel: 200 over 100 gives 200 * 0.8 + 100 * 0.2 = 180.
    const auto over = [](int top, int under) { return int(std::lround(top * fadedShare + under * (1 - fadedShare))); };
    const QRgb faded = qRgb(over(qRed(colour), qRed(ground)), over(qGreen(colour), qGreen(ground)), over(qBlue(colour), qBlue(ground)));
    // Measured against the ink of the full colour, not of the faded one, because a single ink lies
    // over the whole gradient.
    return uikit::readableAgainst(faded, inkOn(colour), inkRatio);
}

QStringList AnonSetupState::emojis() const { return BrowserAccountService::anonEmojis(); }

QVariantList AnonSetupState::colors() const
{
    QVariantList out;
    for (const quint32 color : BrowserAccountService::anonColors())
        out.append(QColor::fromRgba(color));
    return out;
}

// Accepts only an offered emoji, so m_emoji is always one of the service's choices.
void AnonSetupState::setEmoji(const QString &emoji)
{
    if (emoji == m_emoji || !BrowserAccountService::anonEmojis().contains(emoji))
        return;
    m_emoji = emoji;
    emit choiceChanged();
}

void AnonSetupState::setColor(const QColor &color)
{
    // Compares all 32 bits, alpha included: an offered colour at another opacity is a different
    // value and is refused unless listed itself.
    const quint32 argb = color.rgba();
    if (argb == m_color || !BrowserAccountService::anonColors().contains(argb))
        return;
    m_color = argb;
    emit choiceChanged();
}

void AnonSetupState::setNickname(const QString &nickname)
{
    // Cut before the comparison, so a 25th character added to a full nickname changes nothing and
    // sends no signal. The limit counts UTF-16 units, so many emoji take two or more.
    const QString limited = nickname.left(nicknameLimit);
    if (limited == m_nickname)
        return;
    m_nickname = limited;
    emit choiceChanged();
}

void AnonSetupState::create()
{
    if (m_creating)
        return;
    m_creating = true;
    emit creatingChanged();
    const QString trimmed = m_nickname.trimmed();
    // The lambda captures nothing on purpose. Its closure is gone at the end of this statement,
    // while parameters are copied into the coroutine frame and last until it finishes. The service
    // is a bare pointer and has to outlive the call.
    [[maybe_unused]] auto task = [](QPointer<AnonSetupState> self, BrowserAccountService *service, quint32 color,
                                    std::optional<QString> nickname, QString emoji) -> QCoro::Task<> {
        co_await service->createAnonymousAccount(color, nickname, emoji);
        // The page may have been closed and deleted during the wait.
        if (!self)
            co_return;
        // Sent while m_creating is still set, so a handler cannot start a second creation. A
        // handler may also delete this object, hence the check that follows.
        emit self->finished();
        if (self) {
            self->m_creating = false;
            emit self->creatingChanged();
        }
    }(QPointer<AnonSetupState>(this), m_service, m_color, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                                                                                    m_emoji);
}

RestoreSheetState::RestoreSheetState(BrowserAccountService &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
{
}

void RestoreSheetView::classBegin() { m_service = &accountOf(*this); }

void RestoreSheetState::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
    setError(QString());
}

void RestoreSheetState::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void RestoreSheetState::restore()
{
    if (m_restoring)
        return;
    m_restoring = true;
    emit restoringChanged();
    setError(QString());
    // The code is copied at the call, so typing during the wait does not alter what is looked up.
    [[maybe_unused]] auto task = [](QPointer<RestoreSheetState> self, BrowserAccountService *service,
                                    QString code) -> QCoro::Task<> {
        co_await service->waitReady();
        const bool found = co_await service->restoreAnonymousCode(code);
        if (!self)
            co_return;
        // On success m_restoring stays set, which blocks another attempt while the sheet closes.
        // Only a code that was not found frees the sheet for a retry.
        if (found) {
            emit self->restored();
            co_return;
        }
        self->m_restoring = false;
        emit self->restoringChanged();
        self->setError(i18n::AccountStrings::get(QStringLiteral("account_restore_invalid")));
    }(QPointer<RestoreSheetState>(this), m_service, m_code);
}

SwitcherCardState::SwitcherCardState(BrowserAccountService &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
{
}

void SwitcherCardView::classBegin() { m_service = &accountOf(*this); }

// Looks the profile up again by uid, since QML passes only that; an unknown uid does nothing.
void SwitcherCardState::switchTo(const QString &uid)
{
    for (const AccountProfile &profile : m_service->accounts()) {
        if (profile.uid == uid) {
            [[maybe_unused]] auto task = m_service->switchToAccount(profile);
            return;
        }
    }
}

void SwitcherCardState::forget(const QString &uid) { [[maybe_unused]] auto task = m_service->forgetAccount(uid); }

void SwitcherCardState::signOut() { [[maybe_unused]] auto task = m_service->signOut(); }

void SwitcherCardState::signInGoogle()
{
    [[maybe_unused]] auto task = [](BrowserAccountService *service) -> QCoro::Task<> { co_await service->signIn(); }(m_service);
}

void SwitcherCardState::signInApple()
{
    [[maybe_unused]] auto task = [](BrowserAccountService *service) -> QCoro::Task<> {
        co_await service->signInWithApple();
    }(m_service);
}

// Settled at compile time by the target system; a Linux desktop build answers false.
bool SwitcherCardState::offersApple() const
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

DetectedAccountsPanelState::DetectedAccountsPanelState(QObject *parent)
    : QObject(parent)
{
    reload();
}

QString DetectedAccountsPanelState::initialsOf(const QString &name, const QString &email)
{
    return observedInitialsOf(name, email);
}

void DetectedAccountsPanelState::reload()
{
    m_entries.clear();
    const QVariantList stored = readObservedGoogleAccounts(platform::PrefsStore::instance());
    // Takes the first entries in stored order, without sorting or filtering.
    for (qsizetype i = 0; i < stored.size() && i < shown; ++i) {
        const QVariantMap entry = stored.at(i).toMap();
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QString email = entry.value(QStringLiteral("email")).toString();
        const QString origin = entry.value(QStringLiteral("origin")).toString();
        QString key = entry.value(QStringLiteral("sub")).toString();
        // The key is what forget() gets back. An entry with neither "sub" nor e-mail has an empty
        // key, which forget() ignores.
        if (key.isEmpty())
            key = email;
        m_entries.append(QVariantMap{{QStringLiteral("name"), name.isEmpty() ? email : name},
                                     {QStringLiteral("email"), email},
                                     {QStringLiteral("origin"), origin.isEmpty() ? QStringLiteral("\u2014") : origin},
                                     {QStringLiteral("initials"), initialsOf(name, email)},
                                     {QStringLiteral("key"), key}});
    }
    emit entriesChanged();
}

void DetectedAccountsPanelState::forget(const QString &key)
{
    if (key.isEmpty())
        return;
    forgetObservedGoogleAccount(platform::PrefsStore::instance(), key);
    // Reading the store again lets a seventh stored account move up into the freed place.
    reload();
}

} // namespace corvane::accounts
