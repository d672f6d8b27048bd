#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::platform {

namespace detail {
struct HtmlTree;
}

class HtmlElement;

// Why a parse kept only the start of its text.
struct HtmlParseError {
    enum class Code {
        TooDeep,      // elements nest deeper than HtmlDocument::kMaxNesting
        TooMuchWork,  // the tags, each weighed by its nesting, outweigh HtmlDocument::kMaxNestingWork
    };
    Code code = Code::TooDeep;
    qsizetype offset = 0; // where the kept text ends, in source() units
    QString message;
};

// A parsed HTML document (HTML5 parsing rules, so any text gives a tree). Copies share the tree;
// elements taken from it keep it alive. Immutable once parsed, so a document parsed on a worker
// thread can be handed to the UI thread.
class HtmlDocument {
public:
    // Limits on what one parse takes on, because pages come from outside. The tree builder does
    // work in proportion to the depth of open elements for every tag, so unclosed tags make a parse
    // quadratic. Before parsing, a scan estimates the nesting (erring high) and, past either cap,
    // the text is cut at the tag that would cross it: the document holds what came before, and
    // error() says why. Parse errors are never recorded (each would copy the open elements).
    static constexpr int kMaxNesting = 6000;            // open elements at once
    static constexpr qint64 kMaxNestingWork = 48'000'000; // sum over tags of the nesting they open at

    HtmlDocument();
    static HtmlDocument parse(const QString &html);

    // Set when the text went past a cap above and only its start was parsed.
    std::optional<HtmlParseError> error() const;

    // The text the document was parsed from.
    QString source() const;
    std::optional<HtmlElement> root() const;
    std::optional<HtmlElement> body() const;

    // Selectors: a comma list of descendant chains of compound selectors, each made of an optional
    // tag name (or "*") and any of "#id", ".class", "[attr]", "[attr=value]" (value bare or quoted).
    // Names compare without regard to case, attribute values exactly. An unreadable selector matches
    // nothing. Matches come in document order, each element once.
    std::optional<HtmlElement> selectFirst(const QString &selector) const;
    QList<HtmlElement> select(const QString &selector) const;

private:
    friend class HtmlElement;
    std::shared_ptr<const detail::HtmlTree> m_tree;
};

class HtmlElement {
public:
    QString tagName() const; // lower case
    bool hasAttribute(const QString &name) const;
    // The attribute's value, or an empty text when it is absent.
    QString attribute(const QString &name) const;
    // Every text below the element joined as it stands (script and style bodies included).
    QString text() const;
    QList<HtmlElement> children() const;

    std::optional<HtmlElement> selectFirst(const QString &selector) const;
    QList<HtmlElement> select(const QString &selector) const;

private:
    friend class HtmlDocument;
    HtmlElement(std::shared_ptr<const detail::HtmlTree> tree, const void *node) : m_tree(std::move(tree)), m_node(node) {}

    std::shared_ptr<const detail::HtmlTree> m_tree;
    const void *m_node;
};

} // namespace corvane::platform
