#include "platform/html.h"

#include "platform/logging.h"

#include <QRegularExpression>

#include <gumbo.h>

#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace corvane::platform {

namespace {

// Never record parse errors: gumbo copies the whole stack of open elements into each one, so a page
// of unclosed tags grows quadratically in memory.
GumboOptions parseOptions()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

const GumboOptions kParseOptions = parseOptions();

} // namespace

namespace detail {
struct HtmlTree {
    QByteArray utf8;
    QString source;
    GumboOutput *output = nullptr;
    std::optional<HtmlParseError> error;
    ~HtmlTree()
    {
        if (output)
            gumbo_destroy_output(&kParseOptions, output);
    }
};
} // namespace detail

namespace {

// The nesting estimate behind HtmlDocument's caps. It follows the tree builder's main rules loosely
// and, where unsure, keeps an element open: void elements, raw-text bodies, comments and the tags
// that close their open sibling (p, li, td, tr...) do not deepen it; an end tag pops to its
// element unless a scope boundary lies between; formatting elements count until their own end tag,
// because the builder reopens them after other end tags close them.
class NestingScan {
public:
    struct Cut {
        HtmlParseError::Code code;
        qsizetype byteOffset;
    };

    static std::optional<Cut> find(const QByteArray &utf8)
    {
        NestingScan scan(utf8);
        return scan.run();
    }

private:
    explicit NestingScan(const QByteArray &utf8) : m_p(utf8.constData()), m_n(utf8.size()) {}

    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

    template <std::size_t N>
    static bool in(std::string_view name, const std::string_view (&set)[N])
    {
        for (std::string_view entry : set) {
            if (entry == name)
                return true;
        }
        return false;
    }

    static constexpr std::string_view kVoid[] = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame",
                                                 "hr", "image", "img", "input", "keygen", "link", "meta", "param",
                                                 "source", "track", "wbr", "html", "head", "body", "frameset"};
    static constexpr std::string_view kFormatting[] = {"a", "b", "big", "code", "em", "font", "i", "nobr",
                                                       "s", "small", "strike", "strong", "tt", "u"};
    static constexpr std::string_view kRawText[] = {"script", "style", "textarea", "title", "xmp", "iframe",
                                                    "noembed", "noframes"};
    static constexpr std::string_view kTableParts[] = {"table", "tbody", "thead", "tfoot", "tr", "td", "th",
                                                       "caption", "colgroup"};
    static constexpr std::string_view kTableScope[] = {"html", "table", "template"};
    static constexpr std::string_view kScope[] = {"applet", "caption", "html", "table", "td", "th", "marquee",
                                                  "object", "template", "button", "ol", "ul", "mi", "mo", "mn",
                                                  "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title"};
    static constexpr std::string_view kCells[] = {"td", "th"};
    static constexpr std::string_view kSections[] = {"tbody", "thead", "tfoot"};
    static constexpr std::string_view kDefinitions[] = {"dd", "dt"};
    static constexpr std::string_view kRuby[] = {"rb", "rt", "rp", "rtc"};
    static constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};

    std::string_view top() const { return m_stack.empty() ? std::string_view() : m_stack.back(); }
    template <std::size_t N>
    void popIf(const std::string_view (&set)[N])
    {
        if (!m_stack.empty() && in(top(), set))
            pop();
    }
    void popIf(std::string_view name)
    {
        if (!m_stack.empty() && top() == name)
            pop();
    }
    void pop()
    {
        if (top() == "svg" || top() == "math")
            --m_foreign;
        m_stack.pop_back();
    }
    void push(std::string_view name)
    {
        if (name == "svg" || name == "math")
            ++m_foreign;
        m_stack.emplace_back(name);
    }
    qint64 depth() const { return qint64(m_stack.size()) + m_formattingOpen; }

    std::string_view readName(qsizetype &i) const
    {
        const qsizetype start = i;
        while (i < m_n && !isSpace(m_p[i]) && m_p[i] != '/' && m_p[i] != '>')
            ++i;
        return std::string_view(m_p + start, std::size_t(i - start));
    }

    // Past the tag's attributes to just after its '>'; says whether it ended in "/>".
    bool skipAttributes(qsizetype &i) const
    {
        bool selfClosing = false;
        char last = 0;
        while (i < m_n) {
            const char c = m_p[i];
            if (c == '>') {
                ++i;
                return selfClosing;
            }
            if ((c == '"' || c == '\'') && last == '=') {
                const void *close = std::memchr(m_p + i + 1, c, std::size_t(m_n - i - 1));
                i = close ? static_cast<const char *>(close) - m_p + 1 : m_n;
                last = c;
                selfClosing = false;
                continue;
            }
            if (!isSpace(c)) {
                selfClosing = c == '/';
                last = c;
            }
            ++i;
        }
        return selfClosing;
    }

    // From i, just past the end tag that closes a raw-text element, or the end of the text.
    qsizetype skipRawText(qsizetype i, std::string_view name) const
    {
        while (i < m_n) {
            const void *lt = std::memchr(m_p + i, '<', std::size_t(m_n - i));
            if (!lt)
                return m_n;
            i = static_cast<const char *>(lt) - m_p + 1;
            if (i >= m_n || m_p[i] != '/')
                continue;
            qsizetype j = i + 1;
            std::size_t k = 0;
            while (k < name.size() && j < m_n && lower(m_p[j]) == name[k]) {
                ++k;
                ++j;
            }
            if (k == name.size() && (j >= m_n || isSpace(m_p[j]) || m_p[j] == '/' || m_p[j] == '>'))
                return j;
        }
        return m_n;
    }

    void startTag(std::string_view name, bool selfClosing)
    {
        if (in(name, kVoid) || (selfClosing && m_foreign > 0))
            return;
        if (in(name, kFormatting)) {
            int &count = m_formatting[std::string(name)];
            // A second a or nobr closes the first.
            if ((name == "a" || name == "nobr") && count > 0)
                return;
            ++count;
            ++m_formattingOpen;
            return;
        }
        if (name == "p" || name == "li" || name == "option" || name == "button" || name == "table") {
            popIf(name);
        } else if (name == "optgroup") {
            popIf("option");
            popIf("optgroup");
        } else if (in(name, kDefinitions)) {
            popIf(kDefinitions);
        } else if (in(name, kRuby)) {
            popIf(kRuby);
        } else if (in(name, kHeadings)) {
            popIf(kHeadings);
        } else if (in(name, kCells)) {
            popIf(kCells);
            if (top() == "table")
                push("tbody");
            if (in(top(), kSections))
                push("tr");
        } else if (name == "tr") {
            popIf(kCells);
            popIf("tr");
            if (top() == "table")
                push("tbody");
        } else if (in(name, kSections)) {
            popIf(kCells);
            popIf("tr");
            popIf(kSections);
        }
        push(name);
    }

    void endTag(std::string_view name)
    {
        if (in(name, kFormatting)) {
            const auto found = m_formatting.find(std::string(name));
            if (found != m_formatting.end() && found->second > 0) {
                --found->second;
                --m_formattingOpen;
            }
            return;
        }
        const bool tablePart = in(name, kTableParts);
        for (std::size_t j = m_stack.size(); j > 0; --j) {
            const std::string_view entry = m_stack[j - 1];
            if (entry == name) {
                while (m_stack.size() >= j)
                    pop();
                return;
            }
            if (tablePart ? in(entry, kTableScope) : in(entry, kScope))
                return;
        }
    }

    std::optional<Cut> run()
    {
        qsizetype i = 0;
        while (i < m_n) {
            const void *lt = std::memchr(m_p + i, '<', std::size_t(m_n - i));
            if (!lt)
                break;
            const qsizetype at = static_cast<const char *>(lt) - m_p;
            i = at + 1;
            if (i >= m_n)
                break;
            const char c = m_p[i];
            if (c == '!' && i + 2 < m_n && m_p[i + 1] == '-' && m_p[i + 2] == '-') {
                // "<!-->" and "<!--->" close at once, hence the search from the first dash.
                const std::string_view rest(m_p + i + 1, std::size_t(m_n - i - 1));
                const std::size_t close = rest.find("-->");
                if (close == std::string_view::npos)
                    break;
                i += 1 + qsizetype(close) + 3;
            } else if (c == '!' || c == '?') {
                const void *gt = std::memchr(m_p + i, '>', std::size_t(m_n - i));
                i = gt ? static_cast<const char *>(gt) - m_p + 1 : m_n;
            } else if (c == '/' && i + 1 < m_n && isAlpha(m_p[i + 1])) {
                ++i;
                const std::string name = lowered(readName(i));
                skipAttributes(i);
                endTag(name);
            } else if (isAlpha(c)) {
                const std::string name = lowered(readName(i));
                const bool selfClosing = skipAttributes(i);
                m_work += depth();
                if (m_work > HtmlDocument::kMaxNestingWork)
                    return Cut{HtmlParseError::Code::TooMuchWork, at};
                if (depth() >= HtmlDocument::kMaxNesting && !in(std::string_view(name), kVoid))
                    return Cut{HtmlParseError::Code::TooDeep, at};
                if (name == "plaintext" && m_foreign == 0)
                    break;
                startTag(name, selfClosing);
                if (m_foreign == 0 && in(std::string_view(name), kRawText))
                    i = skipRawText(i, name);
            }
        }
        return std::nullopt;
    }

    static std::string lowered(std::string_view name)
    {
        std::string out(name);
        for (char &c : out)
            c = lower(c);
        return out;
    }

    const char *m_p;
    qsizetype m_n;
    std::vector<std::string> m_stack;
    std::map<std::string, int> m_formatting;
    qint64 m_formattingOpen = 0;
    int m_foreign = 0;
    qint64 m_work = 0;
};

const GumboNode *asNode(const void *node) { return static_cast<const GumboNode *>(node); }

bool isElement(const GumboNode *node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

QString tagOf(const GumboNode *node)
{
    const GumboElement &element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

const GumboAttribute *findAttribute(const GumboNode *node, const QString &name)
{
    const QByteArray wanted = name.toLower().toUtf8();
    return gumbo_get_attribute(&node->v.element.attributes, wanted.constData());
}

void collectText(const GumboNode *node, QString &out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
        out += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (!isElement(node))
        return;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        collectText(static_cast<const GumboNode *>(children.data[i]), out);
}

// One compound selector: tag, ids, classes and attribute tests, all of which must hold.
struct Compound {
    QString tag; // empty or "*": any
    QStringList ids;
    QStringList classes;
    struct AttributeTest {
        QString name;
        std::optional<QString> value;
    };
    QList<AttributeTest> attributes;
};
using Chain = QList<Compound>;       // ancestors first, the matched element last
using SelectorList = QList<Chain>;

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

// Reads a selector list from its text, one compound selector at a time.
class SelectorReader {
public:
    explicit SelectorReader(const QString &text) : m_text(text), m_n(text.size()) {}

    std::optional<SelectorList> list()
    {
        SelectorList list;
        Chain chain;
        while (true) {
            skipSpace();
            if (m_i >= m_n || m_text[m_i] == u',') {
                if (chain.isEmpty())
                    return std::nullopt;
                list.append(chain);
                chain.clear();
                if (m_i >= m_n)
                    break;
                ++m_i;
                continue;
            }
            std::optional<Compound> compound = this->compound();
            if (!compound)
                return std::nullopt;
            chain.append(*compound);
        }
        return list;
    }

private:
    void skipSpace()
    {
        while (m_i < m_n && m_text[m_i].isSpace())
            ++m_i;
    }

    QString readName()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && isNameChar(m_text[m_i]))
            ++m_i;
        return m_text.mid(start, m_i - start);
    }

    // A tag (or "*") and the ids, classes and attribute tests that follow it up to a space or a comma.
    std::optional<Compound> compound()
    {
        Compound compound;
        bool any = false;
        if (m_text[m_i] == u'*') {
            compound.tag = QStringLiteral("*");
            ++m_i;
            any = true;
        } else if (isNameChar(m_text[m_i])) {
            compound.tag = readName().toLower();
            any = true;
        }
        while (m_i < m_n && !m_text[m_i].isSpace() && m_text[m_i] != u',') {
            const QChar c = m_text[m_i++];
            if (c == u'#' || c == u'.') {
                const QString name = readName();
                if (name.isEmpty())
                    return std::nullopt;
                (c == u'#' ? compound.ids : compound.classes).append(name);
            } else if (c == u'[') {
                std::optional<Compound::AttributeTest> test = attributeTest();
                if (!test)
                    return std::nullopt;
                compound.attributes.append(*test);
            } else {
                return std::nullopt;
            }
            any = true;
        }
        if (!any)
            return std::nullopt;
        return compound;
    }

    // After the '[': a name, then "=" and a value bare or quoted, up to the closing ']'.
    std::optional<Compound::AttributeTest> attributeTest()
    {
        skipSpace();
        Compound::AttributeTest test;
        test.name = readName().toLower();
        skipSpace();
        if (test.name.isEmpty() || m_i >= m_n)
            return std::nullopt;
        if (m_text[m_i] == u'=') {
            ++m_i;
            skipSpace();
            if (m_i < m_n && (m_text[m_i] == u'"' || m_text[m_i] == u'\'')) {
                const QChar quote = m_text[m_i++];
                const qsizetype end = m_text.indexOf(quote, m_i);
                if (end < 0)
                    return std::nullopt;
                test.value = m_text.mid(m_i, end - m_i);
                m_i = end + 1;
            } else {
                const qsizetype start = m_i;
                while (m_i < m_n && m_text[m_i] != u']' && !m_text[m_i].isSpace())
                    ++m_i;
                test.value = m_text.mid(start, m_i - start);
            }
            skipSpace();
        }
        if (m_i >= m_n || m_text[m_i] != u']')
            return std::nullopt;
        ++m_i;
        return test;
    }

    const QString &m_text;
    const qsizetype m_n;
    qsizetype m_i = 0;
};

std::optional<SelectorList> parseSelector(const QString &text)
{
    SelectorReader reader(text);
    return reader.list();
}

bool matches(const GumboNode *node, const Compound &compound)
{
    if (!isElement(node))
        return false;
    if (!compound.tag.isEmpty() && compound.tag != QLatin1String("*") && tagOf(node) != compound.tag)
        return false;
    for (const QString &id : compound.ids) {
        const GumboAttribute *attribute = findAttribute(node, QStringLiteral("id"));
        if (!attribute || QString::fromUtf8(attribute->value) != id)
            return false;
    }
    if (!compound.classes.isEmpty()) {
        const GumboAttribute *attribute = findAttribute(node, QStringLiteral("class"));
        if (!attribute)
            return false;
        const QStringList classes = QString::fromUtf8(attribute->value).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &wanted : compound.classes) {
            if (!classes.contains(wanted))
                return false;
        }
    }
    for (const auto &test : compound.attributes) {
        const GumboAttribute *attribute = findAttribute(node, test.name);
        if (!attribute || (test.value && QString::fromUtf8(attribute->value) != *test.value))
            return false;
    }
    return true;
}

// The last compound matches node and the earlier ones match ancestors, in order, below scope.
bool matchesChain(const GumboNode *node, const Chain &chain, qsizetype index, const GumboNode *scope)
{
    if (!matches(node, chain[index]))
        return false;
    // Descendant chains match greedily: the nearest ancestor that fits leaves the most ancestors
    // for the rest, so trying farther ones (quadratic in a deep tree) could never succeed instead.
    for (const GumboNode *at = node; index > 0; --index) {
        const GumboNode *up = at->parent;
        while (up && up != scope && !matches(up, chain[index - 1]))
            up = up->parent;
        if (!up || up == scope)
            return false;
        at = up;
    }
    return true;
}

void walk(const GumboNode *node, const std::function<bool(const GumboNode *)> &visit)
{
    // Iterative: pages nest deeply and a hostile one more so.
    QList<const GumboNode *> stack{node};
    while (!stack.isEmpty()) {
        const GumboNode *current = stack.takeLast();
        if (!isElement(current))
            continue;
        if (!visit(current))
            return;
        const GumboVector &children = current->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.append(static_cast<const GumboNode *>(children.data[i - 1]));
    }
}

QList<const GumboNode *> selectBelow(const GumboNode *scope, const QString &selector, bool firstOnly)
{
    QList<const GumboNode *> found;
    const auto parsed = parseSelector(selector);
    if (!parsed || !scope)
        return found;
    // A document scope (the document node) matches its root element too; an element scope only
    // what lies below it.
    const GumboNode *limit = scope->type == GUMBO_NODE_DOCUMENT ? nullptr : scope;
    const GumboVector &children = scope->type == GUMBO_NODE_DOCUMENT ? scope->v.document.children : scope->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        bool stop = false;
        walk(static_cast<const GumboNode *>(children.data[i]), [&](const GumboNode *node) {
            for (const Chain &chain : *parsed) {
                if (matchesChain(node, chain, chain.size() - 1, limit)) {
                    found.append(node);
                    if (firstOnly)
                        stop = true;
                    break;
                }
            }
            return !stop;
        });
        if (stop)
            break;
    }
    return found;
}

} // namespace

HtmlDocument::HtmlDocument() = default;

HtmlDocument HtmlDocument::parse(const QString &html)
{
    auto tree = std::make_shared<detail::HtmlTree>();
    tree->source = html;
    tree->utf8 = html.toUtf8();
    qsizetype length = tree->utf8.size();
    if (const auto cut = NestingScan::find(tree->utf8)) {
        length = cut->byteOffset;
        HtmlParseError error;
        error.code = cut->code;
        // The cut falls on a '<', so the kept bytes are whole characters.
        error.offset = QString::fromUtf8(tree->utf8.constData(), length).size();
        error.message = cut->code == HtmlParseError::Code::TooDeep
            ? QStringLiteral("The page nests elements more than %1 deep; only its first %2 characters were read.")
                  .arg(HtmlDocument::kMaxNesting).arg(error.offset)
            : QStringLiteral("The page has too many deeply nested elements; only its first %1 characters were read.")
                  .arg(error.offset);
        qCWarning(lcPlatform).noquote() << error.message;
        tree->error = std::move(error);
    }
    tree->output = gumbo_parse_with_options(&kParseOptions, tree->utf8.constData(), size_t(length));
    HtmlDocument document;
    document.m_tree = std::move(tree);
    return document;
}

QString HtmlDocument::source() const { return m_tree ? m_tree->source : QString(); }

std::optional<HtmlParseError> HtmlDocument::error() const { return m_tree ? m_tree->error : std::nullopt; }

std::optional<HtmlElement> HtmlDocument::root() const
{
    if (!m_tree || !m_tree->output || !m_tree->output->root)
        return std::nullopt;
    return HtmlElement(m_tree, m_tree->output->root);
}

std::optional<HtmlElement> HtmlDocument::body() const
{
    const auto top = root();
    if (!top)
        return std::nullopt;
    for (const HtmlElement &child : top->children()) {
        if (child.tagName() == QLatin1String("body"))
            return child;
    }
    return std::nullopt;
}

std::optional<HtmlElement> HtmlDocument::selectFirst(const QString &selector) const
{
    if (!m_tree || !m_tree->output)
        return std::nullopt;
    const auto nodes = selectBelow(m_tree->output->document, selector, true);
    if (nodes.isEmpty())
        return std::nullopt;
    return HtmlElement(m_tree, nodes.first());
}

QList<HtmlElement> HtmlDocument::select(const QString &selector) const
{
    QList<HtmlElement> elements;
    if (!m_tree || !m_tree->output)
        return elements;
    for (const GumboNode *node : selectBelow(m_tree->output->document, selector, false))
        elements.append(HtmlElement(m_tree, node));
    return elements;
}

QString HtmlElement::tagName() const { return tagOf(asNode(m_node)); }

bool HtmlElement::hasAttribute(const QString &name) const { return findAttribute(asNode(m_node), name) != nullptr; }

QString HtmlElement::attribute(const QString &name) const
{
    const GumboAttribute *attribute = findAttribute(asNode(m_node), name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

QString HtmlElement::text() const
{
    QString out;
    collectText(asNode(m_node), out);
    return out;
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> out;
    const GumboVector &children = asNode(m_node)->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (isElement(child))
            out.append(HtmlElement(m_tree, child));
    }
    return out;
}

std::optional<HtmlElement> HtmlElement::selectFirst(const QString &selector) const
{
    const auto nodes = selectBelow(asNode(m_node), selector, true);
    if (nodes.isEmpty())
        return std::nullopt;
    return HtmlElement(m_tree, nodes.first());
}

QList<HtmlElement> HtmlElement::select(const QString &selector) const
{
    QList<HtmlElement> elements;
    for (const GumboNode *node : selectBelow(asNode(m_node), selector, false))
        elements.append(HtmlElement(m_tree, node));
    return elements;
}

} // namespace corvane::platform
