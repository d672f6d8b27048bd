#include "platform/htmlwire.h"

#include <gumbo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::platform::htmlwire {

namespace {

// The tree builder's memory. Gumbo asks for millions of small blocks (a 128-byte node for each
// element and text, a 104-byte record for each attribute, a few bytes for each name and value),
// and the C library's allocator puts 8 bytes before each and rounds it to 16, at least 32: an
// ordinary 11 MB page of 660,000 shallow elements asks for 197 MiB and takes 282 MiB from it. Here
// each block size has its own 64 KiB slabs, and a block is found from its address alone (the slab
// that holds it starts at the 64 KiB boundary below it), so a block takes its size rounded to 8
// and nothing more: the same page takes 203 MiB. A freed block goes on its size's list for the
// next one of that size; blocks past 16 KiB get a mapping of their own, given back when freed.
//
// Everything taken is counted against a budget. Past it the parse is left at once (gumbo is C
// and holds nothing that needs undoing, and all it built lives here), so a page that would need
// more ends as too complex, cleanly, whatever it holds; the system's own cap on the helper's
// address space stays behind this as a backstop. All of it is given back at once at the end.
//
// Where no process holds the parse to its processor time (a build that parses in its own process),
// a timer on the thread's processor clock ends the parse: work that asks for no memory (text under
// deep nesting, which the tree builder checks against every open element at each character) is
// stopped as surely as work that does. The timer's signal leaves the parse at once unless the arena
// itself is running, which then leaves it as soon as its own books are straight.
//
// The tree builder's time grows with its tokens times the depth of its open elements (tags look
// for elements in scope from the innermost out), so a page of tags it cannot close takes time as
// the square of its length. The arena estimates that work: blocks of a node's size have slabs of
// their own, each opening with a table of one word a block, where a block's depth is kept once
// gumbo has placed it, worked out from its parent's (an address is only read as a parent when it is
// such a block of this arena, so a block of that size holding text counts for nothing); each block
// asked for adds the depth of the last node placed. The table lies outside every block, so nothing
// gumbo writes can change it and the arena never writes into a block gumbo holds.
// Most of a large page's memory is its nodes, and gumbo gives every node, a text's as an element's,
// the size of its largest kind. A node-sized block is known to be a node when, at the next block
// asked for, it holds what gumbo's node maker writes and nothing else could (the block is zeroed
// when given: no parent, no place among siblings, a node kind); once such a node is placed, a
// text's block gives the part past its text's fields to the smallest blocks, and an element that
// came with no attributes gives back the room gumbo kept for one (gumbo asks again if one comes,
// as it does for any element whose room is full). A text node's block given in part is not used
// again when freed: its other part may be in use (gumbo frees nodes only at the end).
//
// Past kWorkPerByte a byte of page read so far and a start the parse is too complex: an ordinary page
// (depth 10 to 50) spends under a tenth of it, and 1 MB of text and tags kept 1,000 elements deep
// parses whole. How far gumbo has read is the source position of the last node it placed, so a run
// of tags that place nothing (end tags under deep nesting) spends against the page behind it, not
// against the whole page's allowance. A comment placed outside the open elements (after the body)
// leaves the depth as it was: the elements below it are still open.
//
// Attributes are counted as gumbo makes their records. The tokenizer compares each new name with
// every name of its tag before it, and each attribute of a repeated <html> or <body> tag is looked
// for among the attributes that element has gathered, so each record adds both counts to the work;
// past kMaxAttributes records since the last node, or on html and body together, the page is too
// complex (a real page has a few dozen at most), which also bounds the names a tag repeats, which
// gumbo compares and drops without asking for memory.
class Arena {
public:
    Arena(std::size_t budget, std::size_t pageBytes)
        : m_budget(budget)
        , m_pageBytes(pageBytes)
    {
    }
    ~Arena()
    {
        for (Mapping *list : {m_chunks, m_large}) {
            while (list) {
                Mapping *next = list->next;
                ::munmap(list, list->bytes);
                list = next;
            }
        }
    }
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // Where the parse goes back to when the budget is spent.
    sigjmp_buf over;
    // Set by the processor timer's signal; the arena running when it came leaves the parse on its way out.
    volatile sig_atomic_t timeUp = 0;
    volatile sig_atomic_t inside = 0;

    static void *allocateHook(void *arena, std::size_t size)
    {
        auto *self = static_cast<Arena *>(arena);
        self->enter();
        void *block = self->allocate(size);
        self->leave();
        return block;
    }
    static void releaseHook(void *arena, void *block)
    {
        auto *self = static_cast<Arena *>(arena);
        self->enter();
        self->release(block);
        self->leave();
    }

private:
    static constexpr std::size_t kSlab = 64 * 1024;
    static constexpr std::size_t kChunk = 2 * 1024 * 1024; // slabs are mapped 32 at a time
    static constexpr std::size_t kLargest = 16 * 1024;     // past this a block has its own mapping
    static constexpr std::size_t kFine = 256;              // classes 8 bytes apart up to here...
    static constexpr std::size_t kFineClasses = kFine / 8;
    static constexpr std::size_t kClasses = kFineClasses + 6 * 4; // ...then four to each doubling
    static constexpr std::size_t kNodeClass = kClasses;           // node-sized blocks, in slabs with their table
    static constexpr std::size_t kLargeClass = kClasses + 1;
    static constexpr std::uint64_t kWorkPerByte = 1024;
    static constexpr std::uint64_t kWorkStart = 128u * 1024 * 1024;
    static constexpr std::uint32_t kMaxAttributes = 256;
    // A name compared with another costs about twice a step through the open elements.
    static constexpr std::uint64_t kCompareWork = 2;
    // A node slab: its header, a word for each block (kNodeMark while the block is taken, with the
    // node's depth below it), then the blocks.
    static constexpr std::uint32_t kNodeMark = 0x80000000;
    static constexpr std::uint32_t kKnownNode = 0x40000000; // holds a node, seen as gumbo made it
    static constexpr std::uint32_t kGivenInPart = 0x20000000;
    static constexpr std::uint32_t kDepthMask = kGivenInPart - 1;
    // A text node's fields end here; the rest of its block is never written.
    static constexpr std::size_t kTextEnd = (offsetof(GumboNode, v) + sizeof(GumboText) + 7) & ~std::size_t(7);
    static constexpr std::size_t kPiece = 8; // the smallest class, which the rest of a text's block is cut into
    static_assert(sizeof(GumboNode) > kTextEnd);

    // At the start of each slab and of each large block's mapping. A chunk's first slab and each
    // large block are also on a list, so that the arena gives back all it took.
    struct Mapping {
        std::uint32_t sizeClass; // kNodeClass, kLargeClass or a small class
        std::uint32_t unused;
        std::size_t bytes; // of the whole mapping
        Mapping *previous;
        Mapping *next;
    };
    static constexpr std::size_t kHeader = (sizeof(Mapping) + 15) & ~std::size_t(15);
    static constexpr std::size_t kNodesPerSlab = (kSlab - kHeader) / (sizeof(GumboNode) + sizeof(std::uint32_t));
    static constexpr std::size_t kNodeStart = kHeader + ((kNodesPerSlab * sizeof(std::uint32_t) + 15) & ~std::size_t(15));
    static_assert(kNodeStart + kNodesPerSlab * sizeof(GumboNode) <= kSlab);
    struct FreeBlock {
        FreeBlock *next;
    };

    static std::size_t classOf(std::size_t size)
    {
        if (size <= kFine)
            return size == 0 ? 0 : (size - 1) / 8;
        std::size_t step = kFine / 4;
        std::size_t top = kFine;
        std::size_t index = kFineClasses;
        while (size > top * 2) {
            top *= 2;
            step *= 2;
            index += 4;
        }
        return index + (size - top - 1) / step;
    }
    static std::size_t sizeOfClass(std::size_t index)
    {
        if (index < kFineClasses)
            return (index + 1) * 8;
        const std::size_t doubling = (index - kFineClasses) / 4;
        const std::size_t quarter = (index - kFineClasses) % 4;
        const std::size_t top = kFine << doubling;
        return top + (quarter + 1) * (top / 4);
    }

    // The fences keep the compiler from moving the arena's own writes past the flag the timer's signal
    // reads: a jump out never finds a list of blocks half changed.
    void enter()
    {
        inside = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    [[noreturn]] void spent()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        inside = 0;
        siglongjmp(over, 1);
    }

    void leave()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        inside = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (timeUp)
            spent();
    }

    // bytes of fresh memory at a boundary of alignment, counted against the budget.
    Mapping *map(std::size_t bytes, std::size_t alignment)
    {
        if (m_mapped + bytes > m_budget)
            spent();
        void *at = ::mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            spent();
        const auto start = reinterpret_cast<std::uintptr_t>(at);
        const std::uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
        if (aligned > start)
            ::munmap(at, aligned - start);
        if (start + alignment > aligned)
            ::munmap(reinterpret_cast<void *>(aligned + bytes), start + alignment - aligned);
        m_mapped += bytes;
        auto *mapping = reinterpret_cast<Mapping *>(aligned);
        mapping->bytes = bytes;
        return mapping;
    }

    void *allocate(std::size_t size)
    {
        if (timeUp)
            spent();
        m_work += m_depth;
        recognise();
        placePending();
        if (size == sizeof(GumboAttribute))
            countAttribute();
        if (m_work > std::min(m_reached, m_pageBytes) * kWorkPerByte + kWorkStart)
            spent();
        if (size == sizeof(GumboNode))
            return allocateNode();
        if (size > kLargest)
            return allocateLarge(size);
        return allocateSmall(classOf(size), sizeOfClass(classOf(size)));
    }

    void *allocateSmall(std::size_t index, std::size_t blockSize)
    {
        if (FreeBlock *block = m_free[index]) {
            m_free[index] = block->next;
            return block;
        }
        Bump &bump = m_bump[index];
        if (bump.end - bump.next < std::ptrdiff_t(blockSize)) {
            char *slab = newSlab();
            reinterpret_cast<Mapping *>(slab)->sizeClass = std::uint32_t(index);
            bump.next = slab + kHeader;
            bump.end = slab + kSlab;
        }
        void *block = bump.next;
        bump.next += blockSize;
        return block;
    }

    // An attribute's record, or a block of its size (which only counts for more): the names of its
    // tag before it, and those that html and body have gathered, are what it is compared with.
    void countAttribute()
    {
        const std::uint64_t root = attributesOf(m_html) + attributesOf(m_body);
        if (++m_tagAttributes > kMaxAttributes || root > kMaxAttributes)
            spent();
        m_work += kCompareWork * (m_tagAttributes + root);
    }

    static std::uint64_t attributesOf(const GumboNode *element) { return element ? element->v.element.attributes.length : 0; }

    // A node-sized block (gumbo's nodes, and any other block of their size), marked taken in its
    // slab's table.
    void *allocateNode()
    {
        char *block = nullptr;
        if (FreeBlock *freed = m_free[kNodeClass]) {
            m_free[kNodeClass] = freed->next;
            block = reinterpret_cast<char *>(freed);
        } else {
            Bump &bump = m_bump[kNodeClass];
            if (bump.end - bump.next < std::ptrdiff_t(sizeof(GumboNode))) {
                char *slab = newSlab();
                reinterpret_cast<Mapping *>(slab)->sizeClass = std::uint32_t(kNodeClass);
                bump.next = slab + kNodeStart;
                bump.end = slab + kNodeStart + kNodesPerSlab * sizeof(GumboNode);
            }
            block = bump.next;
            bump.next += sizeof(GumboNode);
        }
        *entryOf(block) = kNodeMark;
        std::memset(block, 0, sizeof(GumboNode));
        auto *node = reinterpret_cast<GumboNode *>(block);
        m_pending[m_nextPending++ % m_pending.size()] = node;
        m_lastNode = node;
        return node;
    }

    // The node-sized block given last, as gumbo's node maker leaves it before it asks for anything
    // more (the other blocks of that size are a list of pointers or text by then, or still zero).
    void recognise()
    {
        GumboNode *node = m_lastNode;
        if (!node)
            return;
        m_lastNode = nullptr;
        // Read as plain words: a block that is not a node holds no valid node kind.
        std::uint32_t kind = 0;
        std::uint32_t padding = 0;
        std::memcpy(&kind, reinterpret_cast<const char *>(node), sizeof kind);
        std::memcpy(&padding, reinterpret_cast<const char *>(node) + sizeof kind, sizeof padding);
        static_assert(sizeof(GumboNodeType) == sizeof kind && offsetof(GumboNode, parent) == 2 * sizeof kind);
        if (kind <= std::uint32_t(GUMBO_NODE_TEMPLATE) && padding == 0 && !node->parent && node->index_within_parent == std::size_t(-1)) {
            *entryOf(node) |= kKnownNode;
            // The tag whose attributes came before is read whole: the tree builder makes nodes
            // only between tokens.
            m_tagAttributes = 0;
        }
    }

    // A known node just placed: its unused room is given to others.
    void trim(GumboNode *node, std::uint32_t &word)
    {
        if (!(word & kKnownNode) || (word & kGivenInPart))
            return;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            GumboVector &attributes = node->v.element.attributes;
            if (attributes.length == 0 && attributes.capacity > 0) {
                void *room = attributes.data;
                attributes.data = nullptr;
                attributes.capacity = 0;
                release(room);
            }
            return;
        }
        if (!holdsText(node))
            return;
        word |= kGivenInPart;
        char *block = reinterpret_cast<char *>(node);
        for (std::size_t at = kTextEnd; at + kPiece <= sizeof(GumboNode); at += kPiece) {
            auto *piece = reinterpret_cast<FreeBlock *>(block + at);
            piece->next = m_free[0];
            m_free[0] = piece;
        }
    }

    // Read as a plain word, whether or not the block was seen as gumbo made it (a comment can be
    // placed before gumbo asks for its next block): no other block of a node's size starts with
    // a comment's kind.
    static bool isComment(const GumboNode *node)
    {
        std::uint32_t kind = 0;
        std::memcpy(&kind, reinterpret_cast<const char *>(node), sizeof kind);
        return kind == std::uint32_t(GUMBO_NODE_COMMENT);
    }

    static bool holdsText(const GumboNode *node)
    {
        return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE
               || node->type == GUMBO_NODE_COMMENT;
    }

    // The table word of a block in a node slab (the block known to be one).
    static std::uint32_t *entryOf(void *block)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t slab = at & ~(kSlab - 1);
        return reinterpret_cast<std::uint32_t *>(slab + kHeader) + (at - slab - kNodeStart) / sizeof(GumboNode);
    }

    // The table word of a taken node-sized block of this arena, or none for any other address.
    std::uint32_t *wordOf(const void *node) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(node);
        if (!isChunk(at & ~(kChunk - 1)))
            return nullptr;
        const auto *slab = reinterpret_cast<const Mapping *>(at & ~(kSlab - 1));
        const std::uintptr_t offset = at - reinterpret_cast<std::uintptr_t>(slab);
        if (slab->sizeClass != kNodeClass || offset < kNodeStart || (offset - kNodeStart) % sizeof(GumboNode) != 0
            || (offset - kNodeStart) / sizeof(GumboNode) >= kNodesPerSlab)
            return nullptr;
        std::uint32_t *word = entryOf(const_cast<void *>(node));
        return (*word & kNodeMark) ? word : nullptr;
    }

    // The depth of each node gumbo has placed since it was made: its parent's and one.
    void placePending()
    {
        for (GumboNode *&node : m_pending) {
            if (!node || !node->parent)
                continue;
            std::uint32_t *word = wordOf(node);
            const std::uint32_t *parent = wordOf(node->parent);
            if (word && parent) {
                const std::uint32_t depth = std::min((*parent & kDepthMask) + 1, kDepthMask);
                *word = (*word & ~kDepthMask) | depth;
                if (*word & kKnownNode)
                    noteKnown(node, depth);
                if (!isComment(node))
                    m_depth = depth;
                trim(node, *word);
            }
            node = nullptr;
        }
    }

    // A node seen as gumbo made it, just placed: how far the page has been read, and html and body,
    // whose attributes repeated tags add to.
    void noteKnown(GumboNode *node, std::uint32_t depth)
    {
        const bool element = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
        const GumboSourcePosition &at = element ? node->v.element.start_pos : node->v.text.start_pos;
        m_reached = std::max<std::uint64_t>(m_reached, at.offset);
        if (node->type != GUMBO_NODE_ELEMENT)
            return;
        if (depth == 1 && !m_html && node->v.element.tag == GUMBO_TAG_HTML)
            m_html = node;
        else if (depth == 2 && !m_body && node->v.element.tag == GUMBO_TAG_BODY)
            m_body = node;
    }

    bool isChunk(std::uintptr_t base) const
    {
        for (std::size_t i = (base >> 21) % m_chunkSet.size();; i = (i + 1) % m_chunkSet.size()) {
            if (m_chunkSet[i] == base)
                return true;
            if (m_chunkSet[i] == 0)
                return false;
        }
    }

    char *newSlab()
    {
        if (m_chunkNext == m_chunkEnd) {
            // Chunks sit at their own size's boundaries, so that an address names its chunk.
            if (m_chunkCount + 1 >= m_chunkSet.size() / 2)
                spent();
            Mapping *chunk = map(kChunk, kChunk);
            const auto base = reinterpret_cast<std::uintptr_t>(chunk);
            std::size_t i = (base >> 21) % m_chunkSet.size();
            while (m_chunkSet[i] != 0)
                i = (i + 1) % m_chunkSet.size();
            m_chunkSet[i] = base;
            ++m_chunkCount;
            chunk->next = m_chunks;
            m_chunks = chunk;
            m_chunkNext = reinterpret_cast<char *>(chunk);
            m_chunkEnd = m_chunkNext + kChunk;
        }
        char *slab = m_chunkNext;
        m_chunkNext += kSlab;
        return slab;
    }

    void *allocateLarge(std::size_t size)
    {
        const std::size_t bytes = (kHeader + size + 4095) & ~std::size_t(4095);
        Mapping *mapping = map(bytes, kSlab);
        mapping->sizeClass = std::uint32_t(kLargeClass);
        mapping->previous = nullptr;
        mapping->next = m_large;
        if (m_large)
            m_large->previous = mapping;
        m_large = mapping;
        return reinterpret_cast<char *>(mapping) + kHeader;
    }

    void release(void *block)
    {
        if (!block)
            return;
        auto *mapping = reinterpret_cast<Mapping *>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlab - 1));
        if (mapping->sizeClass == kLargeClass) {
            (mapping->previous ? mapping->previous->next : m_large) = mapping->next;
            if (mapping->next)
                mapping->next->previous = mapping->previous;
            m_mapped -= mapping->bytes;
            ::munmap(mapping, mapping->bytes);
            return;
        }
        if (mapping->sizeClass == kNodeClass) {
            const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(mapping) - kNodeStart;
            if (offset % sizeof(GumboNode) != 0) {
                // A piece of a text node's block.
                auto *piece = static_cast<FreeBlock *>(block);
                piece->next = m_free[0];
                m_free[0] = piece;
                return;
            }
            for (GumboNode *&pending : m_pending) {
                if (pending == block)
                    pending = nullptr;
            }
            if (m_lastNode == block)
                m_lastNode = nullptr;
            // A body a frameset replaced.
            if (m_body == block)
                m_body = nullptr;
            if (m_html == block)
                m_html = nullptr;
            std::uint32_t *word = entryOf(block);
            const bool inPart = *word & kGivenInPart;
            *word = 0;
            if (inPart)
                return;
        }
        auto *freed = static_cast<FreeBlock *>(block);
        freed->next = m_free[mapping->sizeClass];
        m_free[mapping->sizeClass] = freed;
    }

    struct Bump {
        char *next = nullptr;
        char *end = nullptr;
    };
    std::size_t m_budget;
    std::uint64_t m_pageBytes;
    std::uint64_t m_reached = 0;       // the page's bytes gumbo has read, as its last node placed says
    std::uint32_t m_tagAttributes = 0; // attribute records since the last node
    const GumboNode *m_html = nullptr;
    const GumboNode *m_body = nullptr;
    std::size_t m_mapped = 0;
    Mapping *m_chunks = nullptr;
    Mapping *m_large = nullptr;
    char *m_chunkNext = nullptr;
    char *m_chunkEnd = nullptr;
    std::uint64_t m_work = 0;
    std::uint32_t m_depth = 0;              // of the last node placed
    std::array<GumboNode *, 4> m_pending{}; // nodes made and not yet placed
    GumboNode *m_lastNode = nullptr;        // the node-sized block given last, not yet recognised
    std::size_t m_nextPending = 0;
    std::array<std::uintptr_t, 512> m_chunkSet{}; // where the chunks start: 256 at most, the set half full
    std::size_t m_chunkCount = 0;
    std::array<FreeBlock *, kClasses + 1> m_free{};
    std::array<Bump, kClasses + 1> m_bump{};
};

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

bool isKept(const GumboNode *node) { return isElement(node) || isText(node); }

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

// The first child of parent at or after from that the compact form keeps, or none.
const GumboNode *keptChild(const GumboNode *parent, std::size_t from)
{
    const GumboVector &children = parent->v.element.children;
    for (std::size_t i = from; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (isKept(child))
            return child;
    }
    return nullptr;
}

void writeNode(Writer &writer, const GumboNode *node)
{
    if (isText(node)) {
        writer.byte(kText);
        writer.text(node->v.text.text, std::strlen(node->v.text.text));
        return;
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
    for (unsigned i = 0; i < children.length; ++i)
        kept += isKept(static_cast<const GumboNode *>(children.data[i]));
    writer.number(kept);
}

// Writes the tree below root in document order. Each node knows its parent and its place among
// its siblings, so the walk needs no stack (which for a flat page would hold every sibling, outside
// the arena's budget). False when a node is not where its parent has it.
bool writeTree(Writer &writer, const GumboNode *root)
{
    const GumboNode *node = root;
    while (node && writer.ok()) {
        writeNode(writer, node);
        if (isElement(node)) {
            if (const GumboNode *first = keptChild(node, 0)) {
                node = first;
                continue;
            }
        }
        while (true) {
            if (node == root) {
                node = nullptr;
                break;
            }
            const GumboNode *parent = node->parent;
            const GumboVector &siblings = parent->v.element.children;
            if (node->index_within_parent >= siblings.length || siblings.data[node->index_within_parent] != node)
                return false;
            if (const GumboNode *next = keptChild(parent, node->index_within_parent + 1)) {
                node = next;
                break;
            }
            node = parent;
        }
    }
    return true;
}

// The parse under way on this thread, which the processor timer's signal ends.
thread_local Arena *t_parsing = nullptr;

void onTimeUp(int)
{
    Arena *arena = t_parsing;
    if (!arena)
        return;
    arena->timeUp = 1;
    if (!arena->inside) {
        t_parsing = nullptr;
        siglongjmp(arena->over, 1);
    }
}

// A one-shot timer on the calling thread's processor clock, whose signal goes to that thread.
class ProcessorTimer {
public:
    explicit ProcessorTimer(std::uint64_t ms)
    {
        static std::once_flag installed;
        std::call_once(installed, [] {
            struct sigaction action {};
            action.sa_handler = &onTimeUp;
            sigemptyset(&action.sa_mask);
            ::sigaction(signalNumber(), &action, nullptr);
        });
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signalNumber();
        event._sigev_un._tid = pid_t(::syscall(SYS_gettid));
        m_created = ::timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_timer) == 0;
        m_ms = ms;
    }
    ~ProcessorTimer()
    {
        if (m_created)
            ::timer_delete(m_timer);
    }
    ProcessorTimer(const ProcessorTimer &) = delete;
    ProcessorTimer &operator=(const ProcessorTimer &) = delete;

    bool created() const { return m_created; }

    // Started only once the parse it ends is the thread's own, so its one signal never comes too early.
    bool arm()
    {
        itimerspec when{};
        when.it_value.tv_sec = time_t(m_ms / 1000);
        when.it_value.tv_nsec = long(m_ms % 1000) * 1'000'000;
        return ::timer_settime(m_timer, 0, &when, nullptr) == 0;
    }

private:
    static int signalNumber() { return SIGRTMIN + 5; }
    timer_t m_timer{};
    std::uint64_t m_ms = 0;
    bool m_created = false;
};

// The parse, or none when it spent the arena's budget or time. No object with a destructor lives in this
// frame or in gumbo's, which the jump back leaves.
GumboOutput *parseWithin(Arena &arena, const GumboOptions &options, const char *html, std::size_t length,
                         ProcessorTimer *timer)
{
    if (sigsetjmp(arena.over, 1) != 0) {
        t_parsing = nullptr;
        return nullptr;
    }
    t_parsing = &arena;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (timer && !timer->arm()) {
        t_parsing = nullptr;
        return nullptr;
    }
    GumboOutput *output = gumbo_parse_with_options(&options, html, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_parsing = nullptr;
    return output;
}

} // namespace

bool write(const char *html, std::size_t length, std::size_t budget, std::uint64_t processorMs,
           const std::function<bool(std::string_view)> &sink, bool freeTree)
{
    // Without a timer the parse would have no bound on its time: it is not made.
    std::optional<ProcessorTimer> timer;
    if (processorMs && !timer.emplace(processorMs).created())
        return false;
    auto *arena = new Arena(budget, length);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocateHook;
    options.deallocator = &Arena::releaseHook;
    options.userdata = arena;
    // Never record parse errors: gumbo copies the whole stack of open elements into each one.
    options.max_errors = 0;
    GumboOutput *output = parseWithin(*arena, options, html, length, timer ? &*timer : nullptr);
    timer.reset();
    bool whole = output != nullptr;
    if (whole) {
        Writer writer(sink);
        writer.bytes(kMagic, sizeof kMagic);
        if (output->root)
            whole = writeTree(writer, output->root);
        writer.byte(kEnd);
        if (whole)
            writer.flush();
    }
    // The tree lives in the arena alone: giving it back frees all of it.
    if (freeTree || !whole)
        delete arena;
    return whole;
}

} // namespace corvane::platform::htmlwire
