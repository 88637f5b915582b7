/*
 * Adds checked access, lookup helpers and pointer ownership to the standard containers. GVector,
 * GMap and GSet derive from their standard counterparts and hold values, while GSmartPtr wraps a
 * std::shared_ptr. The GPtrOwner classes hold raw pointers and consult one owning flag per
 * container whenever an element is removed, replaced or cleared. Their take methods ignore that
 * flag and pass the element to the caller, and their destructors go through clear.
 */
#pragma once
// The container templates of the general library: thin layers over the
// standard containers. Indexed access is checked (std::out_of_range "vector").
// The owning containers delete their elements while their owning flag is set.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

// The checked members hide those of std::vector and are not virtual, so access through a
// std::vector reference or through data() bypasses them.
template <typename T>
class GVector : public std::vector<T> {
public:
    using std::vector<T>::vector;

    T& operator[](std::size_t i) { return this->at(i); }
    const T& operator[](std::size_t i) const { return this->at(i); }
    T& at(std::size_t i)
    {
        // A negative int passed as index converts to a huge size_t, so it is refused here as well.
        if (i >= this->size())
            throw std::out_of_range("vector");
        return this->data()[i];
    }
    const T& at(std::size_t i) const
    {
        if (i >= this->size())
            throw std::out_of_range("vector");
        return this->data()[i];
    }

    int count() const { return static_cast<int>(this->size()); }
    void append(const T& value) { this->push_back(value); }
    void eraseAt(std::size_t i)
    {
        if (i >= this->size())
            throw std::out_of_range("vector");
        this->erase(this->begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Index of the first element equal to value, or -1.
    int indexOf(const T& value) const
    {
        for (std::size_t i = 0; i < this->size(); ++i)
            if (this->data()[i] == value)
                return static_cast<int>(i);
        return -1;
    }
};

// Subscripting is inherited from std::map and inserts a default value for a missing key; contains
// and find look without inserting.
template <typename K, typename V, typename Compare = std::less<K>>
class GMap : public std::map<K, V, Compare> {
public:
    using std::map<K, V, Compare>::map;
    bool contains(const K& key) const { return this->find(key) != this->end(); }
};

template <typename T, typename Compare = std::less<T>>
class GSet : public std::set<T, Compare> {
public:
    using std::set<T, Compare>::set;
    bool contains(const T& value) const { return this->find(value) != this->end(); }
};

// A shared, reference-counted pointer: the object goes with its last holder.
template <typename T>
class GSmartPtr {
public:
    GSmartPtr() = default;
    // Takes ownership of the object. Hand a raw pointer to one GSmartPtr only and copy that one
    // for further holders, because a second one built from the same pointer would keep its own
    // count and delete the object again.
    explicit GSmartPtr(T* object) : m_ptr(object) {}

    T* get() const { return m_ptr.get(); }
    T* operator->() const { return m_ptr.get(); }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return static_cast<bool>(m_ptr); }
    bool isNull() const { return !m_ptr; }
    // Gives up this holder's share only; the old object lives on while other holders remain.
    void reset(T* object = nullptr) { m_ptr.reset(object); }
    long useCount() const { return m_ptr.use_count(); }
    // Compares the addresses held, not the objects.
    bool operator==(const GSmartPtr& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const GSmartPtr& other) const { return m_ptr != other.m_ptr; }

private:
    std::shared_ptr<T> m_ptr;
};

// An owning vector must hold a given pointer only once, since clear deletes entry by entry.
// Elements are deleted as T, so T needs a virtual destructor when objects of derived classes are
// stored. Null entries do no harm, as deleting null does nothing.
template <typename T>
class GPtrOwnerVector {
public:
    using iterator = typename std::vector<T*>::iterator;
    using const_iterator = typename std::vector<T*>::const_iterator;

    explicit GPtrOwnerVector(bool owning = true) : m_owning(owning) {}
    // Copying is ruled out because two owning containers would both delete the same elements.
    GPtrOwnerVector(const GPtrOwnerVector&) = delete;
    GPtrOwnerVector& operator=(const GPtrOwnerVector&) = delete;
    virtual ~GPtrOwnerVector() { clear(); }

    bool owning() const { return m_owning; }
    // Applies to the elements already held as well as to later ones, because the flag is read at
    // the moment of removal.
    void setOwning(bool owning) { m_owning = owning; }

    std::size_t size() const { return m_items.size(); }
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }

    T* operator[](std::size_t i) const { return at(i); }
    T* at(std::size_t i) const
    {
        if (i >= m_items.size())
            throw std::out_of_range("vector");
        return m_items[i];
    }
    T* front() const { return at(0); }
    // On an empty vector at(0) throws the same std::out_of_range as any other bad index.
    T* back() const { return m_items.empty() ? at(0) : m_items.back(); }

    void push_back(T* item) { m_items.push_back(item); }
    void append(T* item) { m_items.push_back(item); }
    void insert(std::size_t i, T* item)
    {
        // An index equal to the size is allowed and appends. When this throws, the item has not
        // been stored and stays with the caller.
        if (i > m_items.size())
            throw std::out_of_range("vector");
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(i), item);
    }
    // Replaces element i; the old one is deleted when owning.
    void set(std::size_t i, T* item)
    {
        if (i >= m_items.size())
            throw std::out_of_range("vector");
        T*& slot = m_items[i];
        // Storing the pointer that is already there must not delete it, or the slot would be left
        // dangling.
        if (slot != item && m_owning)
            delete slot;
        slot = item;
    }
    // Removes element i and deletes it when owning.
    void erase(std::size_t i)
    {
        // The entry leaves the vector before its object is deleted, so the element's destructor no
        // longer finds itself in the list. A bad index throws in take, before anything is deleted.
        T* item = take(i);
        if (m_owning)
            delete item;
    }
    // Removes element i and hands it to the caller, never deleting it.
    T* take(std::size_t i)
    {
        if (i >= m_items.size())
            throw std::out_of_range("vector");
        T* item = m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
    }
    // Removes the first occurrence of item (deleted when owning); false when absent.
    bool remove(T* item)
    {
        int i = indexOf(item);
        if (i < 0)
            return false;
        erase(static_cast<std::size_t>(i));
        return true;
    }
    // Compares addresses, so an equal but distinct object is not found.
    int indexOf(const T* item) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    void clear()
    {
        // The entries stay in the list while their objects are deleted, so an element's destructor
        // must not change this container: that would invalidate the running loop.
        if (m_owning)
            for (T* item : m_items)
                delete item;
        m_items.clear();
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
    bool m_owning;
};

// The set orders its elements by address, so iteration order says nothing about insertion order or
// content. Holding a pointer at most once also means that clear deletes an object only once.
template <typename T>
class GPtrOwnerSet {
public:
    using const_iterator = typename std::set<T*>::const_iterator;

    explicit GPtrOwnerSet(bool owning = true) : m_owning(owning) {}
    GPtrOwnerSet(const GPtrOwnerSet&) = delete;
    GPtrOwnerSet& operator=(const GPtrOwnerSet&) = delete;
    virtual ~GPtrOwnerSet() { clear(); }

    bool owning() const { return m_owning; }
    void setOwning(bool owning) { m_owning = owning; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    // False when the item is already held.
    bool insert(T* item) { return m_items.insert(item).second; }
    // The cast only matches the key type of the set; the item is not modified.
    bool contains(const T* item) const { return m_items.count(const_cast<T*>(item)) != 0; }
    // Removes the item (deleted when owning); false when absent.
    bool erase(T* item)
    {
        // An item that is not in the set is never deleted, even when owning.
        if (m_items.erase(item) == 0)
            return false;
        if (m_owning)
            delete item;
        return true;
    }
    // The item comes back undeleted and belongs to the caller; null means it was not held.
    T* take(T* item) { return m_items.erase(item) ? item : nullptr; }
    void clear()
    {
        if (m_owning)
            for (T* item : m_items)
                delete item;
        m_items.clear();
    }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::set<T*> m_items;
    bool m_owning;
};

// Keys are held by value and only the values are owned. Assigning through the subscript or an
// iterator overwrites a pointer without deleting the old one; set is the way to replace a value
// with its cleanup. One value must not stand under two keys while owning, since it would be
// deleted twice.
template <typename K, typename V, typename Compare = std::less<K>>
class GPtrOwnerMap {
public:
    using map_type = std::map<K, V*, Compare>;
    using iterator = typename map_type::iterator;
    using const_iterator = typename map_type::const_iterator;

    explicit GPtrOwnerMap(bool owning = true) : m_owning(owning) {}
    GPtrOwnerMap(const GPtrOwnerMap&) = delete;
    GPtrOwnerMap& operator=(const GPtrOwnerMap&) = delete;
    virtual ~GPtrOwnerMap() { clear(); }

    bool owning() const { return m_owning; }
    void setOwning(bool owning) { m_owning = owning; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    bool contains(const K& key) const { return m_items.find(key) != m_items.end(); }

    // Subscript inserts a null entry for a missing key.
    V*& operator[](const K& key) { return m_items[key]; }
    // The value for key, or null.
    V* get(const K& key) const
    {
        auto it = m_items.find(key);
        return it == m_items.end() ? nullptr : it->second;
    }
    // Stores value under key; a different old value is deleted when owning.
    void set(const K& key, V* value)
    {
        // A missing key gets a null slot first, so the delete below then has nothing to free.
        V*& slot = m_items[key];
        if (slot != value && m_owning)
            delete slot;
        slot = value;
    }
    bool erase(const K& key)
    {
        auto it = m_items.find(key);
        if (it == m_items.end())
            return false;
        // Here the value is deleted while its entry is still in the map, so its destructor must
        // not erase the same key.
        if (m_owning)
            delete it->second;
        m_items.erase(it);
        return true;
    }
    // Null can mean a missing key or a stored null; use contains beforehand to tell them apart.
    V* take(const K& key)
    {
        auto it = m_items.find(key);
        if (it == m_items.end())
            return nullptr;
        V* value = it->second;
        m_items.erase(it);
        return value;
    }
    void clear()
    {
        if (m_owning)
            for (auto& entry : m_items)
                delete entry.second;
        m_items.clear();
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    iterator find(const K& key) { return m_items.find(key); }
    const_iterator find(const K& key) const { return m_items.find(key); }

private:
    map_type m_items;
    bool m_owning;
};
