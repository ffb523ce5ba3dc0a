/*
 * Resolves a node's address on a miss, keeps the pair, and drops both when the tree or the Book
 * reports a change.
 */
#include "archive/hovermemo.h"

#include "archive/archivetree.h"

HoverMemo::~HoverMemo()
{
    // The listener captures this, so it must not outlive the memo.
    if (m_book)
        m_book->setChangeListener({});
}

void HoverMemo::watch(const ArchiveTree& tree, Book& book, Resolve resolve)
{
    m_resolve = std::move(resolve);
    m_book = &book;
    forget();
    book.setChangeListener([this] { forget(); });
    const QAbstractItemModel* model = tree.model();
    const auto drop = [this] { forget(); };
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_connections, drop);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &m_connections, drop);
}

const QString& HoverMemo::resolve(const QTreeWidgetItem* node)
{
    // A node without a bookmark is remembered too, with an empty address.
    m_node = node;
    const auto bookmark = node ? m_resolve(node) : nullptr;
    m_address = bookmark ? bookmark->Url() : QString();
    return m_address;
}

void HoverMemo::forget()
{
    m_node = nullptr;
    m_address.clear();
}
