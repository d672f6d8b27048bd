#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The scanner of English written in the sources where a user would see it: in a view, the value of
// every property, assignment or text helper's return that is shown (however the value is put
// together: concatenated, in a ternary or a block, over several lines, in a JavaScript object of a
// model); in C++, what is handed to a toast, a message, an error or a title, or a shown field of a
// map or struct; in either, every literal given to a translation call the catalogs do not read.
// Catalog keys (the catalog and key arguments of a lookup) and comparisons are not texts.
namespace corvane::i18n::testing::englishscan {

// Patterns are raw strings, which moc's tokenizer does not read.
#ifndef Q_MOC_RUN

struct Found {
    QString text;
    int line = 0;
};

inline int lineAt(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

inline bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The end (one past the closing quote) of the string literal whose opening quote is at `at`.
inline qsizetype literalEnd(const QString &code, qsizetype at)
{
    const QChar quote = code.at(at);
    for (qsizetype i = at + 1; i < code.size(); ++i) {
        if (code.at(i) == u'\\')
            ++i;
        else if (code.at(i) == quote)
            return i + 1;
        else if (code.at(i) == u'\n' && quote != u'`')
            return i;
    }
    return code.size();
}

// Whether a quote at `at` opens a literal (a C++ digit separator, 1'000, does not; a character
// with its prefix, u'p', does).
inline bool opensLiteral(const QString &code, qsizetype at, bool cpp)
{
    const QChar c = code.at(at);
    if (c == u'"')
        return true;
    if (c == u'`')
        return !cpp;
    if (c != u'\'')
        return false;
    if (!cpp || at == 0 || at + 1 >= code.size() || !code.at(at - 1).isLetterOrNumber() || !code.at(at + 1).isLetterOrNumber())
        return true;
    qsizetype start = at;
    while (start > 0 && (code.at(start - 1).isLetterOrNumber() || code.at(start - 1) == u'\''))
        --start;
    return !code.at(start).isDigit();
}

// The source with the insides of its literals blanked (their quotes stay), for patterns of the code
// that must not match the text of a literal (`?text=` in an address, `var title = …` in a script).
inline QString withoutLiteralTexts(const QString &code, bool cpp)
{
    QString out = code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!opensLiteral(out, i, cpp))
            continue;
        const qsizetype end = literalEnd(out, i);
        for (qsizetype j = i + 1; j < end - 1; ++j)
            if (out.at(j) != u'\n')
                out[j] = u' ';
        i = end - 1;
    }
    return out;
}

// The source with its comments blanked; literals and line breaks stay where they were.
inline QString withoutComments(const QString &text, bool cpp)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (opensLiteral(out, i, cpp)) {
            i = literalEnd(out, i) - 1;
        } else if (out.at(i) == u'/' && i + 1 < out.size() && out.at(i + 1) == u'/') {
            while (i < out.size() && out.at(i) != u'\n')
                out[i++] = u' ';
        } else if (out.at(i) == u'/' && i + 1 < out.size() && out.at(i + 1) == u'*') {
            const qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out.at(i) != u'\n')
                    out[i] = u' ';
            --i;
        }
    }
    return out;
}

// Whether a literal's text reads as English: a word of two letters or more with a capital (HD,
// Pin, DevTools), two words with a space between, or any word when the text is put together by
// hand around it. Escapes, placeholders and addresses are not words.
inline bool readsAsEnglish(QString text, bool joined)
{
    static const QRegularExpression escapes(QStringLiteral(R"re(\\(?:u\{?[0-9A-Fa-f]+\}?|x[0-9A-Fa-f]{2}|.))re"));
    static const QRegularExpression placeholders(QStringLiteral(R"re(%L?\d|\{\w*\}|&\w+;|<[^>]*>)re"));
    // An address, a colour, a path or file name, an identifier (camelCase, snake_case, with digits).
    static const QRegularExpression notProse(QStringLiteral(
        R"re(^\s*(?:[a-z][\w+.-]*:(?!\s)\S*|#[0-9A-Fa-f]{3,8}|[\w.-]*(?:[./_@][\w.-]*)+|[a-z]+(?:-[a-z]+)+-?|[a-z]+[A-Z]\w*|[A-Z][a-z]+[A-Z]\w*|\w*\d\w*)\s*$)re"));
    // A capitalised word or one in capitals (a camelCase one is a name of the code).
    static const QRegularExpression capitalWord(QStringLiteral(R"re((?<![A-Za-z])(?:[A-Z]{2,}|[A-Z][a-z]+)(?![A-Za-z]))re"));
    // Two words with a space between (not the file types of ".srt .vtt").
    static const QRegularExpression twoWords(QStringLiteral(R"re((?<![.A-Za-z])[A-Za-z]{2,}[^A-Za-z]*\s[^A-Za-z.]*[A-Za-z]{2,})re"));
    static const QRegularExpression word(QStringLiteral(R"re([A-Za-z]{2,})re"));
    // Names that stay as they are in every language, the typeface sample, the CSS unit and the
    // streaming format's and an audio codec's names.
    static const QStringList names{QStringLiteral("Corvane"), QStringLiteral("Cor"), QStringLiteral("YouTube"), QStringLiteral("Chrome"), QStringLiteral("Firefox"), QStringLiteral("Aa"),
                                   QStringLiteral("px"), QStringLiteral("DASH"), QStringLiteral("Instagram"), QStringLiteral("Facebook"), QStringLiteral("Threads"),
                                   QStringLiteral("Reddit"), QStringLiteral("Douyin"), QStringLiteral("Bilibili"), QStringLiteral("Pinterest"), QStringLiteral("LRCLIB"),
                                   QStringLiteral("Opus")};
    // An ellipsis ("Loading...") ends a phrase; it is not the dots of a file name.
    static const QRegularExpression ellipsis(QStringLiteral(R"re(\.{3}|\x{2026})re"));
    text.replace(escapes, QStringLiteral(" "));
    text.replace(placeholders, QStringLiteral(" "));
    text.replace(ellipsis, QStringLiteral(" "));
    if (notProse.match(text).hasMatch() || names.contains(text.trimmed()))
        return false;
    return capitalWord.match(text).hasMatch() || twoWords.match(text).hasMatch() || (joined && word.match(text).hasMatch());
}

// Calls whose literal arguments are not texts: formats, patterns, addresses, colours, look-ups.
inline bool takesNoText(const QString &callee)
{
    static const QRegularExpression none(QStringLiteral(
        R"re((?:^|\.)(?:formatDate|formatTime|formatDateTime|toLocaleString|toLocaleDateString|toLocaleTimeString|resolvedUrl|rgba|hsla|color|lighter|darker|alpha|indexOf|lastIndexOf|startsWith|endsWith|includes|split|replace|join|match|test|search|exec|font|glyph|icon|iconSource|hasOwnProperty|property|setProperty|findChild|value|contains|get|at|insert|objectName|find|url|fromLocalFile|QUrl|QRegularExpression|QColor|QLatin1String|connect|invoke|emit|warn|log|debug|qWarning|qDebug|qInfo|qCritical|require|fetch|open|send|setRequestHeader|runJavaScript|evaluate|settingsValue|setValue|read|write|has|remove|number|toFixed|padStart|padEnd|keyFor|iconName|createObject|createComponent|push|shortcut|sequence|QKeySequence)$)re"));
    return none.match(callee).hasMatch();
}

// The lookups that take a catalog key: Catalog.text("catalog", "key", …) and "catalog/key", a file's
// t("key") helper and any …Text("key") one, the C++ catalogText and …Strings::get. The number of
// leading arguments that are names, not texts.
inline int keyArguments(const QString &callee)
{
    static const QRegularExpression catalog(QStringLiteral(R"re((?:^|\.)(?:Catalog\.text|catalogText)$)re"));
    static const QRegularExpression helper(QStringLiteral(R"re((?:^|[.:])(?:t|tt|\w*[Tt]ext|\w*Strings::get|get\w*|\w+Key)$)re"));
    if (catalog.match(callee).hasMatch())
        return 2;
    if (helper.match(callee).hasMatch())
        return 1;
    return 0;
}

inline bool isTranslationCall(const QString &callee)
{
    static const QRegularExpression tr(QStringLiteral(
        R"re((?:^|[.:])(?:qsTr|qsTranslate|qsTrId|QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TR_N_NOOP|tr|trUtf8|translate|qtTrId)$)re"));
    return tr.match(callee).hasMatch();
}

// The C++ forms that only make a string of a literal.
inline bool isWrapper(QStringView name)
{
    return name == u"QStringLiteral" || name == u"QLatin1String" || name == u"QString" || name == u"QStringView" || name == u"QLatin1StringView";
}

struct Frame {
    QChar open;
    QString callee;
    int argument = 0;
};

// The texts of one value, from `from` to where it ends: the end of its line (unless an operator
// carries it on), a `;` or `,` outside brackets, or the bracket that closes around it.
inline void scanValue(const QString &code, qsizetype from, bool cpp, bool inTranslation, QList<qsizetype> &seen, QList<Found> &found,
                      const QString &source, bool everyArgument = false, bool callsTakeNoText = false)
{
    static const QRegularExpression calleeBefore(QStringLiteral(R"re(([\w$.:]+)\s*$)re"));
    static const QRegularExpression objectValue(QStringLiteral(R"re(^\s*[A-Z][\w.]*\s*\{)re"));
    if (objectValue.match(QStringView(code).mid(from, 200)).hasMatch())
        return;
    QList<Frame> frames;
    const auto prevChar = [&](qsizetype i) {
        while (i > from && code.at(i - 1).isSpace())
            --i;
        return i > from ? code.at(i - 1) : QChar();
    };
    const auto nextChar = [&](qsizetype i) {
        while (i < code.size() && code.at(i).isSpace())
            ++i;
        return i < code.size() ? code.at(i) : QChar();
    };
    const auto tokenBefore = [&](qsizetype i) {
        while (i > from && code.at(i - 1).isSpace())
            --i;
        return QStringView(code).mid(std::max(from, i - 4), std::min<qsizetype>(4, i - from));
    };
    for (qsizetype i = from; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (opensLiteral(code, i, cpp)) {
            const qsizetype end = literalEnd(code, i);
            if (!seen.contains(i)) {
                seen.append(i);
                const QString body = code.mid(i + 1, end - i - 2);
                // In C++ a literal's wrapping (QStringLiteral(…), u"…"_s) sits between it and an operator.
                qsizetype before = i;
                qsizetype after = end;
                if (cpp) {
                    while (before > from && isWordChar(code.at(before - 1)))
                        --before;
                    qsizetype b = before;
                    while (b > from && code.at(b - 1).isSpace())
                        --b;
                    bool wrapped = false;
                    if (b > from && code.at(b - 1) == u'(') {
                        qsizetype w = b - 1;
                        while (w > from && isWordChar(code.at(w - 1)))
                            --w;
                        if (isWrapper(code.mid(w, b - 1 - w))) {
                            before = w;
                            wrapped = true;
                        }
                    }
                    while (after < code.size() && isWordChar(code.at(after)))
                        ++after;
                    if (wrapped) {
                        while (after < code.size() && code.at(after).isSpace())
                            ++after;
                        if (after < code.size() && code.at(after) == u')')
                            ++after;
                    }
                }
                const QChar next = nextChar(after);
                const QChar prev = prevChar(before);
                const QStringView op = tokenBefore(before);
                qsizetype a = after;
                while (a < code.size() && code.at(a).isSpace())
                    ++a;
                const QStringView follows = QStringView(code).mid(a, 2);
                const bool compared = op.endsWith(u"==") || op.endsWith(u"!=") || op.endsWith(u"case") || follows == u"==" || follows == u"!=";
                // A text filled by `.arg(…)` is put together around its words too.
                const bool filled = cpp && QStringView(code).mid(a, 5) == u".arg(";
                const bool joined = prev == u'+' || next == u'+' || filled;
                const Frame *call = nullptr;
                for (qsizetype f = frames.size() - 1; f >= 0; --f)
                    if (frames.at(f).open == u'(' && !isWrapper(frames.at(f).callee)) {
                        call = &frames.at(f);
                        break;
                    }
                const Frame *inner = nullptr;
                for (qsizetype f = frames.size() - 1; f >= 0 && !inner; --f)
                    if (!isWrapper(frames.at(f).callee))
                        inner = &frames.at(f);
                bool isText = true;
                bool translated = inTranslation;
                if (inner && inner->open == u'(') {
                    if (isTranslationCall(inner->callee))
                        translated = true;
                    else if (inner->argument < keyArguments(inner->callee))
                        isText = false;
                    else if ((takesNoText(inner->callee) || callsTakeNoText) && !joined)
                        isText = false;
                } else if (inner && inner->open == u'{' && next == u':') {
                    isText = false; // an object's key
                } else if (call && keyArguments(call->callee) > 0 && call->argument < keyArguments(call->callee)) {
                    isText = false;
                }
                if (isText && !compared) {
                    if (translated ? !body.trimmed().isEmpty() : readsAsEnglish(body, (joined && !cpp) || filled))
                        found.append({body, lineAt(source, i)});
                }
            }
            i = end - 1;
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{') {
            QString callee;
            if (c == u'(') {
                const auto m = calleeBefore.match(QStringView(code).mid(std::max(from, i - 120), i - std::max(from, i - 120)));
                if (m.hasMatch())
                    callee = m.captured(1);
            }
            frames.append({c, callee, 0});
        } else if (c == u')' || c == u']' || c == u'}') {
            if (frames.isEmpty())
                return;
            frames.removeLast();
            if (frames.isEmpty() && inTranslation)
                return;
        } else if (c == u',' && !frames.isEmpty()) {
            ++frames.last().argument;
        } else if (frames.isEmpty() && (c == u';' || (c == u',' && !everyArgument))) {
            return;
        } else if (frames.isEmpty() && c == u'\n') {
            const QChar p = prevChar(i);
            const QChar n = nextChar(i);
            static const QString carriers = QStringLiteral("+?:|&(,=");
            if (i > from && p.isNull())
                continue; // the value starts on the next line
            if (!(carriers.contains(p) || (!n.isNull() && QStringLiteral("+?:|&.").contains(n))))
                return;
        }
    }
}

// One past the `}` that closes the block whose `{` is just before `from`.
inline qsizetype blockEnd(const QString &code, qsizetype from, bool cpp)
{
    int depth = 1;
    qsizetype end = from;
    for (; end < code.size() && depth > 0; ++end) {
        if (opensLiteral(code, end, cpp))
            end = literalEnd(code, end) - 1;
        else if (code.at(end) == u'{')
            ++depth;
        else if (code.at(end) == u'}')
            --depth;
    }
    return end;
}

// The English a view (QML or JavaScript) shows of its own.
inline QList<Found> qmlEnglish(const QString &source)
{
    static const QRegularExpression shown(QStringLiteral(
        R"re((?<![\w$])(?:(?:ToolTip|Accessible)\.)?(?:text|title|subtitle|placeholderText|label|description|message|hint|caption|heading|header|footer|model|name(?=\s*:\s*["'])|[a-z]\w*(?:Text|Title|Label|Message|Hint|Caption|Subtitle|Description|Heading|Tip|Prompt))\s*(?::|=(?![=>])))re"));
    static const QRegularExpression shownReturn(QStringLiteral(
        R"re(function\s+[a-z]\w*(?:[Tt]ext|[Tt]itle|[Ll]abel|Message|Hint|Caption|Subtitle|Description|Heading|Tip|Prompt|Name)\s*\([^)]*\)\s*\{)re"));
    static const QRegularExpression returns(QStringLiteral(R"re(\breturn\b)re"));
    static const QRegularExpression translation(QStringLiteral(R"re(\b(?:qsTr|qsTranslate|qsTrId|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\()re"));
    const QString code = withoutComments(source, false);
    QList<qsizetype> seen;
    QList<Found> found;
    for (auto it = shown.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // `objectName: "…"` and the like end in a shown name but are not shown.
        scanValue(code, m.capturedEnd(), false, false, seen, found, source);
    }
    for (auto it = shownReturn.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString body = code.left(blockEnd(code, m.capturedEnd(), false));
        for (auto r = returns.globalMatch(body, m.capturedEnd()); r.hasNext();)
            scanValue(body, r.next().capturedEnd(), false, false, seen, found, source);
    }
    for (auto it = translation.globalMatch(code); it.hasNext();)
        scanValue(code, it.next().capturedEnd() - 1, false, true, seen, found, source);
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.line < b.line; });
    return found;
}

// Where a source fills a catalog text's placeholder itself instead of handing the value to the
// lookup: `.replace("{host}", …)` or `.replace(/\{n\}/g, …)` in a view, `.replace(QStringLiteral("{n}"), …)`,
// `QLatin1String(…)` or `u"{n}"_s` in C++. The offset of each.
inline QList<qsizetype> handFilled(const QString &source)
{
    static const QRegularExpression byHand(QStringLiteral(
        R"re(\.replace\(\s*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString|QStringView)\(\s*)?(?:u|u8|L)?(?:"\{[^"]*\}"|'\{[^']*\}'|/\\\{))re"));
    QList<qsizetype> found;
    for (auto it = byHand.globalMatch(source); it.hasNext();)
        found.append(it.next().capturedStart());
    return found;
}

// Where a catalog text is joined to a word or a number by a bare space instead of taking it as a
// parameter (`n + " " + t("items")`, `t("load") + " " + t("file")`, `name + u' ' + t("installed")`):
// the language's word order, its plural forms and its spacing (none between Japanese sentences) are
// lost. A glyph put before a text is not a word. The offset of each.
inline QList<qsizetype> handJoined(const QString &source, bool cpp)
{
    static const QRegularExpression qmlSpace(QStringLiteral(R"re(\+\s*(?:"\s"|'\s')\s*\+)re"));
    static const QRegularExpression cppSpace(
        QStringLiteral(R"re(\+\s*(?:u' '|' '|QLatin1Char\(' '\)|QChar\(u?' '\)|QStringLiteral\(" "\)|u" "_s|QLatin1String\(" "\))\s*\+)re"));
    static const QRegularExpression lookupBefore(QStringLiteral(
        R"re((?:(?<![\w$])(?:t|tt|text|\w+Text|Catalog\.text|catalogText|\w*Strings::get)\((?:[^()]|\([^()]*\))*\))\s*$)re"));
    static const QRegularExpression lookupAfter(
        QStringLiteral(R"re(^\s*(?:[\w$]+\.)*(?:t|tt|text|\w+Text|Catalog\.text|catalogText|\w*Strings::get)\()re"));
    static const QRegularExpression glyphBefore(QStringLiteral(R"re(PlatformGlyphs\.[\w.()\x22]*\s*$)re"));
    const QString code = withoutComments(source, cpp);
    QList<qsizetype> found;
    for (auto it = (cpp ? cppSpace : qmlSpace).globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const qsizetype lineStart = code.lastIndexOf(u'\n', m.capturedStart()) + 1;
        const QStringView before = QStringView(code).mid(lineStart, m.capturedStart() - lineStart);
        const QStringView after = QStringView(code).mid(m.capturedEnd(), 200);
        const bool joinsLookup = lookupBefore.match(before).hasMatch() || lookupAfter.match(after).hasMatch();
        if (joinsLookup && !glyphBefore.match(before).hasMatch())
            found.append(m.capturedStart());
    }
    return found;
}

// The English C++ shows of its own: texts handed to a toast, a message, an error (an install error
// too, which carries a catalog key), a failure's result (a file's own `failed(…)` among them) or a
// title, in any of the call's arguments, or sent with a signal that asks the view to show them
// (`emit messageRequested(…)`, `emit self->toastRequested(…)`, `emit pinRefused(…)`), the shown
// fields of a map or a struct (a service's error message and a notice's body among them) and a
// screen's status (`m_statusText = …`), the named texts a header hands to its users
// (`inline const QString`) and a constant named for what it shows (`const QString kNotMediaMessage`),
// the lists of words a screen picks from, a local named for what it shows (`title = …`), the returns
// of a function named for the text it gives (`QString …Text() const`), and every literal of a
// translation call. A text filled by `.arg(…)` counts its one word too.
inline QList<Found> cppEnglish(const QString &source)
{
    static const QRegularExpression shownCall(QStringLiteral(
        R"re(\b(?:set(?:Text|Title|ToolTip|WindowTitle|PlaceholderText|Label|Subtitle|Description|Message|Error|ErrorMessage|ErrorText|Status|StatusText|Hint|Toast|Notice|Caption|Heading)|show(?:Message|Toast|Error|Notice|Snackbar|Text)|toast|notify|failed|failedResult|(?<![\w.>:])(?:row|section)|MessageBarHost::instance\(\)\s*\.\s*show|(?<![\w.>:])bars\s*\.\s*show|ExtensionInstallError::failed|emit\s+(?:\w+(?:->|\.))*(?:\w*(?:Requested|Refused|Failed)|message|error|\w+(?:Message|Toast|Notice|Error)))\s*(?=\())re"));
    static const QRegularExpression shownEntry(QStringLiteral(
        R"re(\{\s*(?:QStringLiteral\(|QLatin1String\(|u)?"(?:title|label|text|subtitle|description|message|section|hint|placeholder|tooltip|caption|heading)"\)?(?:_s|_L1)?\s*,)re"));
    static const QRegularExpression shownField(QStringLiteral(
        R"re((?:\b(?:notice|toast)(?:\.|->)body|(?:\.|->)(?:title|label|text|subtitle|description|summary|caption|heading|hint|placeholder|sectionTitle|displayName|message|errorMessage|errorText|failText|[a-z]\w*(?:Text|Title|Label|Message|Caption|Hint|Heading|Subtitle))|\bm_(?:status|\w*(?:Text|Message|Title|Label|Hint|Caption)))\s*=(?!=))re"));
    // A local or a parameter named for what it shows (`title = …`, `const QString message = …`).
    static const QRegularExpression shownName(QStringLiteral(
        R"re((?<![\w.>:])(?!k[A-Z])(?:title|label|text|subtitle|description|caption|heading|hint|message|placeholder|[a-z]\w*(?:Text|Title|Label|Message|Caption|Hint|Heading|Subtitle))\s*=(?!=))re"));
    // A function named for the text it gives (`QString PageNavigation::signInCompletionText() const {`):
    // each of its returns is shown.
    static const QRegularExpression shownReturn(QStringLiteral(
        R"re(\bQString\s+(?:\w+::)*[a-z]\w*(?:[Tt]ext|[Tt]itle|[Ll]abel|Message|Hint|Caption|Subtitle|Description|Heading|Tip|Prompt)\s*\([^()]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{)re"));
    static const QRegularExpression returns(QStringLiteral(R"re(\breturn\b)re"));
    static const QRegularExpression namedText(QStringLiteral(R"re(\binline\s+const\s+QString\s+\w+\s*=(?!=))re"));
    // A constant named for what it shows (`const QString kNotMediaMessage = …`): its words reach a
    // screen wherever it is used, so they are read where they are written. A character constant
    // (constexpr) is a stored or internal form.
    static const QRegularExpression shownConstant(QStringLiteral(
        R"re(\b(?:static\s+)?(?:inline\s+)?const\s+(?:QString|QLatin1String|QLatin1StringView|QStringView)\s+k[A-Z]\w*(?:Text|Title|Label|Message|Caption|Hint|Heading|Subtitle|Description|English|Prompt|Tip)\s*(?:=(?!=)|\{|\())re"));
    // A list a screen picks its words from: `QStringList friendly{…}`, `shownTexts`, `messages = {…}`.
    static const QRegularExpression shownList(QStringLiteral(
        R"re(\b(?:QStringList|QList<QString>|std::array<QString,\s*\d+>)\s+(?:[Ff]riendly\w*|shown\w*|\w+Friendly|\w*[Mm]essages)\s*=?\s*\{\s*)re"));
    static const QRegularExpression translation(
        QStringLiteral(R"re(\b(?:tr|trUtf8|QObject::tr|QCoreApplication::translate|qtTrId|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*(?=\())re"));
    // A catalog lookup's arguments after its key: an English fallback (`osselText(c, "cancel", "Cancel")`).
    static const QRegularExpression lookup(QStringLiteral(R"re((?<![\w.>])(?:catalogText|osselText|osselWords|(?:\w+::)*\w+Strings::get|t)\s*(?=\())re"));
    // A unit written after a number by hand (`QString::number(n) + " MB"`, `"~%1 kbps".arg(n)`): the
    // unit and its spacing are the language's.
    static const QRegularExpression unit(QStringLiteral(
        R"re((?:QStringLiteral\(|QLatin1String\(|QLatin1StringView\(|QString\()?u?"(\s*~?(?:%L?\d)?\s*(?:B|KB|MB|GB|TB|KiB|MiB|GiB|kB|kbps|Mbps|kbit/s|kb/s))"(?:_s|_L1)?\)?)re"));
    static const QRegularExpression dataEntry(QStringLiteral(R"re(\{\s*(?:QStringLiteral\(|QLatin1String\(|u)?"(\w+)"\)?(?:_s|_L1)?\s*,[^{}]*$)re"));
    static const QStringList shownKeys{QStringLiteral("title"), QStringLiteral("label"), QStringLiteral("text"), QStringLiteral("subtitle"),
                                       QStringLiteral("description"), QStringLiteral("message"), QStringLiteral("size"), QStringLiteral("bitrate")};
    const QString code = withoutComments(source, true);
    QList<qsizetype> seen;
    QList<Found> found;
    for (auto it = translation.globalMatch(code); it.hasNext();)
        scanValue(code, it.next().capturedEnd(), true, true, seen, found, source);
    for (auto it = lookup.globalMatch(code); it.hasNext();) {
        const qsizetype open = it.next().capturedEnd();
        scanValue(code, open + 1, true, false, seen, found, source, true);
    }
    for (auto it = unit.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString body = m.captured(1);
        if (!body.contains(u' ') && !body.contains(u'%'))
            continue; // a name of the code ("MB" as a key), not a unit after a number
        qsizetype before = m.capturedStart();
        while (before > 0 && code.at(before - 1).isSpace())
            --before;
        const bool joined = before > 0 && code.at(before - 1) == u'+';
        const bool filled = QStringView(code).mid(m.capturedEnd(), 5) == u".arg(";
        // The value of a data map's entry (`{u"quality"_s, n + u" kb/s"_s}`) is read by its reader,
        // which words it where it is shown.
        const qsizetype lineStart = code.lastIndexOf(u'\n', m.capturedStart()) + 1;
        const auto entry = dataEntry.match(QStringView(code).mid(lineStart, m.capturedStart() - lineStart));
        if (entry.hasMatch() && !shownKeys.contains(entry.captured(1)))
            continue;
        if ((joined || filled) && !seen.contains(m.capturedStart(1) - 1)) {
            seen.append(m.capturedStart(1) - 1);
            found.append({body, lineAt(source, m.capturedStart())});
        }
    }
    for (auto it = shownCall.globalMatch(code); it.hasNext();) {
        const qsizetype open = it.next().capturedEnd();
        scanValue(code, open + 1, true, false, seen, found, source, true);
    }
    for (auto it = shownEntry.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // The value's literal must be a phrase: a one-word value here is a path into a document.
        QList<Found> entry;
        scanValue(code, m.capturedEnd(), true, false, seen, entry, source);
        for (const Found &f : entry)
            if (f.text.trimmed().contains(u' '))
                found.append(f);
    }
    const QString bare = withoutLiteralTexts(code, true);
    for (auto it = shownField.globalMatch(bare); it.hasNext();)
        scanValue(code, it.next().capturedEnd(), true, false, seen, found, source);
    // The value of a local is its own literals: what it hands a call (a header's name, an encoding)
    // is not. A `k…` constant is read where it is used.
    for (auto it = shownName.globalMatch(bare); it.hasNext();) {
        const auto m = it.next();
        const qsizetype lineStart = bare.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (QStringView(bare).mid(lineStart, m.capturedStart() - lineStart).contains(u"constexpr"))
            continue; // a character constant: a stored or internal form, worded where it is read
        scanValue(code, m.capturedEnd(), true, false, seen, found, source, false, true);
    }
    for (auto it = shownReturn.globalMatch(bare); it.hasNext();) {
        const qsizetype open = it.next().capturedEnd();
        const qsizetype end = blockEnd(code, open, true);
        const QString body = code.left(end);
        for (auto r = returns.globalMatch(bare.left(end), open); r.hasNext();)
            scanValue(body, r.next().capturedEnd(), true, false, seen, found, source);
    }
    for (auto it = namedText.globalMatch(code); it.hasNext();)
        scanValue(code, it.next().capturedEnd(), true, false, seen, found, source);
    for (auto it = shownConstant.globalMatch(bare); it.hasNext();)
        scanValue(code, it.next().capturedEnd(), true, false, seen, found, source);
    for (auto it = shownList.globalMatch(code); it.hasNext();)
        scanValue(code, it.next().capturedEnd(), true, false, seen, found, source, true);
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.line < b.line; });
    return found;
}

#endif

} // namespace corvane::i18n::testing::englishscan
