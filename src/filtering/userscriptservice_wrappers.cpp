// Extension pages shown in ordinary web views: the self-contained wrapper file beside a page (its
// local scripts, style sheets, their resources and images inlined, the content security policy
// dropped, the page-side API placed before the page's own scripts), the head block of a page the
// loopback extension server serves, and the merged messages of an extension's _locales.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "platform/jsliteral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>

namespace corvane::filtering {

namespace {

// Two paths share the helpers here. For a page on disk, writeShimmedExtensionWrapper strips and
// inlines the page text pass by pass, builds a head block, and saves the result under this prefix
// in the page's folder. For a served page, buildServedPageHeadInjection only returns a head block
// and leaves placing it to the caller. Both blocks set the data globals (seed, messages, manifest,
// base URLs) first and append the API scripts last, so the values are there when those scripts
// run. The memo of merged locale messages is the state that outlives a call, together with the
// locale override.
const QString kWrapperPrefix = QStringLiteral("__corvane_wrapper_");
// The limit applies to the file on disk. Base64 adds a third, so an image of exactly 1048576 bytes
// is still inlined and takes 1398104 characters in the page.
constexpr qint64 kMaxInlinedImageBytes = 1048576;
constexpr qint64 kMaxInlinedCssResourceBytes = 2097152;

// The lookup compares the end of the lower-cased path, so "A.PNG" gives image/png. The order of
// ".woff" and ".woff2" does not matter, because a path ending in one does not end in the other. An
// ending not in the table gives the generic binary type.
QString mimeFor(const QString &path)
{
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> table = {
        {QLatin1StringView(".png"), QLatin1StringView("image/png")}, {QLatin1StringView(".jpg"), QLatin1StringView("image/jpeg")}, {QLatin1StringView(".jpeg"), QLatin1StringView("image/jpeg")}, {QLatin1StringView(".gif"), QLatin1StringView("image/gif")}, {QLatin1StringView(".webp"), QLatin1StringView("image/webp")}, {QLatin1StringView(".svg"), QLatin1StringView("image/svg+xml")}, {QLatin1StringView(".ico"), QLatin1StringView("image/x-icon")}, {QLatin1StringView(".woff"), QLatin1StringView("font/woff")}, {QLatin1StringView(".woff2"), QLatin1StringView("font/woff2")}, {QLatin1StringView(".ttf"), QLatin1StringView("font/ttf")}, {QLatin1StringView(".otf"), QLatin1StringView("font/otf")}};
    const QString lower = path.toLower();
    for (const auto &[ending, mime] : table) {
        if (lower.endsWith(ending))
            return mime;
    }
    return QStringLiteral("application/octet-stream");
}

// Returns nothing when the file cannot be opened or is larger than limit; an empty file still
// gives an engaged, empty value. A negative limit, the default, means no limit.
std::optional<QByteArray> readFile(const QString &path, qint64 limit = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked before reading, so an oversized file is never loaded into memory. A file
    // exactly at the limit passes.
    if (limit >= 0 && file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

QString dataUrl(const QString &path, const QByteArray &bytes)
{
    return QStringLiteral("data:") + mimeFor(path) + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// The extension root of a page: <documents>/corvane_extensions/<id> when the page is inside one,
// else the page's own folder.
QString extensionRootOf(const QString &pagePath)
{
    // Separators are unified first because the marker and the search for the end of the id look
    // for forward slashes only.
    const QString path = QString(pagePath).replace(u'\\', u'/');
    const QString marker = QStringLiteral("/corvane_extensions/");
    const qsizetype at = path.indexOf(marker);
    if (at >= 0) {
        // The id must be non-empty and followed by another slash. For
        // "/d/corvane_extensions/abc/ui/p.html" the result is "/d/corvane_extensions/abc"; a page
        // lying directly in corvane_extensions has no id folder and falls through to its own
        // folder.
        const qsizetype end = path.indexOf(u'/', at + marker.size());
        if (end > at + marker.size())
            return path.left(end);
    }
    return QFileInfo(path).absolutePath();
}

// A reference as written, resolved against base inside root: the file path, or empty when it is
// not local.
QString resolveReference(const QString &reference, const QString &base, const QString &root)
{
    // Callers hand over the attribute or url() content with its quotes still on, so one character
    // is cut from each end when the first is a quote.
    QString rest = reference.trimmed();
    if (rest.startsWith(u'"') || rest.startsWith(u'\''))
        rest = rest.mid(1, rest.size() - 2);
    // Fragment and query are cut before the emptiness test, so "icons.svg#a" resolves to
    // icons.svg, while a bare "#a" becomes empty and counts as not local.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest.truncate(hash);
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0)
        rest.truncate(q);
    const QString lower = rest.toLower();
    if (rest.isEmpty() || lower.startsWith(QLatin1StringView("http://")) || lower.startsWith(QLatin1StringView("https://"))
        || lower.startsWith(QLatin1StringView("data:")) || lower.startsWith(QLatin1StringView("blob:"))
        || lower.startsWith(QLatin1StringView("//")))
        return {};
    QString folder = QDir::cleanPath(base);
    const QString top = QDir::cleanPath(root);
    // A leading slash means the extension root, not the file system root: "/img/a.png" is looked
    // up under top whatever the base is.
    if (rest.startsWith(u'/')) {
        rest.remove(0, 1);
        folder = top;
    }
    // Leading dot segments are consumed one at a time, and the folder stops climbing at top, as a
    // browser does at the root of a site. With root "/x" and base "/x/a", "../../../i.png" goes to
    // "/x" on the first step, stays there for the other two, and gives "/x/i.png".
    for (;;) {
        if (rest.startsWith(QLatin1StringView("./"))) {
            rest.remove(0, 2);
        } else if (rest.startsWith(QLatin1StringView("../"))) {
            rest.remove(0, 3);
            if (folder != top && folder.startsWith(top + u'/'))
                folder = QFileInfo(folder).absolutePath();
        } else {
            break;
        }
    }
    // A ".." left inside the rest may not climb out of the extension either.
    const QString resolved = QDir::cleanPath(folder + u'/' + rest);
    // The slash added to top keeps a sibling such as "/x/abcd" from passing as a child of
    // "/x/abc". Callers read the empty result as "leave the reference as it is".
    if (resolved != top && !resolved.startsWith(top + u'/'))
        return {};
    return resolved;
}

// Replaces each match of re in text by what make gives for it (nothing: the match stays).
QString replaceEach(const QString &text, const QRegularExpression &re,
                    const std::function<std::optional<QString>(const QRegularExpressionMatch &)> &make)
{
    // The text between matches is copied unchanged, and inserted text is not scanned again, so a
    // replacement may itself contain something re would match. Matches are handled from left to
    // right.
    QString out;
    qsizetype at = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const std::optional<QString> replacement = make(m);
        out += replacement ? *replacement : m.captured();
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

// References resolve against the folder of the style sheet, as CSS requires, not against the
// page's folder. A reference that is remote, already a data URL, outside the root, not a file,
// unreadable or above the size limit stays as written.
QString inlineCssResources(const QString &css, const QString &cssFolder, const QString &root)
{
    static const QRegularExpression urlRef(QStringLiteral("url\\(([^)]*)\\)"), QRegularExpression::CaseInsensitiveOption);
    return replaceEach(css, urlRef, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const QString content = m.captured(1).trimmed();
        // The probe is a lower-cased copy without its opening quote, used just for the scheme
        // test; the original content goes on to resolveReference, since paths may be
        // case-sensitive.
        QString probe = content.toLower();
        if (probe.startsWith(u'"') || probe.startsWith(u'\''))
            probe.remove(0, 1);
        if (probe.startsWith(QLatin1StringView("data:")) || probe.startsWith(QLatin1StringView("http://"))
            || probe.startsWith(QLatin1StringView("https://")) || probe.startsWith(QLatin1StringView("//"))
            || probe.startsWith(QLatin1StringView("blob:")))
            return std::nullopt;
        const QString path = resolveReference(content, cssFolder, root);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::nullopt;
        const std::optional<QByteArray> bytes = readFile(path, kMaxInlinedCssResourceBytes);
        if (!bytes)
            return std::nullopt;
        // The result is always double-quoted whatever the source used; base64 text and the type
        // names hold no quote that could end it early.
        return QStringLiteral("url(\"") + dataUrl(path, *bytes) + QStringLiteral("\")");
    });
}

// Handles script elements that have a quoted src and nothing but whitespace between the tags. If
// the file cannot be resolved, read or decoded as UTF-8, the tag stays and the browser loads it
// through the page's base URL.
QString inlineScripts(const QString &html, const QString &pageFolder, const QString &root)
{
    static const QRegularExpression scriptTag(
        QStringLiteral("<script\\b([^>]*?)\\bsrc\\s*=\\s*(\"[^\"]*\"|'[^']*')([^>]*)>(\\s*)</script>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression integrity(QStringLiteral("\\bintegrity\\s*=\\s*(\"[^\"]*\"|'[^']*')"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deferAsync(QStringLiteral("\\b(defer|async)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deferWord(QStringLiteral("\\bdefer\\b"), QRegularExpression::CaseInsensitiveOption);
    return replaceEach(html, scriptTag, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const QString path = resolveReference(m.captured(2), pageFolder, root);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::nullopt;
        const std::optional<QByteArray> bytes = readFile(path);
        const std::optional<QString> text = bytes ? UserScriptService::decodeStrictUtf8(*bytes) : std::nullopt;
        if (!text)
            return std::nullopt;
        QString code = *text;
        // The HTML parser ends a script element at the closing tag even inside a JavaScript
        // string. In a string literal the added backslash changes nothing, so the code still sees
        // the same text.
        code.replace(QStringLiteral("</script>"), QStringLiteral("<\\/script>"));
        code.replace(QStringLiteral("</SCRIPT>"), QStringLiteral("<\\/SCRIPT>"));
        code.replace(QStringLiteral("<!--"), QStringLiteral("<\\!--"));
        QString attributes = (m.captured(1) + u' ' + m.captured(3));
        // An integrity hash describes an external file, and the script no longer has one, so the
        // attribute is dropped along with src.
        attributes.remove(integrity);
        attributes = attributes.trimmed();
        const QString lower = attributes.toLower();
        const bool module = lower.contains(QLatin1StringView("type=\"module\"")) || lower.contains(QLatin1StringView("type='module'"));
        // Browsers ignore defer on a classic script without src, so the code would run before the
        // document is parsed. The wrapper restores the wait by running it on DOMContentLoaded, or
        // at once if loading is over. Module scripts are deferred even when inline and need no
        // wrapper.
        if (!module && deferWord.match(attributes).hasMatch()) {
            code = QStringLiteral("(function(){var _cvRun=function(){try{\n") + code
                   + QStringLiteral("\n}catch(e){console.warn('[Corvane ext-wrap]',e);}};"
                                    "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',_cvRun,{once:true});"
                                    "else _cvRun();})();");
        }
        // This must come after the defer test above, which reads the same string. For a tag whose
        // only other attribute is defer, the attributes end up empty and a plain script tag is
        // written around the wrapped code.
        attributes.remove(deferAsync);
        attributes = attributes.simplified();
        return QStringLiteral("<script") + (attributes.isEmpty() ? QString() : u' ' + attributes) + QStringLiteral(">\n") + code
               + QStringLiteral("\n</script>");
    });
}

// Matches link tags whose rel is exactly "stylesheet" in quotes, with href before or after it.
// Each becomes a style element at the same place, which keeps the cascade order between sheets.
QString inlineStyleSheets(const QString &html, const QString &pageFolder, const QString &root)
{
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*\\brel\\s*=\\s*(\"stylesheet\"|'stylesheet')[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*(\"[^\"]*\"|'[^']*')"), QRegularExpression::CaseInsensitiveOption);
    return replaceEach(html, linkTag, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        // The href is searched inside the matched tag alone, so one from a neighbouring tag cannot
        // be picked up.
        const QRegularExpressionMatch h = href.match(m.captured());
        if (!h.hasMatch())
            return std::nullopt;
        const QString path = resolveReference(h.captured(1), pageFolder, root);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::nullopt;
        const std::optional<QByteArray> bytes = readFile(path);
        const std::optional<QString> text = bytes ? UserScriptService::decodeStrictUtf8(*bytes) : std::nullopt;
        if (!text)
            return std::nullopt;
        // Resources are inlined while the sheet's own folder is still known; once the text sits in
        // the page, that folder can no longer be told from it.
        QString css = inlineCssResources(*text, QFileInfo(path).absolutePath(), root);
        css.replace(QStringLiteral("</style>"), QStringLiteral("<\\/style>"));
        css.replace(QStringLiteral("</STYLE>"), QStringLiteral("<\\/STYLE>"));
        return QStringLiteral("<style>\n") + css + QStringLiteral("\n</style>");
    });
}

// Only the quoted src value is exchanged. The part of the tag before it is put back from the first
// capture, and everything after it lies outside the match.
QString inlineImages(const QString &html, const QString &pageFolder, const QString &root)
{
    static const QRegularExpression imgSrc(QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(\"[^\"]*\"|'[^']*')"),
                                           QRegularExpression::CaseInsensitiveOption);
    return replaceEach(html, imgSrc, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        const QString quoted = m.captured(2);
        const QString path = resolveReference(quoted, pageFolder, root);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::nullopt;
        const std::optional<QByteArray> bytes = readFile(path, kMaxInlinedImageBytes);
        if (!bytes)
            return std::nullopt;
        // The quote the page used is reused around the data URL, so the attribute stays well
        // formed for single and double quotes alike.
        const QChar quote = quoted.at(0);
        return m.captured(1) + quote + dataUrl(path, *bytes) + quote;
    });
}

// The block has to run before the page's own scripts. It goes right after the opening head tag,
// else before the first script tag, else in front of the whole text.
QString placeHead(const QString &html, const QString &block)
{
    static const QRegularExpression head(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = head.match(html); m.hasMatch())
        return html.left(m.capturedEnd()) + block + html.mid(m.capturedEnd());
    if (const qsizetype at = html.indexOf(QStringLiteral("<script"), 0, Qt::CaseInsensitive); at >= 0)
        return html.left(at) + block + html.mid(at);
    return block + html;
}

// The global's name is pasted in as it is, so it must be a plain identifier; callers pass fixed
// names. The JSON is used as a JavaScript expression and has to be valid, because a syntax error
// stops the whole script element before its try can catch anything.
QString inlineJsonScript(const QString &global, const QString &json)
{
    return QStringLiteral("<script>try{window.") + global + u'=' + UserScriptService::safeInlineJson(json)
           + QStringLiteral(";}catch(_){}</script>");
}

// Parsing and printing again means that only a well-formed JSON object reaches the script. For
// anything else nothing is returned, and the callers leave the manifest global unset.
std::optional<QString> manifestJson(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

const QString kViewport =
    QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, maximum-scale=1\">");

// The script is put together from fragments that break off in the middle of a function, so both
// variants of a fragment must close the same braces. Served pages get the quieter observer guard
// and neither the display override nor the width fitting.
QString survivalScript(bool served)
{
    QString s = QStringLiteral(
        "(function(){try{window.addEventListener('error',function(e){try{console.warn('[Corvane ext-survive]',e&&e.message);}"
        "catch(_){}e.preventDefault();return true;},true);window.addEventListener('unhandledrejection',function(e){e.preventDefault();},true);}catch(_){}\n"
        "['MutationObserver','ResizeObserver','IntersectionObserver','PerformanceObserver'].forEach(function(n){try{var C=window[n];"
        "if(!C||!C.prototype||!C.prototype.observe||C.prototype.observe.__cvPatched)return;var orig=C.prototype.observe;"
        "var f=function(t){if(!(t instanceof Node)){");
    // The fragment before ends inside the branch for a target that is not a Node, so each variant
    // finishes that branch and then the function. The served variant also swallows exceptions from
    // the real observe; the other lets them through.
    s += served ? QStringLiteral("return undefined;}try{return orig.apply(this,arguments);}catch(_){return undefined;}};")
                : QStringLiteral("console.warn('[Corvane ext-survive] '+(n||'Observer')+'.observe(non-Node) → no-op');return undefined;}"
                                 "return orig.apply(this,arguments);};");
    // The __cvPatched mark set here is what the check at the start of the loop looks for, so
    // running the script twice does not stack wrappers. __cvForceShow then runs on
    // DOMContentLoaded and again after 200 and 800 ms, to undo hiding done later by page code.
    s += QStringLiteral(
        "f.__cvPatched=true;try{Object.defineProperty(C.prototype,'observe',{value:f,writable:true,configurable:true});}"
        "catch(_){C.prototype.observe=f;}}catch(_){}});\n"
        "window.__cvForceShow=function(){try{var b=document.body;if(b){b.style.setProperty('visibility','visible','important');"
        "b.style.setProperty('opacity','1','important');");
    if (!served)
        s += QStringLiteral("if(b.style.display==='none')b.style.display='block';else b.style.removeProperty('display');");
    s += QStringLiteral(
        "b.removeAttribute('hidden');}var r=document.documentElement;if(r){r.style.setProperty('visibility','visible','important');"
        "r.removeAttribute('hidden');}}catch(_){}};"
        "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',window.__cvForceShow);"
        "setTimeout(window.__cvForceShow,200);setTimeout(window.__cvForceShow,800);\n");
    if (!served) {
        // Shrinks a page that is more than 4 pixels wider than the view. A body of 800 in a view
        // of 500 gives scale 0.625 and a root width of 160%, which fills the view again after
        // scaling. The scale stops at 0.5, and the function does nothing once window.__cvFit is
        // defined.
        s += QStringLiteral(
            "window.__cvFitWidth=function(){try{if(typeof window.__cvFit!=='undefined')return;var b=document.body,r=document.documentElement;"
            "if(!b||!r)return;var bw=Math.max(b.scrollWidth,b.offsetWidth);var vw=window.innerWidth||r.clientWidth||bw;if(bw<=0||vw<=0)return;"
            "if(bw>vw+4){var sc=Math.max(0.5,vw/bw);r.style.setProperty('transform','scale('+sc.toFixed(3)+')','important');"
            "r.style.setProperty('transform-origin','top left','important');r.style.setProperty('width',(100/sc).toFixed(2)+'%','important');}"
            "else{r.style.removeProperty('transform');r.style.removeProperty('width');}}catch(_){}};"
            "setTimeout(window.__cvFitWidth,700);setTimeout(window.__cvFitWidth,1800);window.addEventListener('resize',window.__cvFitWidth);\n");
    }
    s += QStringLiteral("})();");
    return s;
}

// Does nothing unless __cvDeepProxy is a function and window.chrome exists, so it has to run after
// both are set up. Each namespace has its own try, so one that cannot be reassigned does not stop
// the others. The browser alias is made last and so takes the chrome object after it was wrapped.
QString deepProxyScript()
{
    return QStringLiteral(
        "<script>(function(){try{if(typeof window.__cvDeepProxy!=='function'||!window.chrome)return;"
        "['runtime','storage','tabs','i18n','cookies','identity','webRequest','downloads','action','browserAction','pageAction',"
        "'scripting','contextMenus','notifications','permissions','declarativeNetRequest','alarms','windows','management']"
        ".forEach(function(n){try{if(window.chrome[n]&&typeof window.chrome[n]==='object')window.chrome[n]=window.__cvDeepProxy(window.chrome[n]);}catch(_){}});"
        "try{window.chrome=window.__cvDeepProxy(window.chrome);}catch(_){}try{if(!window.browser)window.browser=window.chrome;}catch(_){}"
        "}catch(_){}})();</script>");
}

// The page's own world has no channel objects: the scripts there post through the relay.
QString apiScripts()
{
    // The order matters: the relay flag is set before the bridge runs, and the proxy step comes
    // after the chrome shim. Separate script elements keep an exception in one from stopping those
    // that follow.
    return QStringLiteral("<script>window.__cvRelayChannels=true;</script><script>") + UserScriptService::buildGMBridge() + QStringLiteral("</script><script>")
           + UserScriptService::kExtensionChromeShim() + QStringLiteral("</script>") + deepProxyScript();
}

} // namespace

// In valid JSON these sequences can occur only inside strings, where the escapes decode to the
// same characters, so the data keeps its structure.
QString UserScriptService::safeInlineJson(const QString &json)
{
    // The pattern leaves out the closing bracket because the parser also ends the element at a
    // closing tag with whitespace before that bracket.
    static const QRegularExpression closing(QStringLiteral("</script"), QRegularExpression::CaseInsensitiveOption);
    QString out = json;
    out.replace(closing, QStringLiteral("<\\/script"));
    // U+2028 and U+2029 are allowed raw in JSON strings, but JavaScript engines before ES2019
    // treat them as line ends and reject the literal.
    out.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    out.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return out;
}

QString UserScriptService::i18nMessagesJsonForDir(const std::optional<QString> &folder)
{
    if (!folder || folder->isEmpty())
        return {};
    // The memo's key is the folder alone. A result built under one locale is returned again after
    // the locale override or the files change, for as long as its entry stays. Empty results are
    // stored too, so a folder without messages is examined once.
    QHash<QString, QByteArray> &memo = i18nJsonCache();
    if (const auto it = memo.constFind(*folder); it != memo.cend())
        return QString::fromUtf8(*it);
    const QDir locales(*folder + QStringLiteral("/_locales"));
    if (!locales.exists()) {
        memo.insert(*folder, {});
        return {};
    }
    QString defaultLocale;
    if (const std::optional<QByteArray> manifest = readFile(*folder + QStringLiteral("/manifest.json"))) {
        const QJsonValue value = QJsonDocument::fromJson(*manifest).object().value(QStringLiteral("default_locale"));
        if (value.isString())
            defaultLocale = value.toString();
    }
    // Extension locale folders are named with an underscore, so "pt-BR" becomes "pt_BR", and the
    // language part is "pt".
    const QString locale = localeName().replace(u'-', u'_');
    const QString language = locale.section(u'_', 0, 0);
    QStringList candidates;
    // Ordered from most general to most specific, because later files overwrite earlier ones
    // below. With default_locale "en" and locale "pt_BR" the list is en, pt, pt_BR; the second
    // "en" is dropped, ignoring case.
    for (const QString &c : {QStringLiteral("en"), defaultLocale, language, locale}) {
        if (c.isEmpty() || std::any_of(candidates.cbegin(), candidates.cend(), [&c](const QString &e) { return e.compare(c, Qt::CaseInsensitive) == 0; }))
            continue;
        candidates.append(c);
    }
    const auto readMessages = [](const QString &path) -> std::optional<QJsonObject> {
        const std::optional<QByteArray> bytes = readFile(path);
        if (!bytes)
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
        return doc.isObject() ? std::optional<QJsonObject>(doc.object()) : std::nullopt;
    };
    QJsonObject merged;
    for (const QString &candidate : std::as_const(candidates)) {
        // The folder is tried as spelled and then in lower case. The first one that has a
        // messages.json settles it, even if that file does not parse.
        for (const QString &name : {candidate, candidate.toLower()}) {
            const QString path = locales.filePath(name + QStringLiteral("/messages.json"));
            if (!QFileInfo::exists(path))
                continue;
            if (const std::optional<QJsonObject> messages = readMessages(path)) {
                // Merging works key by key, so a message missing in pt_BR still comes from pt or
                // en. An entry present in both is replaced whole, not field by field.
                for (auto it = messages->begin(); it != messages->end(); ++it)
                    merged.insert(it.key(), it.value());
            }
            break;
        }
    }
    // Reached when no candidate gave a message. The first folder with a non-empty file is taken
    // alone, in whatever order the file system lists them.
    if (merged.isEmpty()) {
        for (const QString &sub : locales.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            const std::optional<QJsonObject> messages = readMessages(locales.filePath(sub + QStringLiteral("/messages.json")));
            if (messages && !messages->isEmpty()) {
                merged = *messages;
                break;
            }
        }
    }
    // No messages at all gives empty text rather than an empty object, which lets the callers
    // leave out the messages global.
    const QByteArray text = merged.isEmpty() ? QByteArray() : QJsonDocument(merged).toJson(QJsonDocument::Compact);
    memo.insert(*folder, text);
    return QString::fromUtf8(text);
}

// Returns a reference to one process-wide value, so assigning to it changes localeName for every
// later call. An empty value means the system locale.
QString &UserScriptService::localeNameOverride()
{
    static QString value;
    return value;
}

QString UserScriptService::localeName()
{
    return localeNameOverride().isEmpty() ? QLocale::system().name() : localeNameOverride();
}

// Returns the path to load, or nothing if the page is not a file, cannot be decoded or the wrapper
// cannot be written. An existing wrapper for the page is rebuilt on each call.
std::optional<QString> UserScriptService::writeShimmedExtensionWrapper(const QString &pagePath, const QString &seedJson)
{
    const QFileInfo page(pagePath);
    if (!page.isFile())
        return std::nullopt;
    // A path that already names a wrapper is returned as it is, so a reload from the wrapper does
    // not produce a wrapper of a wrapper.
    if (page.fileName().startsWith(kWrapperPrefix))
        return pagePath;
    const std::optional<QByteArray> bytes = readFile(pagePath);
    const std::optional<QString> text = bytes ? decodeStrictUtf8(*bytes) : std::nullopt;
    if (!text) {
        qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] wrapper write failed for %1: the page cannot be read").arg(pagePath);
        return std::nullopt;
    }
    static const QRegularExpression csp(
        QStringLiteral("<meta\\b[^>]*\\bhttp-equiv\\s*=\\s*(?:\"content-security-policy\"|'content-security-policy'|content-security-policy\\b)[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString html = *text;
    // A policy that forbids inline scripts would block both the inlined code and the head block.
    // Removal comes before inlining, so the pattern sees the page's own markup and not text from
    // its scripts.
    html.remove(csp);
    const QString pageFolder = page.absolutePath();
    const QString root = extensionRootOf(page.absoluteFilePath());
    html = inlineScripts(html, pageFolder, root);
    html = inlineStyleSheets(html, pageFolder, root);
    html = inlineImages(html, pageFolder, root);

    // The slash is added before conversion so that both URLs end in one; without it, a relative
    // reference would resolve against the parent folder.
    const QString folderUrl = QUrl::fromLocalFile(pageFolder + u'/').toString(QUrl::FullyEncoded);
    const QString rootUrl = QUrl::fromLocalFile(root + u'/').toString(QUrl::FullyEncoded);
    const QString pageUrl = QUrl::fromLocalFile(page.absoluteFilePath()).toString(QUrl::FullyEncoded);
    QString block = kViewport;
    block += QStringLiteral("<base href=\"") + folderUrl.toHtmlEscaped() + QStringLiteral("\">");
    // Inlined scripts have no src, so code that derives its base from document.currentScript would
    // fail. The getter returns a detached script element whose src is the page folder whenever the
    // real one is null or has no src. The markers stand without quotes, so the substituted literal
    // must bring its own.
    block += QStringLiteral("<script>try{window.__webpack_public_path__=%1;if(typeof window.publicPath==='undefined')window.publicPath=%1;"
                            "var __cvGet=Object.getOwnPropertyDescriptor(Document.prototype,'currentScript').get;"
                            "Object.defineProperty(document,'currentScript',{configurable:true,get:function(){var s=__cvGet.call(document);"
                            "if(s&&s.src)return s;try{var f=document.createElement('script');f.src=%1;return f;}catch(_){return s;}}});"
                            "}catch(_){}</script>")
                 .arg(platform::jsStringLiteral(folderUrl));
    if (!seedJson.isEmpty())
        block += inlineJsonScript(QStringLiteral("__cvExtStorageSeed"), seedJson);
    if (const QString messages = i18nMessagesJsonForDir(root); !messages.isEmpty())
        block += inlineJsonScript(QStringLiteral("__cvExtI18nMessages"), messages);
    if (const std::optional<QByteArray> manifest = readFile(root + QStringLiteral("/manifest.json"))) {
        if (const std::optional<QString> json = manifestJson(QString::fromUtf8(*manifest)))
            block += inlineJsonScript(QStringLiteral("__cvExtManifest"), *json);
    }
    // All three URLs go into one arg call, which replaces the markers in a single pass; chained
    // calls could mistake a percent escape such as "%20" in a URL for a marker. The survival
    // script is appended after that, so its own percent signs are left alone.
    block += QStringLiteral("<script>window.__CORVANE_EXT_ROOT_BASE_URL__=%1;window.__CORVANE_EXT_PAGE_BASE_URL__=%2;"
                            "window.__CORVANE_EXT_PAGE_URL__=%3;\n")
                 .arg(platform::jsStringLiteral(rootUrl), platform::jsStringLiteral(folderUrl), platform::jsStringLiteral(pageUrl))
             + survivalScript(false) + QStringLiteral("</script>");
    block += apiScripts();
    // Placed after the inlining passes, so those do not scan the block's own scripts.
    html = placeHead(html, block);

    const QString wrapperPath = pageFolder + u'/' + kWrapperPrefix + page.fileName();
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier wrapper intact and no half-written page is loaded.
    QSaveFile out(wrapperPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0 || !out.commit()) {
        qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] wrapper write failed for %1: %2").arg(pagePath, out.errorString());
        return std::nullopt;
    }
    return wrapperPath;
}

// Has no base element and no currentScript getter, unlike the wrapper's block, since a served page
// keeps its real URL and its external scripts. Empty messages, manifest or seed simply leave out
// their global.
QString UserScriptService::buildServedPageHeadInjection(const QString &messagesJson, const QString &manifestText,
                                                        const QString &pageUrl, const QString &rootBaseUrl, const QString &seedJson)
{
    const qsizetype slash = pageUrl.lastIndexOf(u'/');
    // Keeps the slash, so a URL ending in "/ui/popup.html" gives one ending in "/ui/". Without a
    // slash, or with one only at the start, the whole URL is used.
    const QString folderUrl = slash <= 0 ? pageUrl : pageUrl.left(slash + 1);
    QString block = kViewport;
    if (!seedJson.isEmpty())
        block += inlineJsonScript(QStringLiteral("__cvExtStorageSeed"), seedJson);
    if (!messagesJson.isEmpty())
        block += inlineJsonScript(QStringLiteral("__cvExtI18nMessages"), messagesJson);
    if (!manifestText.isEmpty()) {
        if (const std::optional<QString> json = manifestJson(manifestText))
            block += inlineJsonScript(QStringLiteral("__cvExtManifest"), *json);
    }
    // Here the public path is the extension root, while the wrapper uses the page's folder. The
    // try covers only that part, so the three URL globals are set even if it throws.
    block += QStringLiteral("<script>try{window.__webpack_public_path__=%1;if(typeof window.publicPath==='undefined')window.publicPath=%1;}catch(_){}"
                            "window.__CORVANE_EXT_ROOT_BASE_URL__=%1;window.__CORVANE_EXT_PAGE_BASE_URL__=%2;window.__CORVANE_EXT_PAGE_URL__=%3;\n")
                 .arg(platform::jsStringLiteral(rootBaseUrl), platform::jsStringLiteral(folderUrl), platform::jsStringLiteral(pageUrl))
             + survivalScript(true) + QStringLiteral("</script>");
    block += apiScripts();
    return block;
}

} // namespace corvane::filtering
