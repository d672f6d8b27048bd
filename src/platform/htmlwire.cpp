#include "platform/htmlwire.h"

#include <gumbo.h>

#include <cstring>
#include <string>
#include <vector>

namespace corvane::platform::htmlwire {

namespace {

// Buffers the compact form and passes it on in pieces of about 64 KiB.
class Writer {
public:
    explicit Writer(const std::function<bool(std::string_view)> &sink)
        : m_sink(sink)
    {
        m_buffer.reserve(kPiece);
    }

    void bytes(const char *data, std::size_t length)
    {
        if (m_buffer.size() + length > kPiece)
            flush();
        if (length > kPiece) {
            m_ok = m_ok && m_sink(std::string_view(data, length));
            return;
        }
        m_buffer.append(data, length);
    }
    void byte(char c) { bytes(&c, 1); }
    void number(std::uint32_t value) { bytes(reinterpret_cast<const char *>(&value), sizeof value); }
    void text(const char *data, std::size_t length)
    {
        number(std::uint32_t(length));
        bytes(data, length);
    }
    void text(const std::string &value) { text(value.data(), value.size()); }
    bool flush()
    {
        if (!m_buffer.empty()) {
            m_ok = m_ok && m_sink(std::string_view(m_buffer));
            m_buffer.clear();
        }
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const std::function<bool(std::string_view)> &m_sink;
    std::string m_buffer;
    bool m_ok = true;
};

bool isElement(const GumboNode *node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

bool isText(const GumboNode *node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE;
}

std::string tagOf(const GumboNode *node)
{
    const GumboElement &element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data, piece.length);
    for (char &c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

} // namespace

void write(const char *html, std::size_t length, const std::function<bool(std::string_view)> &sink, bool freeTree)
{
    GumboOptions options = kGumboDefaultOptions;
    // Never record parse errors: gumbo copies the whole stack of open elements into each one.
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, html, length);
    Writer writer(sink);
    writer.bytes(kMagic, sizeof kMagic);
    // Iterative: pages nest deeply and a hostile one more so.
    std::vector<const GumboNode *> stack;
    if (output && output->root)
        stack.push_back(output->root);
    while (!stack.empty() && writer.ok()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (isText(node)) {
            writer.byte(kText);
            writer.text(node->v.text.text, std::strlen(node->v.text.text));
            continue;
        }
        writer.byte(kElement);
        writer.text(tagOf(node));
        const GumboVector &attributes = node->v.element.attributes;
        writer.number(attributes.length);
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[i]);
            writer.text(attribute->name, std::strlen(attribute->name));
            writer.text(attribute->value, std::strlen(attribute->value));
        }
        const GumboVector &children = node->v.element.children;
        std::uint32_t kept = 0;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i]);
            kept += isElement(child) || isText(child);
        }
        writer.number(kept);
        for (unsigned i = children.length; i > 0; --i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i - 1]);
            if (isElement(child) || isText(child))
                stack.push_back(child);
        }
    }
    writer.byte(kEnd);
    writer.flush();
    if (freeTree && output)
        gumbo_destroy_output(&options, output);
}

} // namespace corvane::platform::htmlwire
