/*
 * Keeps an in-memory copy of the saved logins, a JSON object keyed by host, and answers the page's
 * lists, texts and copies from it. A deletion is awaited on the service and followed by a fresh
 * load, so the copy is replaced as a whole and not edited in place. The load counter is shared by
 * the loads and the handler for dropped data, and decides whether an answer that arrives may still
 * be stored.
 */
#include "accounts/savedpasswordspagestate.h"

#include "accounts/datatransferservice.h"
#include "accounts/passwordfiles.h"
#include "accounts/views.h"
#include "i18n/catalogregistry.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "platform/messagebarhost.h"
#include "platform/zone.h"
#include "uikit/qmltables.h"

#include <QPointer>

#include <algorithm>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

SavedPasswordsPageState::SavedPasswordsPageState(DataTransferService &service, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_clipboard(&clipboard)
{
    take(service);
}

void SavedPasswordsPageView::classBegin() { take(screensOf(*this).dataTransfer); }

// Meant to run once per object: a second call would connect both handlers again.
void SavedPasswordsPageState::take(DataTransferService &service)
{
    m_service = &service;
    // A login captured from a page, imported, or deleted elsewhere shows in the open list.
    connect(m_service, &DataTransferService::credentialsChanged, this, [this] {
        // Before the first load has finished a change starts nothing, so logins are not fetched
        // for a page that has not asked for them.
        if (m_loaded)
            load();
    });
    // Deleted with all the data: nothing of before is shown or copied, and a load under way
    // answers nothing.
    connect(m_service, &DataTransferService::credentialsDropped, this, [this] {
        // A load started as number 3 finds 4 when it resumes and leaves the emptied map alone.
        ++m_loadGeneration;
        m_map = {};
        emit changed();
    });
}

QVariantList SavedPasswordsPageState::rows() const
{
    QStringList hosts = m_map.keys();
    // QString compares by code unit, so "B.example" comes before "a.example".
    std::sort(hosts.begin(), hosts.end());
    QVariantList out;
    for (const QString &host : hosts)
        out.append(QVariantMap{{u"host"_s, host}, {u"username"_s, username(host)}});
    return out;
}

void SavedPasswordsPageState::load() { platform::Zone::spawn(reload()); }

QCoro::Task<> SavedPasswordsPageState::reload()
{
    if (!m_service)
        co_return;
    QPointer<SavedPasswordsPageState> self(this);
    DataTransferService *service = m_service;
    // With two loads running as 1 and 2, the answer of 2 is the one stored, whichever finishes
    // first.
    const int generation = ++m_loadGeneration;
    const QJsonObject map = co_await service->loadCredentials();
    // Closed, or a later load has been started: this one's answer may be older.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    m_map = map;
    m_loaded = true;
    emit changed();
}

QString SavedPasswordsPageState::username(const QString &host) const
{
    // An unknown host gives empty text, since each JSON step falls back to an empty value.
    return m_map.value(host).toObject().value(u"username"_s).toString();
}

QString SavedPasswordsPageState::passwordText(const QString &host, bool revealed) const
{
    const QString password = m_map.value(host).toObject().value(u"password"_s).toString();
    return revealed ? password : PasswordFiles::maskedPassword(password);
}

void SavedPasswordsPageState::copied(const QString &value, bool secret)
{
    platform::Clipboard &clipboard = m_clipboard ? *m_clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard;
    if (secret)
        clipboard.setSecretText(value);
    else
        clipboard.setText(value);
    const QString text = i18n::catalogText(u"data_transfer"_s, u"dt_copied"_s);
    platform::MessageBarHost::instance().show(text);
    emit messageShown(text);
}

void SavedPasswordsPageState::copyUsername(const QString &host) { copied(username(host), false); }

void SavedPasswordsPageState::copyPassword(const QString &host)
{
    // The password does not stay on the clipboard for whatever the user pastes next.
    copied(m_map.value(host).toObject().value(u"password"_s).toString(), true);
}

void SavedPasswordsPageState::deleteOne(const QString &host) { platform::Zone::spawn(deleteOneTask(host)); }

void SavedPasswordsPageState::deleteAll() { platform::Zone::spawn(deleteAllTask()); }

// The host is taken by value: the coroutine can outlive the caller's string.
QCoro::Task<> SavedPasswordsPageState::deleteOneTask(QString host)
{
    if (!m_service)
        co_return;
    // The page may close during the wait; then the reload is left out.
    QPointer<SavedPasswordsPageState> self(this);
    DataTransferService *service = m_service;
    co_await service->deleteCredential(host);
    if (self)
        co_await reload();
}

QCoro::Task<> SavedPasswordsPageState::deleteAllTask()
{
    if (!m_service)
        co_return;
    QPointer<SavedPasswordsPageState> self(this);
    DataTransferService *service = m_service;
    co_await service->deleteAllCredentials();
    if (self)
        co_await reload();
}

} // namespace corvane::accounts
