#pragma once
// The archive's tree control: a QTreeWidget whose nodes carry a key (unique in the
// tree), a Tag text and a picture key from the control's image list. The window
// drives it through the operations below and answers its events; the control never
// handles drops or label edits itself, it reports them.
//
// Label edits: the end of an edit is reported through AfterLabelEdit once the editor
// has closed. The handler may set `cancel` (the old text stays), may change `newText`
// (what the node then shows) and may start a new edit at once. An edit left with Esc
// is not reported: the node keeps its text.

#include <QBitArray>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QMimeData;

struct LabelEditEnd
{
    QTreeWidgetItem* node = nullptr;
    QString newText;
    bool cancel = false;
};

class ArchiveTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ArchiveTree(QWidget* parent = nullptr);

    // The pictures by key ("Dir", "OpenDir", "Url", "Archiv"); set before adding nodes.
    void setImageList(const QHash<QString, QIcon>& images)
    {
        m_images = images;
        m_lastImage.clear();
        m_lastIcon = m_images.value(QString());
    }
    const QHash<QString, QIcon>& imageList() const { return m_images; }

    // Removes every node.
    void Clear();

    // Adds a node; null (nothing added) when the key is empty or already in the tree,
    // or when the anchor is not a node of this tree. A null parent makes a top node.
    QTreeWidgetItem* addChild(QTreeWidgetItem* parent, const QString& key, const QString& text,
                              const QString& image);
    QTreeWidgetItem* addPrevious(QTreeWidgetItem* sibling, const QString& key, const QString& text,
                                 const QString& image);
    QTreeWidgetItem* addNext(QTreeWidgetItem* sibling, const QString& key, const QString& text,
                             const QString& image);

    // Bulk building: a node that belongs to no tree yet. Its key counts as taken only
    // once it is attached with appendChildren(). Null when the key is empty or taken.
    QTreeWidgetItem* makeNode(const QString& key, const QString& text, const QString& image) const;
    // Attaches detached nodes (with whatever hangs below them) as the last children of
    // `parent` in one step. False, and nothing attached, when a key is taken or repeats.
    bool appendChildren(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes);

    // Removes a node with everything below it. False when there is no such node.
    bool removeByKey(const QString& key);
    bool removeByIndex(int index);

    QTreeWidgetItem* nodeByKey(const QString& key) const;
    // Every node in the control's order, the root first (each parent before its children).
    QList<QTreeWidgetItem*> nodes() const;
    int nodeCount() const { return int(m_byKey.size()); }
    // A node's 1-based place in nodes(); 0 for a node of no tree.
    int index(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* nodeAt(int index) const;

    static QString key(const QTreeWidgetItem* node);
    static QString tag(const QTreeWidgetItem* node);
    static void setTag(QTreeWidgetItem* node, const QString& tag);
    static QString image(const QTreeWidgetItem* node);
    void setImage(QTreeWidgetItem* node, const QString& image) const;

    QTreeWidgetItem* selectedNode() const;
    // Null clears the selection.
    void setSelectedNode(QTreeWidgetItem* node);

    QTreeWidgetItem* dropHighlight() const { return m_dropHighlight; }
    void setDropHighlight(QTreeWidgetItem* node);

    // The node at a point of the viewport, or null.
    QTreeWidgetItem* hitTest(const QPoint& pos) const { return itemAt(pos); }

    // Starts editing the selected node's text. Called while AfterLabelEdit is being
    // reported, the new edit starts as soon as the handler returns.
    void StartLabelEdit();
    bool isEditingLabel() const { return state() == QAbstractItemView::EditingState; }

    // Hides or shows the children of `parent` at the rows whose bits `change` sets,
    // each as its bit in `hidden` says; rows past either array are left alone.
    void setChildrenHidden(QTreeWidgetItem* parent, const QBitArray& change, const QBitArray& hidden);

    // The rows are laid out once, after the current event, instead of at each change
    // to come: opening a hundred folders then costs one layout, not a hundred.
    void deferLayout() { scheduleDelayedItemsLayout(); }

    // Only these nodes may have their text edited by the user.
    void setLabelEditable(QTreeWidgetItem* node, bool editable);

Q_SIGNALS:
    void NodeClick(QTreeWidgetItem* node);
    void Expand(QTreeWidgetItem* node);
    void Collapse(QTreeWidgetItem* node);
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in the viewport.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void KeyPress(int keyAscii);
    // Keys that type no character (Del, Shift+F10, the menu key), before the control's
    // own handling. The menu keys are the control's only answer: it does nothing else.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void DblClick();
    void AfterLabelEdit(LabelEditEnd* edit);
    void OLEDragOver(const QMimeData* data, const QPoint& pos);
    void OLEDragDrop(const QMimeData* data, const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class ArchiveTreeDelegate;
    void labelCommitted(QTreeWidgetItem* node, const QString& text);
    bool owns(const QTreeWidgetItem* node) const;
    void forget(QTreeWidgetItem* node);
    QTreeWidgetItem* insertAt(QTreeWidgetItem* parent, int row, const QString& key, const QString& text,
                              const QString& image);

public:
    // The nodes by key: a table of (hash, node) pairs, open addressing. A key's text is
    // compared only where the hashes agree, and read from the node itself, so that
    // indexing the archive's hundred thousand nodes copies no key and touches none.
    class NodeIndex
    {
    public:
        static size_t hashOf(QStringView key);

        QTreeWidgetItem* find(QStringView key, size_t hash) const;
        QTreeWidgetItem* find(QStringView key) const { return find(key, hashOf(key)); }
        // False, nothing entered, when the node's key is empty or already indexed.
        bool insert(QTreeWidgetItem* node);
        // The node that was indexed under the key, or null.
        QTreeWidgetItem* remove(QStringView key, size_t hash);
        QTreeWidgetItem* remove(const QTreeWidgetItem* node);
        void clear();
        void reserve(qsizetype count);
        qsizetype size() const { return m_size; }
        qsizetype capacity() const { return qsizetype(m_slots.size() / 2); }

    private:
        struct Slot
        {
            size_t hash = 0;
            QTreeWidgetItem* node = nullptr; // null: free
        };
        qsizetype slotOf(QStringView key, size_t hash) const;

        std::vector<Slot> m_slots; // a power of two of them, at most half in use
        qsizetype m_size = 0;
    };

private:
    QHash<QString, QIcon> m_images;
    mutable QString m_lastImage; // makeNode's last picture key and its icon
    mutable QIcon m_lastIcon;
    NodeIndex m_byKey;
    QTreeWidgetItem* m_dropHighlight = nullptr;
    // The label edit that has been committed and awaits its report.
    QTreeWidgetItem* m_committedNode = nullptr;
    QString m_committedText;
    bool m_hasCommit = false;
    bool m_reporting = false;
    bool m_restartEdit = false;
};
