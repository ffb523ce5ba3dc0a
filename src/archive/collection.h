#pragma once
// An ordered collection of shared items with 1-based positions, as the archive model
// exposes its folders and bookmarks. An item may carry a string key; keys record how
// a loaded collection was built, but nothing looks items up by them: callers search
// for an item's number and then take it by position.
//
// Items are held by shared pointer, so a pointer taken from the collection stays valid
// while other items are inserted or removed.

#include <QList>
#include <QString>

#include <memory>

template <typename T> class Collection
{
    struct Entry
    {
        QString key;
        std::shared_ptr<T> item;
        qint32 keyNumber = -1; // >= 0: the key is the collection's prefix and this number
    };

public:
    using Ptr = std::shared_ptr<T>;

    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // The item at a 1-based position; null when there is none.
    Ptr Item(int pos) const { return valid(pos) ? m_items[pos - 1].item : Ptr(); }
    // The same, without taking a share of it.
    const T* at(int pos) const { return valid(pos) ? m_items[pos - 1].item.get() : nullptr; }
    // The key the item at that position was added under; empty when it has none.
    QString Key(int pos) const
    {
        if (!valid(pos))
            return {};
        const Entry& e = m_items[pos - 1];
        return e.keyNumber >= 0 ? m_keyPrefix + QString::number(e.keyNumber) : e.key;
    }

    void Add(Ptr item, const QString& key = {}) { m_items.append(Entry{key, std::move(item)}); }

    // Adds under the key keyPrefix() + number: how a loaded collection keys every item,
    // without a string of its own for each of thousands of them.
    void AddNumbered(Ptr item, qint32 number) { m_items.append(Entry{{}, std::move(item), qMax(0, number)}); }
    QString keyPrefix() const { return m_keyPrefix; }
    void setKeyPrefix(const QString& prefix) { m_keyPrefix = prefix; }
    void reserve(int n) { m_items.reserve(n); }

    // Places the item so that it stands at `pos` (1 … Count()+1) afterwards; false and
    // nothing changed when `pos` is outside that range.
    bool Insert(int pos, Ptr item, const QString& key = {})
    {
        if (pos < 1 || pos > Count() + 1)
            return false;
        m_items.insert(pos - 1, Entry{key, std::move(item)});
        return true;
    }

    // False and nothing changed when there is no item at `pos`.
    bool Remove(int pos)
    {
        if (!valid(pos))
            return false;
        m_items.removeAt(pos - 1);
        return true;
    }

    // Range-for over the items, in order.
    class const_iterator
    {
    public:
        explicit const_iterator(typename QList<Entry>::const_iterator it) : m_it(it) {}
        const Ptr& operator*() const { return m_it->item; }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }

    private:
        typename QList<Entry>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    bool valid(int pos) const { return pos >= 1 && pos <= Count(); }

    QList<Entry> m_items;
    QString m_keyPrefix;
};
