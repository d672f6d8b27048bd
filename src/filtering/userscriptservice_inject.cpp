// Which entries run on a page (by the patterns of userscriptservice_meta.cpp), and the one script
// that runs them: the per-entry pieces kept in the injection cache; the frame replicator for entries
// that run in every frame.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "platform/extensionids.h"
#include "platform/jsliteral.h"
#include "platform/prefsstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace corvane::filtering {

namespace {

// The templates below paste these literals in with no quotes of their own, so a value has to pass
// through here, or through the two helpers built on it, before it is placed in script text.
QString jsonText(const QJsonValue &value) { return platform::jsValueLiteral(value); }

QString jsonList(const QStringList &list) { return jsonText(QJsonArray::fromStringList(list)); }

QString jsonMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return jsonText(object);
}

// A name placed inside a block comment: it must not end the comment.
QString commentSafe(const QString &name)
{
    QString out = name;
    out.replace(QStringLiteral("*/"), QStringLiteral("*\\/"));
    return out;
}

// The lazy match ends each block at its first closing line, so code between two blocks survives.
// Dot has to match line breaks because a block spans several lines.
QString withoutMetadata(const QString &content)
{
    static const QRegularExpression block(QStringLiteral("//\\s*==UserScript==.*?//\\s*==/UserScript==\\s*"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out = content;
    out.remove(block);
    return out.trimmed();
}

// The id under which the page-side chrome object is made and under which matchingScripts looks for
// natively held extensions. An extension with no usable id of its own falls back to the entry's
// id, so both places still agree on one value.
QString bindingIdOf(const UserScript &entry)
{
    if (entry.isExtension()) {
        const std::optional<QString> id = UserScriptService::extensionIdOf(entry);
        return id && !id->isEmpty() ? *id : entry.id;
    }
    return entry.id;
}

// The locals every piece declares from the GM context, the page's window last.
const QString kGmLocals = QStringLiteral(
    "var GM=__gmCtx.GM,GM_info=__gmCtx.GM_info,GM_getValue=__gmCtx.GM_getValue,GM_setValue=__gmCtx.GM_setValue,"
    "GM_deleteValue=__gmCtx.GM_deleteValue,GM_listValues=__gmCtx.GM_listValues,GM_addStyle=__gmCtx.GM_addStyle,"
    "GM_addElement=__gmCtx.GM_addElement,GM_log=__gmCtx.GM_log,GM_openInTab=__gmCtx.GM_openInTab,"
    "GM_setClipboard=__gmCtx.GM_setClipboard,GM_xmlhttpRequest=__gmCtx.GM_xmlhttpRequest,"
    "GM_download=__gmCtx.GM_download,GM_getResourceText=__gmCtx.GM_getResourceText,"
    "GM_getResourceURL=__gmCtx.GM_getResourceURL,GM_notification=__gmCtx.GM_notification,"
    "GM_cookie=__gmCtx.GM_cookie,GM_registerMenuCommand=__gmCtx.GM_registerMenuCommand,"
    "GM_unregisterMenuCommand=__gmCtx.GM_unregisterMenuCommand,"
    "GM_addValueChangeListener=__gmCtx.GM_addValueChangeListener,"
    "GM_removeValueChangeListener=__gmCtx.GM_removeValueChangeListener;\n"
    "var unsafeWindow=window;\n");

// The arguments of __makeGM for an entry, after the function name.
QString makeGmArguments(const UserScript &entry)
{
    QJsonObject meta{{QStringLiteral("namespace"), entry.scriptNamespace},
                     {QStringLiteral("matches"), QJsonArray::fromStringList(entry.matchPatterns)},
                     {QStringLiteral("includes"), QJsonArray::fromStringList(entry.matchPatterns)},
                     {QStringLiteral("excludes"), QJsonArray::fromStringList(entry.excludePatterns)},
                     {QStringLiteral("description"), entry.description},
                     {QStringLiteral("author"), entry.author},
                     {QStringLiteral("runAt"), entry.runAt}};
    // One arg() call with all five values fills the markers in a single pass. Chained calls would
    // read a "%2" inside a script's name as a marker and put the next value there.
    return QStringLiteral("(%1,%2,%3,%4,__CORVANE_SCRIPT_RESOURCES__,__CORVANE_SCRIPT_CONNECT__,"
                          "__CORVANE_SCRIPT_RESOURCE_URLS__,%5,__cvTok,__cvVals)")
        .arg(jsonText(entry.id), jsonText(entry.name), jsonText(entry.version), jsonList(entry.grants), jsonText(meta));
}

// The entry's token is a parameter of the function its caller wraps the piece in (none: empty).
// Its stored values likewise (for a user script; none for anything else).
const QString kTokenLocal = QStringLiteral("var __cvTok=(typeof __cvPieceToken==='string')?__cvPieceToken:'';\n"
                                           "var __cvVals=(typeof __cvPieceValues==='object'&&__cvPieceValues)?__cvPieceValues:{};\n");

QString resourceLocals(const UserScript &entry)
{
    return QStringLiteral("var __CORVANE_SCRIPT_RESOURCES__=%1;\nvar __CORVANE_SCRIPT_RESOURCE_URLS__=%2;\n"
                          "var __CORVANE_SCRIPT_CONNECT__=%3;\n")
        .arg(jsonMap(entry.resources), jsonMap(entry.resourceUrls), jsonList(entry.connectHosts));
}

// Needs __cvTok, so kTokenLocal has to stand before it. A popup or options path the entry lacks is
// passed as an empty string, not as null.
QString makeChromeCall(const UserScript &entry, const QString &bindingId)
{
    return QStringLiteral("window.__makeExtChrome(%1,%2,%3,%4,\"\",__cvTok)")
        .arg(jsonText(bindingId), jsonText(entry.name), jsonText(entry.popupPath.value_or(QString())),
             jsonText(entry.optionsPath.value_or(QString())));
}

// Fills each placeholder of a template in one pass, so no filled-in text is read as a placeholder.
QString fillTemplate(const QString &text, const QList<std::pair<QString, QString>> &values)
{
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype best = -1;
        const std::pair<QString, QString> *found = nullptr;
        for (const auto &value : values) {
            const qsizetype i = text.indexOf(value.first, at);
            // The strict comparison lets the placeholder listed first win when two start at the
            // same position.
            if (i >= 0 && (best < 0 || i < best)) {
                best = i;
                found = &value;
            }
        }
        if (!found) {
            out += QStringView(text).mid(at);
            break;
        }
        out += QStringView(text).mid(at, best - at);
        out += found->second;
        at = best + found->first.size();
    }
    return out;
}

// A resource that cannot be opened gives empty text and a log line. The callers keep the result in
// a static, so each of them asks only once per process and an empty result stays for the whole
// run.
QString scriptResource(const QString &name)
{
    QFile file(QStringLiteral(":/corvane/filtering/scripts/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcExtensions) << "missing resource" << file.fileName();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The lookup, fallback proxy and error filter that the bridge and the shim both carry in front.
QString pageBaseText()
{
    static const QString text = scriptResource(QStringLiteral("pagebase.js"));
    return text;
}

QString replicatorText()
{
    static const QString text = scriptResource(QStringLiteral("framereplicator.js"));
    return text;
}

// Both page-side runtimes name the sign-in redirect host of the setting and recognise extension ids
// by the shape their one owner gives.
QString withPageConstants(const QString &text)
{
    QString out = text;
    // A host name holds only letters, digits, dots and hyphens: safe inside the script's quotes.
    out.replace(QLatin1StringView("__CV_IDENTITY_REDIRECT_DOMAIN__"), UserScriptService::identityRedirectDomain());
    // The id's form is a fixed text of brackets, letters and braces: safe there too.
    out.replace(QLatin1StringView("__CV_EXTENSION_ID_FORM__"), platform::kExtensionIdForm);
    return out;
}

} // namespace

QString UserScriptService::buildGMBridge()
{
    // Only the joined resource text is kept. The constants are filled in on every call, so a
    // changed redirect host setting shows up in the next bridge that is built. The line break
    // keeps a closing line comment in the base text from swallowing the start of the bridge.
    static const QString text = pageBaseText() + u'\n' + scriptResource(QStringLiteral("gmbridge.js"));
    return withPageConstants(text);
}

// Gives a lower-case host name fit to be pasted between quotes in page script. A missing setting
// takes the fallback silently; a value that is no host name takes it with a warning.
QString UserScriptService::identityRedirectDomain()
{
    // Each label is 1 to 63 characters long (1 + 61 + 1), with no hyphen at either end, and at
    // least two labels are needed: "example.org" passes, "localhost" and "-a.org" do not.
    // withPageConstants relies on this check, as it does no escaping.
    static const QRegularExpression hostName(
        QStringLiteral("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)+$"));
    const QString fallback = QStringLiteral("chromiumapp.org");
    const QString value = platform::PrefsStore::instance()
                              .getString(QString::fromLatin1(kIdentityRedirectDomainKey))
                              .value_or(fallback)
                              .trimmed()
                              .toLower();
    if (value.size() > 253 || !hostName.match(value).hasMatch()) {
        static bool told = false;
        // The exchange lets the warning out on the first bad reading only, since this runs each
        // time a page-side runtime is built.
        if (!std::exchange(told, true))
            qCWarning(lcExtensions) << "the sign-in redirect host setting is no host name; using" << fallback;
        return fallback;
    }
    return value;
}

QString UserScriptService::kExtensionChromeShim()
{
    static const QString text = pageBaseText() + u'\n' + scriptResource(QStringLiteral("extensionshim.js"));
    return withPageConstants(text);
}

// Returns the entry's compiled "/.../" patterns, and compiles them again only when its pattern
// lists have changed. The reference points into m_expressions, so use it before another entry is
// compiled or the map is pruned.
const UserScriptService::CompiledExpressions &UserScriptService::expressionsOf(const UserScript &entry) const
{
    // Match and exclude patterns share one table. It is looked up by the pattern's text, so it
    // does not matter which of the two lists a pattern came from.
    const QStringList patterns = entry.matchPatterns + entry.excludePatterns;
    auto it = m_expressions.find(entry.id);
    if (it != m_expressions.end() && it->patterns == patterns)
        return *it;
    CompiledExpressions compiled{patterns, {}};
    for (const QString &pattern : patterns) {
        const QString trimmed = pattern.trimmed();
        // Three characters is the shortest expression with something between the slashes: "/a/" is
        // compiled, while "//" is left to the ordinary matching. A repeated pattern is compiled
        // once.
        if (trimmed.size() < 3 || !trimmed.startsWith(u'/') || !trimmed.endsWith(u'/') || compiled.byPattern.contains(trimmed))
            continue;
        QRegularExpression re(trimmed.mid(1, trimmed.size() - 2));
        ++m_expressionsCompiled;
        // An invalid expression is stored as an empty optional rather than left out. The caller
        // then finds it and treats it as no match, instead of trying the same text as a glob.
        std::optional<QRegularExpression> kept;
        if (re.isValid()) {
            re.optimize();
            kept = std::move(re);
        }
        compiled.byPattern.insert(trimmed, std::move(kept));
    }
    return *m_expressions.insert(entry.id, std::move(compiled));
}

// Entries are returned in list order. The cheap tests on switches, run time and private mode come
// first, so patterns are compiled only for entries that could run here.
QList<UserScript> UserScriptService::matchingScripts(const QString &url, const QString &runAt, bool isIncognito) const
{
    // What scripts no longer in the store compiled goes with them.
    if (m_expressions.size() > m_scripts.size()) {
        QSet<QString> stored;
        for (const UserScript &entry : m_scripts)
            stored.insert(entry.id);
        m_expressions.removeIf([&stored](const auto &item) { return !stored.contains(item.key()); });
    }
    QList<UserScript> out;
    for (const UserScript &entry : m_scripts) {
        if (!entry.enabled || entry.runAt != runAt)
            continue;
        // Extensions listed in m_nativeExtensionIds get nothing from this path.
        if (entry.isExtension() && m_nativeExtensionIds.contains(bindingIdOf(entry)))
            continue;
        if (isIncognito && !entry.runsInPrivate())
            continue;
        // An extension's patterns are match patterns, never globs or expressions.
        const bool extension = entry.isExtension();
        const CompiledExpressions *compiled = extension ? nullptr : &expressionsOf(entry);
        const auto matches = [&url, compiled](const QString &pattern) {
            if (!compiled)
                return matchExtensionPattern(pattern.trimmed(), url);
            // The lookup trims the pattern just as expressionsOf did when it stored the key.
            // Without that, " /a/ " would miss its expression and go to match().
            const auto expression = compiled->byPattern.constFind(pattern.trimmed());
            if (expression != compiled->byPattern.cend())
                return *expression && (*expression)->match(url).hasMatch();
            return match(pattern, url);
        };
        // Excludes are tested before matches, so an exclude wins when both fit the URL.
        if (std::any_of(entry.excludePatterns.cbegin(), entry.excludePatterns.cend(), matches))
            continue;
        // An entry without match patterns runs on every page that its excludes do not rule out.
        if (entry.matchPatterns.isEmpty() || std::any_of(entry.matchPatterns.cbegin(), entry.matchPatterns.cend(), matches))
            out.append(entry);
    }
    return out;
}

bool UserScriptService::isDirectUserScriptUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.path().isEmpty())
        return parsed.path().toLower().endsWith(QLatin1StringView(".user.js"));
    // Reached when the strict parser refuses the text, for example because of a space, or finds no
    // path. The query and the fragment are then cut by hand.
    QString rest = trimmed.toLower();
    // The two cuts together end the text at whichever mark comes first: "a.user.js#x?y" becomes
    // "a.user.js#x" here and "a.user.js" on the next line.
    rest = rest.left(rest.indexOf(u'?') < 0 ? rest.size() : rest.indexOf(u'?'));
    rest = rest.left(rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#'));
    return rest.endsWith(QLatin1StringView(".user.js"));
}

QString UserScriptService::buildPerFrameBody(const UserScript &entry, const QString &bindingId)
{
    QString body = QStringLiteral("try{\n") + kTokenLocal;
    body += QStringLiteral("var chrome=(typeof window.__makeExtChrome==='function')?") + makeChromeCall(entry, bindingId)
            + QStringLiteral(":(window.chrome||{});\n");
    // The frame's own chrome object is completed from the entry's, where the frame lacks a member.
    body += QStringLiteral(
        "try{var w=window;if(!w.chrome)w.chrome={};var c=w.chrome;if(!c.runtime)c.runtime={};"
        "if(chrome&&chrome.runtime){c.runtime.id=chrome.runtime.id;c.runtime.getURL=chrome.runtime.getURL;"
        "['getManifest','sendMessage','connect'].forEach(function(k){if(typeof c.runtime[k]!=='function')"
        "c.runtime[k]=chrome.runtime[k];});}"
        "['storage','tabs','i18n'].forEach(function(k){if(!c[k]&&chrome&&chrome[k])c[k]=chrome[k];});"
        "if(!w.browser)w.browser=w.chrome;}catch(e){}\n");
    body += QStringLiteral("var browser=chrome;\n");
    body += resourceLocals(entry);
    body += QStringLiteral("var __gmCtx=(typeof window.__makeGM==='function'?window.__makeGM:function(){return {};})")
            + makeGmArguments(entry) + QStringLiteral(";\n");
    body += kGmLocals;
    body += withoutMetadata(entry.content);
    // The leading line break matters: a script whose last line is a // comment would otherwise
    // comment out the closing brace.
    body += QStringLiteral("\n}catch(__cvFrameErr){try{console.error(\"[Corvane iframe]\",") + platform::jsStringLiteral(entry.name)
            + QStringLiteral(",\"threw:\",__cvFrameErr);}catch(_){}}\n");
    return body;
}

// Script "a" keeps its value "n" under "__gm_a_n". The id is not escaped, so one script's prefix
// can begin another's keys; gmValueOwner settles whose they are.
QString UserScriptService::gmValuePrefix(const QString &scriptId) { return QStringLiteral("__gm_") + scriptId + u'_'; }

QString UserScriptService::gmValueOwner(const QString &prefsKey) const
{
    // The longest id whose prefix the key has: "a_b"'s values are never "a"'s values named "b_...".
    QString owner;
    // With ids "a" and "a_b", the key "__gm_a_b_n" fits both prefixes, and the longer id wins
    // whatever the list order. The result is empty when no user script owns the key; extensions
    // are never owners.
    for (const UserScript &entry : m_scripts) {
        if (!entry.isExtension() && entry.id.size() > owner.size() && prefsKey.startsWith(gmValuePrefix(entry.id)))
            owner = entry.id;
    }
    return owner;
}

QJsonObject UserScriptService::gmValuesOf(const QString &scriptId) const
{
    const platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString prefix = gmValuePrefix(scriptId);
    QJsonObject values;
    for (const QString &key : prefs.keys()) {
        // The prefix test comes first because it is cheap; the owner test walks the whole script
        // list.
        if (!key.startsWith(prefix) || gmValueOwner(key) != scriptId)
            continue;
        // The prefix is cut off, so the page sees the script's own names: "__gm_a_n" becomes "n".
        // Values stay the stored text.
        if (const std::optional<QString> text = prefs.getString(key))
            values.insert(key.mid(prefix.size()), *text);
    }
    return values;
}

// Builds one script from the entries in the order given. What is cached under an entry's id holds
// neither token nor stored values, so it serves any view; it must be dropped through
// invalidateInjectionCache when the entry changes, or the old text keeps running.
QString UserScriptService::buildInjectionJS(const QList<UserScript> &entries, const QHash<QString, QString> &tokens)
{
    if (entries.isEmpty())
        return {};
    QString out;
    // The cached piece is the same for every page; the token of the view and the script's own
    // stored values, as they are now, go around it.
    const auto append = [this, &out, &tokens](const UserScript &entry, const QString &piece) {
        // An entry without a token goes in unwrapped. The typeof tests in kTokenLocal then give it
        // an empty token and no stored values.
        const auto token = tokens.constFind(entry.id);
        if (token == tokens.cend()) {
            out += piece;
            return;
        }
        const QJsonObject values = entry.isExtension() ? QJsonObject() : gmValuesOf(entry.id);
        // The piece is joined with + and not filled in through arg(), because a script's own text
        // may contain "%1".
        out += QStringLiteral("(function(__cvPieceToken,__cvPieceValues){\n") + piece + QStringLiteral("})(") + jsonText(*token)
               + u',' + QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)) + QStringLiteral(");\n");
    };
    for (const UserScript &entry : entries) {
        if (const auto cached = m_injectionCache.constFind(entry.id); cached != m_injectionCache.cend()) {
            if (!cached->isEmpty())
                append(entry, *cached);
            continue;
        }
        // The size counts UTF-16 units of the entry's text, and a text of exactly the limit still
        // runs.
        if (entry.content.size() > kMaxInjectedCodeUnits) {
            qCWarning(lcExtensions).noquote()
                << QStringLiteral("[Userscript] SKIP — \"%1\" too large (%2 B > %3 B). This script will not run because "
                                  "injecting it on the JS thread would freeze the WebView. Open Extensions and replace "
                                  "the bundle with a smaller userscript.")
                       .arg(entry.name)
                       .arg(entry.content.size())
                       .arg(kMaxInjectedCodeUnits);
            const QString piece = QStringLiteral("/* === Skipped (too large): ") + commentSafe(entry.name) + QStringLiteral(" === */\n");
            // Caching the short note also keeps the warning from being logged again on every page,
            // until the entry's cache is dropped.
            m_injectionCache.insert(entry.id, piece);
            out += piece + u'\n';
            continue;
        }
        const QString bindingId = bindingIdOf(entry);
        QString piece = QStringLiteral("/* === UserScript: ") + commentSafe(entry.name) + QStringLiteral(" === */\n");
        // The function keeps the piece's var declarations out of the page's globals and out of the
        // other entries' way, and makes a top-level return in a script legal.
        piece += QStringLiteral("(function(){try{\n") + kTokenLocal;
        piece += QStringLiteral("var chrome=(typeof window.__makeExtChrome==='function')?") + makeChromeCall(entry, bindingId)
                 + QStringLiteral(":(window.chrome||{});\nvar browser=chrome;\n");
        piece += resourceLocals(entry);
        piece += QStringLiteral("var __gmCtx=window.__makeGM") + makeGmArguments(entry) + QStringLiteral(";\n");
        piece += kGmLocals;
        piece += withoutMetadata(entry.content);
        // An error thrown while the entry runs ends here and is logged, so the entries after it
        // still run. The inner try covers a page whose console is missing or broken.
        piece += QStringLiteral("\n}catch(__cvUserScriptErr){try{console.error(\"[Corvane] userscript \"+")
                 + jsonText(entry.name) + QStringLiteral("+\" threw — page-side unaffected:\",__cvUserScriptErr);}catch(_){}}})();\n");
        // The entry's text goes into the piece a second time here, as a string inside the
        // replicator, so such an entry takes more than twice its own size.
        if (entry.allFrames) {
            QString replicator = replicatorText();
            QString nameForWarning = entry.name;
            nameForWarning.replace(u'"', QStringLiteral("\\\""));
            QString marker = QStringLiteral("__cvInj_") + entry.id;
            for (QChar &c : marker) {
                // Only ASCII letters, digits and underscores stay; the test against 128 is needed
                // because isLetterOrNumber also accepts letters of other alphabets. The id "ab-1"
                // gives "__cvInj_ab_1".
                if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
                    c = u'_';
            }
            // The body holds arbitrary script text, which may itself contain one of these
            // placeholder names, hence fillTemplate and not a row of replace() calls.
            replicator = fillTemplate(replicator, {{QStringLiteral("__CV_MARKER__"), jsonText(marker)},
                                                   {QStringLiteral("__CV_NAME__"), jsonText(nameForWarning)},
                                                   {QStringLiteral("__CV_BODY__"), jsonText(buildPerFrameBody(entry, bindingId))}});
            piece += QStringLiteral("/* === Iframe replicator for ") + commentSafe(entry.name) + QStringLiteral(" === */\n");
            piece += replicator + u'\n';
        }
        m_injectionCache.insert(entry.id, piece);
        append(entry, piece);
    }
    // Gives the whole script a plain final value of true, whatever the last piece evaluates to.
    out += QStringLiteral("\ntrue;\n");
    return out;
}

} // namespace corvane::filtering
