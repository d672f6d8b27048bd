#pragma once

#include "platform/readstop.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace corvane::platform {

namespace detail {
struct HtmlTree;
}

class HtmlElement;

// Why a parse gave no tree.
struct HtmlParseError {
    enum class Code {
        TooComplex,  // the parse went past its memory or time (HtmlDocument's limits), or its tree past its size
        Cancelled,   // the parse's owner stopped it
        Unavailable, // the reader helper could not be started
    };
    // What went wrong, for the layer that shows it to put into words; the diagnostics go to the log.
    Code code = Code::TooComplex;
};

// The stop a page parse takes: stopped, the parse ends at once, with no tree and a Cancelled
// error, and what it held is freed.
using HtmlParseStop = ReadStop;

// A parsed HTML document (HTML5 parsing rules, so any text gives a tree). Copies share the tree;
// elements taken from it keep it alive. Immutable once parsed, so a document parsed on a worker
// thread can be handed to the UI thread.
class HtmlDocument {
public:
    // Limits on what one parse takes on, because pages come from outside and the tree builder's
    // work and memory can grow far faster than a page (unclosed tags, formatting elements it
    // reopens, end tags under deep nesting). The parse runs in a helper process that the system
    // holds to these, whatever the page: past one, the helper is killed, the document has no tree
    // and error() says the page is too complex. Blocks the calling thread: parse off the UI thread.
    static constexpr qint64 kMaxParseMemory = 256LL * 1024 * 1024; // the helper's address space
    static constexpr int kParseMsPerMiB = 2000;                    // processor time per MiB of page...
    static constexpr int kMinParseMs = 50;                         // ...and at least this much
    // The tree the program keeps (the helper's compact form and the nodes read from it) is at most
    // this many times the page plus 4 MiB, and never above kMaxTreeBytes: a flat page of bare tags
    // takes about 16 times its size, an ordinary one about 5.
    static constexpr int kMaxTreeFactor = 24;
    static constexpr qint64 kMaxTreeBytes = 256LL * 1024 * 1024;
    static qint64 treeCap(qint64 pageBytes)
    {
        return std::min(pageBytes * kMaxTreeFactor + 4 * 1024 * 1024, kMaxTreeBytes);
    }

    HtmlDocument();
    static HtmlDocument parse(const QString &html, const HtmlParseStop &stop = {});

    // Set when the parse gave no tree (and every look-up then finds nothing).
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
    // Every text below the element joined as it stands (script and style bodies included). A
    // script, style, title, textarea or xmp element gives only the texts directly inside it, as
    // its body is read in a browser: within svg or math such an element can hold others.
    QString text() const;
    QList<HtmlElement> children() const;

    std::optional<HtmlElement> selectFirst(const QString &selector) const;
    QList<HtmlElement> select(const QString &selector) const;

private:
    friend class HtmlDocument;
    HtmlElement(std::shared_ptr<const detail::HtmlTree> tree, qint32 node)
        : m_tree(std::move(tree))
        , m_node(node)
    {
    }

    std::shared_ptr<const detail::HtmlTree> m_tree;
    qint32 m_node;
};

} // namespace corvane::platform
