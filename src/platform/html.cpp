#include "platform/html.h"

#include <QRegularExpression>

#include <gumbo.h>

#include <functional>

namespace corvane::platform {

namespace detail {
struct HtmlTree {
    QByteArray utf8;
    QString source;
    GumboOutput *output = nullptr;
    ~HtmlTree()
    {
        if (output)
            gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
} // namespace detail

namespace {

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

std::optional<SelectorList> parseSelector(const QString &text)
{
    SelectorList list;
    Chain chain;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto readName = [&] {
        const qsizetype start = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        return text.mid(start, i - start);
    };
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n || text[i] == u',') {
            if (chain.isEmpty())
                return std::nullopt;
            list.append(chain);
            chain.clear();
            if (i >= n)
                break;
            ++i;
            continue;
        }
        Compound compound;
        bool any = false;
        if (text[i] == u'*') {
            compound.tag = QStringLiteral("*");
            ++i;
            any = true;
        } else if (isNameChar(text[i])) {
            compound.tag = readName().toLower();
            any = true;
        }
        while (i < n && !text[i].isSpace() && text[i] != u',') {
            const QChar c = text[i++];
            if (c == u'#' || c == u'.') {
                const QString name = readName();
                if (name.isEmpty())
                    return std::nullopt;
                (c == u'#' ? compound.ids : compound.classes).append(name);
            } else if (c == u'[') {
                while (i < n && text[i].isSpace())
                    ++i;
                Compound::AttributeTest test;
                test.name = readName().toLower();
                while (i < n && text[i].isSpace())
                    ++i;
                if (test.name.isEmpty() || i >= n)
                    return std::nullopt;
                if (text[i] == u'=') {
                    ++i;
                    while (i < n && text[i].isSpace())
                        ++i;
                    if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                        const QChar quote = text[i++];
                        const qsizetype end = text.indexOf(quote, i);
                        if (end < 0)
                            return std::nullopt;
                        test.value = text.mid(i, end - i);
                        i = end + 1;
                    } else {
                        const qsizetype start = i;
                        while (i < n && text[i] != u']' && !text[i].isSpace())
                            ++i;
                        test.value = text.mid(start, i - start);
                    }
                    while (i < n && text[i].isSpace())
                        ++i;
                }
                if (i >= n || text[i] != u']')
                    return std::nullopt;
                ++i;
                compound.attributes.append(test);
            } else {
                return std::nullopt;
            }
            any = true;
        }
        if (!any)
            return std::nullopt;
        chain.append(compound);
    }
    return list;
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
    if (index == 0)
        return true;
    for (const GumboNode *up = node->parent; up && up != scope; up = up->parent) {
        if (matchesChain(up, chain, index - 1, scope))
            return true;
    }
    return false;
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
    tree->output = gumbo_parse_with_options(&kGumboDefaultOptions, tree->utf8.constData(), size_t(tree->utf8.size()));
    HtmlDocument document;
    document.m_tree = std::move(tree);
    return document;
}

QString HtmlDocument::source() const { return m_tree ? m_tree->source : QString(); }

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
