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

// A parsed HTML document (HTML5 parsing rules, so any text gives a tree). Copies share the tree;
// elements taken from it keep it alive. Immutable once parsed, so a document parsed on a worker
// thread can be handed to the UI thread.
class HtmlDocument {
public:
    HtmlDocument();
    static HtmlDocument parse(const QString &html);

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
