#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <utility>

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
// index holds positions; it is rebuilt on an erase, which moves the keys after the erased one.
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
        , m_index(std::move(other.m_index))
    {
        other.m_index.clear();
    }
    HashedOrderedMap &operator=(const HashedOrderedMap &) = default;
    HashedOrderedMap &operator=(HashedOrderedMap &&other) noexcept
    {
        Base::operator=(std::move(other));
        m_index = std::move(other.m_index);
        other.m_index.clear();
        return *this;
    }

    template <class KeyType, std::enable_if_t<IsKey<KeyType>, int> = 0>
    std::pair<iterator, bool> emplace(KeyType &&key, T &&t)
    {
        if (const iterator found = find(key); found != this->end())
            return {found, false};
        Container::emplace_back(std::forward<KeyType>(key), std::move(t));
        appended();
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
        if (!m_index.empty()) {
            const auto found = lookUp(key);
            return found == m_index.end() ? this->end() : this->begin() + std::ptrdiff_t(found->second);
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
        m_index.clear();
    }

private:
    template <class KeyType>
    auto lookUp(const KeyType &key) const
    {
        if constexpr (std::is_same_v<KeyType, Key>)
            return m_index.find(key);
        else
            return m_index.find(Key(key));
    }

    // Below this many keys a scan is as quick as a hash and holds no index.
    static constexpr size_type kIndexFrom = 16;

    void appended()
    {
        if (this->size() == kIndexFrom)
            reindex();
        else if (this->size() > kIndexFrom)
            m_index.emplace(this->back().first, this->size() - 1);
    }
    void reindex()
    {
        m_index.clear();
        if (this->size() < kIndexFrom)
            return;
        m_index.reserve(this->size());
        size_type position = 0;
        for (auto it = this->begin(); it != this->end(); ++it)
            m_index.emplace(it->first, position++);
    }

    std::unordered_map<Key, size_type, SeededKeyHash> m_index;
};

// The JSON value of the readers of outside JSON that keep keys in document order.
using OrderedJson = nlohmann::basic_json<HashedOrderedMap>;

// Deepest nesting of arrays and objects the readers take: JSON from outside needs tens of levels,
// and each level costs memory whatever its size ("[[[...]]]" of 32 MB took 1.26 GB).
inline constexpr int kMaxJsonDepth = 512;

namespace detail {
// Counts the nesting of a JSON text as nlohmann's reader goes through it, and stops it past the cap.
struct JsonDepthCheck : nlohmann::json_sax<OrderedJson> {
    int depth = 0;
    bool tooDeep = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }
    bool open()
    {
        tooDeep = ++depth > kMaxJsonDepth;
        return !tooDeep;
    }
};
} // namespace detail

// Whether a JSON text nests arrays and objects at most kMaxJsonDepth deep (a syntax error counts as
// within: the parse that follows reports it). One pass that builds nothing.
template <typename Input>
bool jsonDepthWithin(Input &&text)
{
    detail::JsonDepthCheck check;
    OrderedJson::sax_parse(std::forward<Input>(text), &check);
    return !check.tooDeep;
}
template <typename Iterator>
bool jsonDepthWithin(Iterator first, Iterator last)
{
    detail::JsonDepthCheck check;
    OrderedJson::sax_parse(first, last, &check);
    return !check.tooDeep;
}

} // namespace corvane::platform
