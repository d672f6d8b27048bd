#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

namespace corvane::platform {

// Hashes keys with Qt's per-process random seed (SipHash or the AES hash), so that keys an outside
// text picks cannot be made to collide and turn the index back into a scan.
struct SeededKeyHash {
    std::size_t operator()(const std::string &key) const noexcept
    {
        return qHash(QByteArrayView(key.data(), qsizetype(key.size())), QHashSeed::globalSeed());
    }
};

// The object type of OrderedJson: keys in document order, as nlohmann's ordered_map keeps them, and
// found through a hash index once an object has more than a few, so that reading or looking up a
// key is not a scan of the object (an answer of 80,000 keys took seconds to parse that way). The
// index is one table of slots, each a key's hash and its position, looked through from the hash's
// own slot on and kept at most half full: a look-up reads a slot or two and then the one key whose
// hash matches, and growing reads no key at all (a table of nodes, one a key each with a copy of
// it, was read node by node, and an object of 300,000 keys took twice as long a key as one of
// 20,000). The index is rebuilt on an erase, which moves the keys after the erased one.
template <class Key, class T, class IgnoredLess = std::less<Key>, class Allocator = std::allocator<std::pair<const Key, T>>>
struct HashedOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using key_type = Key;
    using mapped_type = T;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using size_type = typename Base::size_type;
    using value_type = typename Base::value_type;
    using key_compare = typename Base::key_compare;
    // What look-ups take: the key type or what makes one (a text, a view of one), never an
    // iterator or a position.
    template <class K>
    static constexpr bool IsKey = std::is_constructible_v<Key, const std::remove_cvref_t<K> &> && !std::is_convertible_v<std::remove_cvref_t<K>, const_iterator> && !std::is_arithmetic_v<std::remove_cvref_t<K>>;

    HashedOrderedMap() = default;
    explicit HashedOrderedMap(const Allocator &alloc)
        : Base(alloc)
    {
    }
    template <class It>
    HashedOrderedMap(It first, It last, const Allocator &alloc = Allocator())
        : Base(alloc)
    {
        insert(first, last);
    }
    HashedOrderedMap(std::initializer_list<value_type> init, const Allocator &alloc = Allocator())
        : Base(alloc)
    {
        insert(init.begin(), init.end());
    }
    HashedOrderedMap(const HashedOrderedMap &) = default;
    HashedOrderedMap(HashedOrderedMap &&other) noexcept
        : Base(std::move(other))
        , m_slots(std::move(other.m_slots))
    {
        other.m_slots.clear();
    }
    HashedOrderedMap &operator=(const HashedOrderedMap &) = default;
    HashedOrderedMap &operator=(HashedOrderedMap &&other) noexcept
    {
        Base::operator=(std::move(other));
        m_slots = std::move(other.m_slots);
        other.m_slots.clear();
        return *this;
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    std::pair<iterator, bool> emplace(KeyType &&key, T &&t)
    {
        if (m_slots.empty()) {
            if (const iterator found = find(key); found != this->end())
                return {found, false};
            Container::emplace_back(std::forward<KeyType>(key), std::move(t));
            if (this->size() == kIndexFrom)
                reindex();
            return {std::prev(this->end()), true};
        }
        const auto &asKey = keyOf(key);
        const std::size_t hash = SeededKeyHash()(asKey);
        std::size_t slot = slotOf(asKey, hash);
        if (m_slots[slot].position != 0)
            return {this->begin() + std::ptrdiff_t(m_slots[slot].position - 1), false};
        Container::emplace_back(std::forward<KeyType>(key), std::move(t));
        if (2 * this->size() > m_slots.size()) {
            grow(2 * m_slots.size());
            slot = freeSlotOf(hash);
        }
        m_slots[slot] = {hash, this->size()};
        return {std::prev(this->end()), true};
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    T &operator[](KeyType &&key)
    {
        return emplace(std::forward<KeyType>(key), T{}).first->second;
    }
    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    const T &operator[](KeyType &&key) const
    {
        return at(std::forward<KeyType>(key));
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    T &at(KeyType &&key)
    {
        const iterator found = find(key);
        if (found == this->end())
            throw std::out_of_range("key not found");
        return found->second;
    }
    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    const T &at(KeyType &&key) const
    {
        const const_iterator found = find(key);
        if (found == this->end())
            throw std::out_of_range("key not found");
        return found->second;
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    size_type erase(KeyType &&key)
    {
        const iterator found = find(key);
        if (found == this->end())
            return 0;
        erase(found);
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last)
    {
        const iterator next = Base::erase(first, last);
        const auto offset = std::distance(this->begin(), next);
        reindex();
        return this->begin() + offset;
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    size_type count(KeyType &&key) const
    {
        return find(key) == this->end() ? 0 : 1;
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    iterator find(const KeyType &key)
    {
        return this->begin() + std::distance(std::as_const(*this).begin(), std::as_const(*this).find(key));
    }
    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    const_iterator find(const KeyType &key) const
    {
        if (!m_slots.empty()) {
            const auto &asKey = keyOf(key);
            const size_type position = m_slots[slotOf(asKey, SeededKeyHash()(asKey))].position;
            return position == 0 ? this->end() : this->begin() + std::ptrdiff_t(position - 1);
        }
        for (auto it = this->begin(); it != this->end(); ++it) {
            if (key_compare()(it->first, key))
                return it;
        }
        return this->end();
    }

    std::pair<iterator, bool> insert(value_type &&value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type &value)
    {
        T copy = value.second;
        return emplace(value.first, std::move(copy));
    }
    template <typename InputIt>
    void insert(InputIt first, InputIt last)
    {
        for (auto it = first; it != last; ++it)
            insert(*it);
    }

    void clear() noexcept
    {
        Base::clear();
        m_slots.clear();
    }

private:
    // A slot of the index: a key's hash and its position plus one (none: a free slot).
    struct Slot {
        std::size_t hash = 0;
        size_type position = 0;
    };

    // The key as the index hashes it: the key itself, or one made of what was given.
    template <class KeyType>
    static decltype(auto) keyOf(const KeyType &key)
    {
        if constexpr (std::is_same_v<KeyType, Key>)
            return (key);
        else
            return Key(key);
    }

    // The slot that holds the key, or the free one where it would go.
    std::size_t slotOf(const Key &key, std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.position == 0 || (slot.hash == hash && (this->begin() + std::ptrdiff_t(slot.position - 1))->first == key))
                return at;
        }
    }
    std::size_t freeSlotOf(std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hash & mask;
        while (m_slots[at].position != 0)
            at = (at + 1) & mask;
        return at;
    }
    // A table of `size` slots (a power of two) with the keys' slots moved over, by their hashes.
    void grow(std::size_t size)
    {
        const std::vector<Slot> held = std::exchange(m_slots, std::vector<Slot>(size));
        for (const Slot &slot : held) {
            if (slot.position != 0)
                m_slots[freeSlotOf(slot.hash)] = slot;
        }
    }

    // Below this many keys a scan is as quick as a hash and holds no index.
    static constexpr size_type kIndexFrom = 16;

    void reindex()
    {
        m_slots.clear();
        if (this->size() < kIndexFrom)
            return;
        std::size_t size = 2 * kIndexFrom;
        while (size < 2 * this->size())
            size *= 2;
        m_slots.assign(size, Slot{});
        size_type position = 0;
        for (auto it = this->begin(); it != this->end(); ++it) {
            const std::size_t hash = SeededKeyHash()(it->first);
            m_slots[freeSlotOf(hash)] = {hash, ++position};
        }
    }

    std::vector<Slot> m_slots;
};

// The JSON value of the readers of outside JSON that keep keys in document order.
using OrderedJson = nlohmann::basic_json<HashedOrderedMap>;

// Deepest nesting of arrays and objects the readers take: JSON from outside needs tens of levels,
// and each level costs memory whatever its size ("[[[...]]]" of 32 MB took 1.26 GB).
inline constexpr int kMaxJsonDepth = 512;
// Most memory the tree of one text may take, as counted before it is built (below). A text's tree
// can take forty times the text (16 MiB of "[{},{},...]" built 600 MiB): an ordinary answer takes
// about ten, so this lets an ordinary answer as large as the readers fetch be built whole.
inline constexpr qint64 kMaxJsonTreeBytes = 192LL * 1024 * 1024;

// Why a JSON text is not built.
enum class JsonLimit {
    Within,   // within both limits (a syntax error counts as within: the parse that follows reports it)
    TooDeep,  // nests deeper than kMaxJsonDepth
    TooLarge, // its tree would take more than kMaxJsonTreeBytes
};

// What an OrderedJson tree takes, by the values' own types, each with the allocator's overhead and
// room for a container grown to twice what it holds: a slot of the parent's list per value, a heap
// block per object and array, per key its member pair (and its share of the hash index in an object
// of 16 keys or more), and the text of a key or string too long to be held in place.
struct OrderedJsonCosts {
    static constexpr int kDepth = kMaxJsonDepth;
    static constexpr qint64 kBlock = 16; // allocator overhead
    // Up to four slots a key in a table grown at half full to twice its size, and two more in the
    // table it grows from while the keys move over.
    static constexpr qint64 kIndexEntry = 6 * 2 * qint64(sizeof(std::size_t));
    static qint64 heldText(const std::string &text) { return text.size() < 16 ? 0 : qint64(text.size()) + 1 + kBlock; }
    static qint64 opened(bool object)
    {
        return object ? qint64(sizeof(HashedOrderedMap<std::string, OrderedJson>)) + kBlock : qint64(sizeof(std::vector<OrderedJson>)) + kBlock;
    }
    static qint64 element() { return 2 * qint64(sizeof(OrderedJson)); }
    // The index is made at the object's 16th key, of every key it has then.
    static qint64 member(int count, const std::string &key)
    {
        const qint64 index = count < 16 ? 0 : (count == 16 ? 16 : 1) * kIndexEntry;
        return 2 * qint64(sizeof(std::pair<const std::string, OrderedJson>)) + index + 2 * heldText(key);
    }
    static qint64 string(const std::string &text) { return qint64(sizeof(std::string)) + kBlock + heldText(text); }
};

namespace detail {
// Counts the nesting of a JSON text and what its tree will take as nlohmann's reader goes through
// it, and stops it past a cap.
template <class Costs>
struct JsonLimitCheck : nlohmann::json_sax<OrderedJson> {
    int depth = 0;
    qint64 bytes = 0;
    JsonLimit limit = JsonLimit::Within;
    std::vector<int> open; // per open container: its keys so far, or -1 for an array
    bool afterKey = false; // the next value is a member, its slot counted with its key

    bool take(qint64 own)
    {
        bytes += own;
        if (bytes > kMaxJsonTreeBytes)
            limit = JsonLimit::TooLarge;
        return limit == JsonLimit::Within;
    }
    bool value(qint64 own)
    {
        if (!afterKey && !open.empty())
            own += Costs::element();
        afterKey = false;
        return take(own);
    }
    bool null() override { return value(0); }
    bool boolean(bool) override { return value(0); }
    bool number_integer(number_integer_t) override { return value(0); }
    bool number_unsigned(number_unsigned_t) override { return value(0); }
    bool number_float(number_float_t, const string_t &) override { return value(0); }
    bool string(string_t &text) override { return value(Costs::string(text)); }
    bool binary(binary_t &) override { return value(0); }
    bool start_object(std::size_t) override { return start(true); }
    bool key(string_t &name) override
    {
        afterKey = true;
        const int count = open.empty() ? 0 : ++open.back();
        return take(Costs::member(count, name));
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override { return start(false); }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }
    bool start(bool object)
    {
        if (++depth > Costs::kDepth) {
            limit = JsonLimit::TooDeep;
            return false;
        }
        if (!value(Costs::opened(object)))
            return false;
        open.push_back(object ? 0 : -1);
        return true;
    }
    bool end()
    {
        --depth;
        if (!open.empty())
            open.pop_back();
        return true;
    }
};
} // namespace detail

// Whether a JSON text nests at most kMaxJsonDepth deep and its tree takes at most
// kMaxJsonTreeBytes. One pass that builds nothing; every reader of outside JSON asks it before it
// parses (Costs: the tree it builds).
template <class Costs = OrderedJsonCosts, typename Input>
JsonLimit jsonLimit(Input &&text)
{
    detail::JsonLimitCheck<Costs> check;
    OrderedJson::sax_parse(std::forward<Input>(text), &check);
    return check.limit;
}
template <class Costs = OrderedJsonCosts, typename Iterator>
JsonLimit jsonLimit(Iterator first, Iterator last)
{
    detail::JsonLimitCheck<Costs> check;
    OrderedJson::sax_parse(first, last, &check);
    return check.limit;
}
template <typename... Input>
bool jsonWithinLimits(Input &&...text)
{
    return jsonLimit(std::forward<Input>(text)...) == JsonLimit::Within;
}

// What the tree Qt's QJsonDocument would build of a text takes (Qt keeps its own nesting limit),
// counted until it passes stopAbove (then a figure past it). Its costs in Qt 6.4, as measured: a
// container's values are one list of 16-byte elements and their texts one byte array beside it,
// either grown to twice what it holds; an empty container is held in place, one with values takes
// its own block; a key and a value are an element each. A text without escapes is held as its
// UTF-8 stands; one with an escape (even an ASCII "\n") is decoded and held in UTF-16, two bytes a
// unit, so that a long text with one escape takes twice its bytes here. The scan is as lenient as
// Qt's reader (which takes lone surrogate escapes, control letters in texts and "1."), so no text
// it reads stops the count early: any text is counted to its end in one pass that builds nothing.
inline qint64 qtJsonTreeBytes(QByteArrayView text, qint64 stopAbove = kMaxJsonTreeBytes)
{
    constexpr qint64 kElement = 32;
    constexpr qint64 kBlock = 112;
    const auto textCost = [](qint64 bytes) { return 2 * (bytes + 8); };
    std::vector<bool> filled; // per open container: whether it holds a value yet
    qint64 bytes = 0;
    bool inString = false;
    bool inScalar = false;
    // The current text: its bytes here, its UTF-16 units and whether it has an escape.
    qint64 raw = 0;
    qint64 units = 0;
    bool escaped = false;
    const auto token = [&] {
        if (filled.empty())
            return;
        bytes += kElement;
        if (!filled.back()) {
            filled.back() = true;
            bytes += kBlock;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // One unit, whatever it names: a "\u" escape's four digits are no letters of
                // their own (a surrogate pair is two escapes, two units).
                escaped = true;
                ++units;
                ++i;
                if (i < text.size() && text[i] == 'u')
                    for (int digit = 0; digit < 4 && i + 1 < text.size() && std::isxdigit(uchar(text[i + 1])); ++digit)
                        ++i;
            } else if (c == '"') {
                inString = false;
                bytes += textCost(escaped ? 2 * units : raw);
            } else {
                const auto byte = uchar(c);
                ++raw;
                // A lead byte starts a letter; one of four bytes is two units.
                if ((byte & 0xC0) != 0x80)
                    units += byte >= 0xF0 ? 2 : 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            token();
            inString = true;
            inScalar = false;
            raw = 0;
            units = 0;
            escaped = false;
            break;
        case '{':
        case '[':
            token();
            filled.push_back(false);
            inScalar = false;
            break;
        case '}':
        case ']':
            if (!filled.empty())
                filled.pop_back();
            inScalar = false;
            break;
        case ',':
        case ':':
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            inScalar = false;
            break;
        default:
            if (!inScalar)
                token();
            inScalar = true;
        }
        if (bytes > stopAbove)
            return bytes;
    }
    return bytes;
}

// Whether that tree takes at most kMaxJsonTreeBytes.
inline JsonLimit qtJsonLimit(QByteArrayView text)
{
    return qtJsonTreeBytes(text) > kMaxJsonTreeBytes ? JsonLimit::TooLarge : JsonLimit::Within;
}

} // namespace corvane::platform
