#pragma once
// The address of the bookmark under the pointer, remembered with its node: the archive
// window shows it on every mouse movement, and finding the bookmark walks the folders
// and the folder's bookmarks. The memo forgets by itself, so no command has to: before
// the tree removes any node or is cleared (it never holds a node that is gone), and
// whenever the Book changes its folders or bookmarks (as its change listener).

#include "archive/book.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ArchiveTree;
class QTreeWidgetItem;

class HoverMemo
{
public:
    HoverMemo() = default;
    ~HoverMemo();
    HoverMemo(const HoverMemo&) = delete;
    HoverMemo& operator=(const HoverMemo&) = delete;

    // `resolve` gives the bookmark a node stands for, null for any other node.
    using Resolve = std::function<std::shared_ptr<Bookmark>(const QTreeWidgetItem*)>;
    // Before the first addressOf: the tree and the Book to follow (the memo is the Book's
    // change listener until it goes), and how to resolve a node. Both outlive the memo.
    void watch(const ArchiveTree& tree, Book& book, Resolve resolve);

    // The address to show for the node under the pointer: its bookmark's, else empty.
    // Inline, as it runs on every mouse movement; the shape of the test is the one
    // bench_archivewindow measures fastest.
    const QString& addressOf(const QTreeWidgetItem* node)
    {
        if (node && node == m_node)
            return m_address;
        return resolve(node);
    }

private:
    const QString& resolve(const QTreeWidgetItem* node);
    void forget();

    const QTreeWidgetItem* m_node = nullptr;
    QString m_address;
    Resolve m_resolve;
    Book* m_book = nullptr;
    QObject m_connections; // ends them when the memo goes
};
