// Native engine extensions: handing an installed extension to a web engine that hosts browser
// extensions itself (a staged copy of its folder, the engine's id remembered for reuse), keeping the
// engine in step with the store's events, and reloading a native page that stays on an empty mount.
// This engine hosts none; its first "not_supported" ends every attempt for the page's life and the
// emulation keeps running the extensions.
#include "extensions/nativeengineextensions.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "filtering/dnrcompiler.h"
#include "filtering/userscriptservice.h"
#include "platform/clockwait.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <QCoroFuture>

#include <algorithm>
#include <stdexcept>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptEvent;
using filtering::UserScriptService;
using webview::IWebViewController;
using Engine = webview::IWebViewController::EngineExtensionResult;
using extjson::scriptTask;

namespace {

// Gate for the whole hand-over: entries from any other source are never offered to the engine, and
// their store events are ignored.
bool isPackaged(const UserScript &entry)
{
    return entry.sourceType == QLatin1StringView("crx") || entry.sourceType == QLatin1StringView("xpi");
}

// Wraps the engine's future in a task, the form in which engineAnswer() puts it under a time
// limit.
QCoro::Task<Engine> engineTask(QFuture<Engine> future) { co_return co_await future; }

// Fingerprint of an extension's folder, compared as text to decide whether the staged copy can be
// reused. It is drawn from the folder's path and the manifest's version, size and modification
// time. A manifest that cannot be read leaves the version empty but still yields a record.
QString sourceRecord(const QString &folder)
{
    const QFileInfo manifest(folder + QStringLiteral("/manifest.json"));
    QString version;
    QFile f(manifest.filePath());
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        if (doc.isObject())
            version = doc.object().value(u"version").toVariant().toString();
    }
    const QJsonObject record{{QStringLiteral("source"), QDir::cleanPath(QFileInfo(folder).absoluteFilePath())},
                             {QStringLiteral("version"), version},
                             {QStringLiteral("manifestBytes"), double(manifest.size())},
                             {QStringLiteral("manifestModified"), double(manifest.lastModified().toMSecsSinceEpoch())}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}


void nativeInstallFailed(const UserScript &entry, const char *what)
{
    qCWarning(lcBrowser).noquote() << QStringLiteral("[ExtNative] native install failed for %1; using compatibility runtime:").arg(entry.name)
                                   << what;
}

// The staged copy of the extension's folder, or none (and the failure logged).
std::optional<NativeEngineExtensions::StagedPackage> stageNativePackage(const UserScript &entry, const QString &id)
{
    try {
        return NativeEngineExtensions::prepareWindowsNativeExtensionDirectory(entry, id);
    } catch (const std::exception &e) {
        // File failures end here, so the hand-over has one case to handle: no package, whether the
        // source had no manifest or a copy failed.
        nativeInstallFailed(entry, e.what());
        return std::nullopt;
    }
}

} // namespace

NativeEngineExtensions::NativeEngineExtensions(Runtime runtime, UserScriptService &scripts, QObject *parent)
    : QObject(parent)
    , m_runtime(std::move(runtime))
    , m_scripts(scripts)
{
}

NativeEngineExtensions::~NativeEngineExtensions() = default;

void NativeEngineExtensions::adoptNativeExtension(const QString &id, const QString &engineId)
{
    // The id map and the store's flag are set before the compiled rules are dropped and the
    // runtime is told, so whatever is rebuilt in response already finds the extension marked as
    // native.
    m_nativeIds.insert(id, engineId);
    m_scripts.setNativeExtension(id, true);
    // Its request rules leave the emulation, and the early bundle is built without them.
    filtering::DnrCompiler::invalidate();
    m_runtime.rulesChanged();
}

void NativeEngineExtensions::nativeInstallUnavailable(const UserScript &entry, const Engine &answer)
{
    // Only this code ends the attempts for good. Any other refusal concerns this one extension,
    // and a later call may try again.
    if (answer.errorCode == IWebViewController::engineExtensionsUnsupportedCode())
        m_nativeUnsupported = true;
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtNative] native install unavailable for %1; using compatibility runtime:").arg(entry.name)
                                << (answer.error.isEmpty() ? answer.errorCode : answer.error);
}

// Makes an extension key usable as a single folder name by replacing every character outside ASCII
// letters, digits, '.', '_' and '-': "a/b@c" becomes "a_b_c". Staging and removal must both go
// through it to arrive at the same path.
QString NativeEngineExtensions::nativeSafeKey(const QString &key)
{
    QString safe = key;
    for (QChar &c : safe) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_'
                        || c == u'-';
        if (!ok)
            c = u'_';
    }
    return safe;
}

QString NativeEngineExtensions::nativeStagingRoot()
{
    return platform::Paths::instance().appDataDir() + QStringLiteral("/corvane_native_extensions");
}

// Brings the staged copy up to date and tells whether it had to be copied anew, which decides if a
// remembered engine id may be reused. The files go to "<key>/package" under the staging root, the
// fingerprint to "<key>.source.json" beside that folder, so it never becomes part of the package.
// Gives none when the source has no manifest and throws when the copy cannot be completed.
std::optional<NativeEngineExtensions::StagedPackage>
NativeEngineExtensions::prepareWindowsNativeExtensionDirectory(const UserScript &entry, const QString &extensionId)
{
    const QString folder = entry.extensionDir.value_or(QString());
    if (folder.isEmpty() || !QFileInfo(folder + QStringLiteral("/manifest.json")).isFile())
        return std::nullopt;
    const QString root = nativeStagingRoot();
    const QString safe = nativeSafeKey(extensionId);
    const QString package = root + u'/' + safe + QStringLiteral("/package");
    const QString recordFile = root + u'/' + safe + QStringLiteral(".source.json");
    const QString record = sourceRecord(folder);
    QFile existing(recordFile);
    // An equal fingerprint alone is not enough: the staged manifest must exist too, as the package
    // folder may have been deleted while the record stayed.
    if (QFileInfo(package + QStringLiteral("/manifest.json")).isFile() && existing.open(QIODevice::ReadOnly)
        && QString::fromUtf8(existing.readAll()) == record)
        return StagedPackage{package, false};
    // The record is replaced further down, and on Windows an open handle could block that.
    existing.close();
    // The old copy is cleared entirely, so files a new version no longer has do not linger, and
    // because QFile::copy refuses to overwrite an existing target.
    if (QDir(package).exists() && !QDir(package).removeRecursively())
        throw std::runtime_error("could not clear the staged package");
    if (!QDir().mkpath(package))
        throw std::runtime_error("could not create the staged package");
    const QDir source(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = source.relativeFilePath(path);
        // Folders of the store's own ("_metadata") and the wrappers stay behind; "_locales" goes.
        const QStringList parts = relative.split(u'/');
        // The iterator still descends into a skipped folder, so all parts of the path are tested:
        // "_metadata/a/b.json" is dropped for its first part, "_locales/en/messages.json" is kept.
        if (std::any_of(parts.cbegin(), parts.cend(), [](const QString &p) { return p.startsWith(u'_') && p != QLatin1StringView("_locales"); }))
            continue;
        if (info.isSymLink())
            continue;
        const QString target = package + u'/' + relative;
        if (info.isDir()) {
            QDir().mkpath(target);
        } else if (info.isFile()) {
            // QFile::copy creates no folders, and the walk need not deliver a folder before its
            // files.
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                throw std::runtime_error((QStringLiteral("could not copy ") + relative).toStdString());
        }
    }
    QDir().mkpath(root);
    // Written only after the copying has succeeded, and through QSaveFile, so the record changes
    // as a whole or not at all.
    QSaveFile out(recordFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(record.toUtf8()) < 0 || !out.commit())
        throw std::runtime_error("could not write the source record");
    return StagedPackage{package, true};
}

bool NativeEngineExtensions::isWindowsNativeExtensionUrl(const QUrl &url) const
{
    if (url.scheme().toLower() != QLatin1StringView("chrome-extension") || url.host().isEmpty())
        return false;
    // The map is keyed by the extension's own key, while the address carries the engine's id,
    // hence the search through the values.
    for (const QString &id : m_nativeIds) {
        if (id.compare(url.host(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Gives the engine's id for an extension, handing it over first if needed; none means the
// emulation goes on running it. Calls for the same extension that overlap share one hand-over, so
// it is not added to the engine twice. The entry is taken by value because the caller's may be
// gone before the engine answers.
QCoro::Task<std::optional<QString>> NativeEngineExtensions::ensureWindowsNativeExtension(UserScript entry, IWebViewController *controller)
{
    if (m_nativeUnsupported || !isPackaged(entry) || !controller || !entry.extensionDir || entry.extensionDir->isEmpty()
        || !QFileInfo(*entry.extensionDir + QStringLiteral("/manifest.json")).isFile())
        co_return std::nullopt;
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    if (const auto known = m_nativeIds.constFind(id); known != m_nativeIds.cend())
        co_return *known;
    if (const auto running = m_nativeInstalls.constFind(id); running != m_nativeInstalls.cend()) {
        // Copied out of the map, since the first caller removes the map's entry before the waiters
        // resume.
        const platform::SharedCompletion<std::optional<QString>> shared = *running;
        co_return co_await shared.wait();
    }
    const QPointer<NativeEngineExtensions> self(this);
    platform::SharedCompletion<std::optional<QString>> shared;
    // Registered before the first wait, so a call arriving in the meantime finds it.
    m_nativeInstalls.insert(id, shared);
    const std::optional<QString> result = co_await handOverNativeExtension(entry, QPointer<IWebViewController>(controller));
    // This object may have been destroyed during the wait, and only the entry made by this call
    // may be removed.
    if (self && m_nativeInstalls.value(id) == shared)
        m_nativeInstalls.remove(id);
    // Stands outside the check above: those waiting on the shared result must be released even
    // when this object is gone.
    shared.complete(result);
    co_return result;
}

// Waits for an engine answer for at most waitMs milliseconds. Silence is treated like a lack of
// support: it ends all later attempts, so a hanging engine costs this wait once and not again for
// each extension. An answer that reports an error is returned as it is, for the caller to judge.
QCoro::Task<std::optional<Engine>> NativeEngineExtensions::engineAnswer(QFuture<Engine> question, qint64 waitMs, UserScript entry,
                                                                        const char *unanswered)
{
    const QPointer<NativeEngineExtensions> self(this);
    std::optional<Engine> answer = co_await platform::withTimeout(engineTask(std::move(question)), waitMs, this);
    if (self && !answer) {
        m_nativeUnsupported = true;
        nativeInstallFailed(entry, unanswered);
    }
    co_return answer;
}

// Probes the engine once, stages the files, then either takes up the copy the engine already has
// or adds the staged one. Each wait can outlive this object or the view, so both are checked again
// before they are next used.
QCoro::Task<std::optional<QString>> NativeEngineExtensions::handOverNativeExtension(UserScript entry,
                                                                                    QPointer<IWebViewController> controller)
{
    const QPointer<NativeEngineExtensions> self(this);
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    const QString prefKey = QString::fromLatin1(kNativeExtensionPrefix) + id;
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    // The first hand-over asks the engine whether it hosts extensions at all before anything is
    // copied for it.
    if (!m_nativeEngineAsked) {
        // Set before the wait, so a hand-over of another extension that starts meanwhile does not
        // repeat the question. The controller needs no check here: the caller made it, and nothing
        // has been awaited since.
        m_nativeEngineAsked = true;
        const std::optional<Engine> probe = co_await engineAnswer(controller->listEngineExtensions(), nativeListWaitMs, entry,
                                                                  "the engine did not say whether it hosts extensions");
        if (!self || !probe)
            co_return std::nullopt;
        // Any other error in the probe does not stop the hand-over, since the engine may still
        // accept the extension.
        if (probe->errorCode == IWebViewController::engineExtensionsUnsupportedCode()) {
            m_nativeUnsupported = true;
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtNative] native install unavailable for %1; using compatibility runtime:").arg(entry.name)
                                        << probe->error;
            co_return std::nullopt;
        }
        if (!controller)
            co_return std::nullopt;
    }
    const std::optional<NativeEngineExtensions::StagedPackage> staged = stageNativePackage(entry, id);
    if (!staged || !controller)
        co_return std::nullopt;
    const QString remembered = prefs.getString(prefKey).value_or(QString());
    // The remembered id counts only while the staged files are unchanged. It comes from the
    // preferences, so the engine is asked whether it still has that extension.
    if (!staged->refreshed && !remembered.isEmpty()) {
        const std::optional<Engine> listed = co_await engineAnswer(controller->listEngineExtensions(), nativeListWaitMs, entry,
                                                                   "listing the engine's extensions timed out");
        if (!self || !listed)
            co_return std::nullopt;
        if (!listed->ok()) {
            nativeInstallUnavailable(entry, *listed);
            co_return std::nullopt;
        }
        for (const IWebViewController::EngineExtension &e : listed->extensions) {
            if (e.id != remembered)
                continue;
            adoptNativeExtension(id, remembered);
            // The user may have switched the extension on or off since the engine last had it, and
            // the store's state wins.
            if (e.enabled != entry.enabled && controller)
                controller->setEngineExtensionEnabled(remembered, entry.enabled);
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtNative] reused %1: %2 -> %3").arg(entry.name, id, remembered);
            co_return remembered;
        }
        // The engine no longer lists this id, so it is forgotten and the extension is added again
        // below.
        prefs.remove(prefKey);
    } else if (staged->refreshed && !remembered.isEmpty()) {
        // The files were copied anew, so the old id stands for an earlier package and must not be
        // picked up on a later run.
        prefs.remove(prefKey);
    }
    if (!controller)
        co_return std::nullopt;
    const std::optional<Engine> added = co_await engineAnswer(controller->addEngineExtension(staged->directory), nativeAddWaitMs, entry,
                                                              "adding the extension to the engine timed out");
    if (!self || !added)
        co_return std::nullopt;
    // Success without a returned extension is a refusal too, as there would be no id to adopt.
    if (!added->ok() || added->extensions.isEmpty()) {
        nativeInstallUnavailable(entry, *added);
        co_return std::nullopt;
    }
    const IWebViewController::EngineExtension record = added->extensions.first();
    adoptNativeExtension(id, record.id);
    // Remembered for the next run, which can then reuse the engine's copy instead of adding it
    // again.
    prefs.setString(prefKey, record.id);
    // Adding can leave the extension enabled in the engine, so one that is disabled in the store
    // is switched off at once.
    if (!entry.enabled && record.enabled && controller)
        controller->setEngineExtensionEnabled(record.id, false);
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtNative] WebView2 owns %1: %2 -> %3").arg(entry.name, id, record.id);
    co_return record.id;
}

// Carries one store event over to the engine. Installing and enabling may start a hand-over;
// disabling and removing act on the engine only if the extension was adopted earlier. With no view
// to reach the engine through, the event is dropped.
QCoro::Task<> NativeEngineExtensions::syncWindowsNativeExtensionEvent(UserScriptEvent event)
{
    if (!event.script || !isPackaged(*event.script))
        co_return;
    IWebViewController *controller = windowsNativeExtensionController();
    if (!controller)
        co_return;
    const UserScript entry = *event.script;
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    // The raw pointer is used only in branches that do not wait; after a wait the view may be
    // gone, and this guard shows it.
    const QPointer<IWebViewController> view(controller);
    if (event.kind == QLatin1StringView("installed") || event.kind == QLatin1StringView("enabled")) {
        const std::optional<QString> native = co_await ensureWindowsNativeExtension(entry, controller);
        // An extension adopted earlier comes back from the call above with just its id, possibly
        // still switched off in the engine, so enabling needs this explicit step.
        if (native && event.kind == QLatin1StringView("enabled") && view)
            view->setEngineExtensionEnabled(*native, true);
    } else if (event.kind == QLatin1StringView("disabled")) {
        if (const QString native = m_nativeIds.value(id); !native.isEmpty())
            controller->setEngineExtensionEnabled(native, false);
    } else if (event.kind == QLatin1StringView("removed")) {
        // Taken out of the map first, so its pages stop counting as native at once. The flag and
        // the remembered id are cleared even if this run never adopted it, since the id may stem
        // from an earlier one.
        const QString native = m_nativeIds.take(id);
        m_scripts.setNativeExtension(id, false);
        platform::PrefsStore::instance().remove(QString::fromLatin1(kNativeExtensionPrefix) + id);
        if (!native.isEmpty())
            controller->removeEngineExtension(native);
        // Must match the layout used for staging: the folder with the package in it, and the
        // record beside it. A failed deletion is only logged, as the extension is already gone
        // from the store.
        const QString base = nativeStagingRoot() + u'/' + nativeSafeKey(id);
        if (QDir(base).exists() && !QDir(base).removeRecursively())
            qCWarning(lcBrowser).noquote() << "[ExtNative] staged package cleanup failed: could not delete" << base;
        if (QFileInfo::exists(base + QStringLiteral(".source.json")) && !QFile::remove(base + QStringLiteral(".source.json")))
            qCWarning(lcBrowser).noquote() << "[ExtNative] staged package cleanup failed: could not delete" << base + QStringLiteral(".source.json");
    }
}

// Reloads a native extension page that has finished loading but shows nothing, at most twice. It
// gives up as soon as the tab is gone, has moved to another page or shows content.
QCoro::Task<> NativeEngineExtensions::recoverBlankWindowsNativeExtensionPage(browser::BrowserTab *tab, QUrl url)
{
    const QPointer<NativeEngineExtensions> self(this);
    const QPointer<browser::BrowserTab> guard(tab);
    // True only for a completed document with scripts, an empty "root" element and no visible
    // text. An exception counts as false, so a page that cannot be judged is left alone.
    const QString probe = QStringLiteral(
        "(function(){try{var r=document.getElementById('root');return document.readyState==='complete'&&!!r&&r.children.length===0"
        "&&document.scripts.length>0&&!(document.body&&String(document.body.innerText||'').trim());}catch(e){return false;}})()");
    // Milliseconds before each check: 1800 for the first mount, then a longer 2600 after the
    // reload.
    const qint64 waits[] = {1800, 2600};
    for (int attempt = 1; attempt <= 2; ++attempt) {
        co_await platform::afterMs(waits[attempt - 1], this);
        if (!self || !m_runtime.mounted() || !guard || !guard->controller())
            co_return;
        // Query and fragment are left out of the comparison, so a page that only changes those
        // still counts as the same one.
        const QUrl now = guard->controller()->url();
        if (now.scheme() != url.scheme() || now.host() != url.host() || now.path() != url.path())
            co_return;
        const webview::ScriptResult result = co_await guard->controller()->runScript(probe, webview::ScriptWorld::Main);
        if (!self || !guard || !guard->controller())
            co_return;
        // The answer is accepted as a JSON boolean or as a string holding it. Anything else, a
        // failed script included, ends the recovery without a reload.
        if (!result.ok || (result.json != QLatin1StringView("true") && result.json != QLatin1StringView("\"true\"")))
            co_return;
        qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtNative] blank extension mount; reload %1/2:").arg(attempt) << url.toString();
        guard->controller()->reload();
    }
}

} // namespace corvane::extensions
