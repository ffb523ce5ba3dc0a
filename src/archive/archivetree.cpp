#include "archive/archivetree.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

int buttonCode(Qt::MouseButtons b)
{
    int code = 0;
    if (b & Qt::LeftButton)
        code |= 1;
    if (b & Qt::RightButton)
        code |= 2;
    if (b & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers m)
{
    int code = 0;
    if (m & Qt::ShiftModifier)
        code |= 1;
    if (m & Qt::ControlModifier)
        code |= 2;
    if (m & Qt::AltModifier)
        code |= 4;
    return code;
}

// A node of the archive tree. Key, Tag, picture key, icon and text are what every
// node carries, and a plain item keeps each such value in a list of its own that grows
// and is copied on every assignment; this node keeps them in place, with the key's
// hash, which makes building a tree of a hundred thousand nodes several times cheaper.
// To callers it answers data() and setData() exactly like a plain item.
class ArchiveNode : public QTreeWidgetItem
{
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 0x41;

    // A new node's key, text, picture key and icon, set in place: it belongs to no tree
    // yet, so there is no one to tell.
    ArchiveNode(const QString& key, size_t hash, const QString& text, const QString& image, const QIcon& icon)
        : QTreeWidgetItem(NodeType), m_values{QVariant(key), QVariant(), QVariant(image), QVariant(icon),
                                              QVariant(text)},
          m_present(0b11101), m_hash(hash)
    {
    }

    static const ArchiveNode* of(const QTreeWidgetItem* item)
    {
        return item && item->type() == NodeType ? static_cast<const ArchiveNode*>(item) : nullptr;
    }

    // The node's key without a copy, when it holds a text key.
    const QString* keyText() const
    {
        if (!(m_present & 1) || m_values[0].metaType() != QMetaType::fromType<QString>())
            return nullptr;
        return static_cast<const QString*>(m_values[0].constData());
    }
    size_t keyHash() const { return m_hash; }

    QVariant data(int column, int role) const override
    {
        const int i = column == 0 ? slot(role) : -1;
        if (i < 0)
            return QTreeWidgetItem::data(column, role);
        return (m_present & (1u << i)) ? m_values[i] : QVariant();
    }

    void setData(int column, int role, const QVariant& value) override
    {
        const int i = column == 0 ? slot(role) : -1;
        if (i < 0) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        const quint8 bit = quint8(1u << i);
        if ((m_present & bit) && m_values[i] == value)
            return; // unchanged, as a plain item does it
        m_values[i] = value;
        m_present |= bit;
        if (i == 0)
            m_hash = ArchiveTree::NodeIndex::hashOf(value.toString());
        emitDataChanged();
    }

    QTreeWidgetItem* clone() const override
    {
        auto* copy = new ArchiveNode(*this);
        for (int i = 0; i < childCount(); ++i)
            copy->addChild(child(i)->clone());
        return copy;
    }

private:
    // The copy constructor of a plain item copies the values and flags, not the
    // children or the place in a tree; clone() adds the children.
    ArchiveNode(const ArchiveNode& other) = default;

    static int slot(int role)
    {
        switch (role) {
        case KeyRole:
            return 0;
        case TagRole:
            return 1;
        case ImageRole:
            return 2;
        case Qt::DecorationRole:
            return 3;
        case Qt::DisplayRole:
        case Qt::EditRole: // one text, as a plain item has it
            return 4;
        default:
            return -1;
        }
    }

    QVariant m_values[5];
    quint8 m_present = 0;
    size_t m_hash = 0;
};

// A node's key and its hash; `scratch` holds the key of a node that keeps it elsewhere.
std::pair<QStringView, size_t> keyOf(const QTreeWidgetItem* node, QString& scratch)
{
    if (const ArchiveNode* a = ArchiveNode::of(node)) {
        if (const QString* k = a->keyText())
            return {*k, a->keyHash()};
    }
    scratch = ArchiveTree::key(node);
    return {scratch, ArchiveTree::NodeIndex::hashOf(scratch)};
}

} // namespace

// Hands a finished edit to the tree instead of writing it into the node, and paints
// the drop highlight as a selection.
class ArchiveTreeDelegate : public QStyledItemDelegate
{
public:
    explicit ArchiveTreeDelegate(ArchiveTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return;
        m_tree->labelCommitted(m_tree->itemFromIndex(index), edit->text());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        if (m_tree->dropHighlight() && m_tree->itemFromIndex(index) == m_tree->dropHighlight())
            opt.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ArchiveTree* m_tree;
};

ArchiveTree::ArchiveTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setItemDelegate(new ArchiveTreeDelegate(this));
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { Q_EMIT Expand(n); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { Q_EMIT Collapse(n); });
}

size_t ArchiveTree::NodeIndex::hashOf(QStringView k)
{
    // FNV-1a over the UTF-16 units, then a final mix so that the low bits, which pick
    // the slot, depend on every unit.
    quint64 h = 0xcbf29ce484222325ULL;
    for (QChar c : k)
        h = (h ^ c.unicode()) * 0x100000001b3ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return size_t(h);
}

qsizetype ArchiveTree::NodeIndex::slotOf(QStringView key, size_t hash) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    QString scratch;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.node)
            return -1;
        if (s.hash == hash && keyOf(s.node, scratch).first == key)
            return qsizetype(i);
    }
}

QTreeWidgetItem* ArchiveTree::NodeIndex::find(QStringView key, size_t hash) const
{
    const qsizetype i = slotOf(key, hash);
    return i < 0 ? nullptr : m_slots[size_t(i)].node;
}

void ArchiveTree::NodeIndex::reserve(qsizetype count)
{
    // At most half the slots in use keeps the runs short.
    size_t want = 16;
    while (want < size_t(count) * 2)
        want *= 2;
    if (want <= m_slots.size())
        return;
    std::vector<Slot> old(want);
    old.swap(m_slots);
    const size_t mask = want - 1;
    for (const Slot& s : old) {
        if (!s.node)
            continue;
        size_t i = s.hash & mask;
        while (m_slots[i].node)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

bool ArchiveTree::NodeIndex::insert(QTreeWidgetItem* node)
{
    QString scratch;
    const auto [key, hash] = keyOf(node, scratch);
    if (key.isEmpty())
        return false;
    if (size_t(m_size + 1) * 2 > m_slots.size())
        reserve(qMax<qsizetype>(m_size + 1, m_size * 2));
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].node; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && keyOf(m_slots[i].node, scratch).first == key)
            return false;
    }
    m_slots[i] = {hash, node};
    ++m_size;
    return true;
}

QTreeWidgetItem* ArchiveTree::NodeIndex::remove(QStringView key, size_t hash)
{
    const qsizetype found = slotOf(key, hash);
    if (found < 0)
        return nullptr;
    QTreeWidgetItem* node = m_slots[size_t(found)].node;
    // The entries after it that it kept from their own slots move up, so that every
    // run stays unbroken.
    const size_t mask = m_slots.size() - 1;
    size_t hole = size_t(found);
    for (size_t j = (hole + 1) & mask; m_slots[j].node; j = (j + 1) & mask) {
        // It may move up unless its own slot lies after the hole (cyclically), which
        // is when that slot is nearer to it than the hole.
        const size_t home = m_slots[j].hash & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = {};
    --m_size;
    return node;
}

QTreeWidgetItem* ArchiveTree::NodeIndex::remove(const QTreeWidgetItem* node)
{
    QString scratch;
    const auto [key, hash] = keyOf(node, scratch);
    return remove(key, hash);
}

void ArchiveTree::NodeIndex::clear()
{
    m_slots.clear();
    m_size = 0;
}

QTreeWidgetItem* ArchiveTree::nodeByKey(const QString& key) const
{
    return m_byKey.find(key);
}

void ArchiveTree::Clear()
{
    m_byKey.clear();
    m_dropHighlight = nullptr;
    m_committedNode = nullptr;
    m_hasCommit = false;
    clear();
}

QTreeWidgetItem* ArchiveTree::makeNode(const QString& key, const QString& text, const QString& image) const
{
    if (key.isEmpty())
        return nullptr;
    const size_t hash = NodeIndex::hashOf(key);
    if (m_byKey.find(key, hash))
        return nullptr;
    // Most nodes of a tree share one picture, so the last one looked up is kept.
    if (image != m_lastImage) {
        m_lastImage = image;
        m_lastIcon = m_images.value(image);
    }
    auto* node = new ArchiveNode(key, hash, text, image, m_lastIcon);
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    return node;
}

namespace {

// Visits `nodes` and everything below them, each parent before its children, until
// `visit` returns false; false then.
template <typename Visit> bool visitAll(const QList<QTreeWidgetItem*>& nodes, Visit&& visit)
{
    QList<QTreeWidgetItem*> todo;
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it)
        todo.append(*it);
    while (!todo.isEmpty()) {
        QTreeWidgetItem* n = todo.takeLast();
        if (!visit(n))
            return false;
        for (int i = n->childCount() - 1; i >= 0; --i)
            todo.append(n->child(i));
    }
    return true;
}

} // namespace

bool ArchiveTree::appendChildren(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& list)
{
    if (parent && !owns(parent))
        return false;
    for (QTreeWidgetItem* n : list) {
        if (!n || n->treeWidget() || n->parent())
            return false;
    }
    // Grown ahead for the nodes and their children (the archive's folders and their
    // bookmarks); the index grows by doubling anyway, which keeps adding folder after
    // folder cheap.
    qsizetype count = list.size();
    for (const QTreeWidgetItem* n : list)
        count += n->childCount();
    if (m_byKey.size() + count > m_byKey.capacity())
        m_byKey.reserve(qMax(m_byKey.size() + count, 2 * m_byKey.size()));
    // Each key is entered once; a key that is empty, taken or repeated stops the walk,
    // and the keys entered before it are taken out again.
    QTreeWidgetItem* refused = nullptr;
    const bool fresh = visitAll(list, [&](QTreeWidgetItem* n) {
        if (m_byKey.insert(n))
            return true;
        refused = n;
        return false;
    });
    if (!fresh) {
        visitAll(list, [&](QTreeWidgetItem* n) {
            if (n == refused)
                return false;
            m_byKey.remove(n);
            return true;
        });
        return false;
    }
    if (parent)
        parent->addChildren(list);
    else
        addTopLevelItems(list);
    return true;
}

QTreeWidgetItem* ArchiveTree::insertAt(QTreeWidgetItem* parent, int row, const QString& key,
                                       const QString& text, const QString& image)
{
    QTreeWidgetItem* node = makeNode(key, text, image);
    if (!node)
        return nullptr;
    m_byKey.insert(node);
    if (parent)
        parent->insertChild(row, node);
    else
        insertTopLevelItem(row, node);
    return node;
}

QTreeWidgetItem* ArchiveTree::addChild(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                       const QString& image)
{
    if (parent && !owns(parent))
        return nullptr;
    const int row = parent ? parent->childCount() : topLevelItemCount();
    return insertAt(parent, row, key, text, image);
}

QTreeWidgetItem* ArchiveTree::addPrevious(QTreeWidgetItem* sibling, const QString& key, const QString& text,
                                          const QString& image)
{
    if (!owns(sibling))
        return nullptr;
    QTreeWidgetItem* parent = sibling->parent();
    const int row = parent ? parent->indexOfChild(sibling) : indexOfTopLevelItem(sibling);
    return insertAt(parent, row, key, text, image);
}

QTreeWidgetItem* ArchiveTree::addNext(QTreeWidgetItem* sibling, const QString& key, const QString& text,
                                      const QString& image)
{
    if (!owns(sibling))
        return nullptr;
    QTreeWidgetItem* parent = sibling->parent();
    const int row = parent ? parent->indexOfChild(sibling) : indexOfTopLevelItem(sibling);
    return insertAt(parent, row + 1, key, text, image);
}

bool ArchiveTree::owns(const QTreeWidgetItem* node) const
{
    if (!node || node->treeWidget() != this)
        return false;
    QString scratch;
    const auto [k, hash] = keyOf(node, scratch);
    return m_byKey.find(k, hash) == node;
}

void ArchiveTree::forget(QTreeWidgetItem* node)
{
    for (int i = 0; i < node->childCount(); ++i)
        forget(node->child(i));
    m_byKey.remove(node);
    if (m_dropHighlight == node)
        m_dropHighlight = nullptr;
    if (m_committedNode == node)
        m_committedNode = nullptr;
}

bool ArchiveTree::removeByKey(const QString& k)
{
    QTreeWidgetItem* node = m_byKey.find(k);
    if (!node)
        return false;
    forget(node);
    delete node; // takes its children along and leaves the tree
    return true;
}

bool ArchiveTree::removeByIndex(int i)
{
    QTreeWidgetItem* node = nodeAt(i);
    return node && removeByKey(key(node));
}

QList<QTreeWidgetItem*> ArchiveTree::nodes() const
{
    QList<QTreeWidgetItem*> out;
    out.reserve(m_byKey.size());
    for (QTreeWidgetItemIterator it(const_cast<ArchiveTree*>(this)); *it; ++it)
        out << *it;
    return out;
}

int ArchiveTree::index(const QTreeWidgetItem* node) const
{
    if (!owns(node))
        return 0;
    int i = 1;
    for (QTreeWidgetItemIterator it(const_cast<ArchiveTree*>(this)); *it; ++it, ++i) {
        if (*it == node)
            return i;
    }
    return 0;
}

QTreeWidgetItem* ArchiveTree::nodeAt(int i) const
{
    if (i < 1)
        return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<ArchiveTree*>(this)); *it; ++it) {
        if (--i == 0)
            return *it;
    }
    return nullptr;
}

QString ArchiveTree::key(const QTreeWidgetItem* node)
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

QString ArchiveTree::tag(const QTreeWidgetItem* node)
{
    return node ? node->data(0, TagRole).toString() : QString();
}

void ArchiveTree::setTag(QTreeWidgetItem* node, const QString& t)
{
    if (node)
        node->setData(0, TagRole, t);
}

QString ArchiveTree::image(const QTreeWidgetItem* node)
{
    return node ? node->data(0, ImageRole).toString() : QString();
}

void ArchiveTree::setImage(QTreeWidgetItem* node, const QString& img) const
{
    if (!node)
        return;
    node->setData(0, ImageRole, img);
    node->setIcon(0, m_images.value(img));
}

QTreeWidgetItem* ArchiveTree::selectedNode() const
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void ArchiveTree::setSelectedNode(QTreeWidgetItem* node)
{
    if (node && !owns(node))
        return;
    if (!node) {
        clearSelection();
        setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        return;
    }
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void ArchiveTree::setDropHighlight(QTreeWidgetItem* node)
{
    if (node && !owns(node))
        node = nullptr;
    if (m_dropHighlight == node)
        return;
    m_dropHighlight = node;
    viewport()->update();
}

void ArchiveTree::setLabelEditable(QTreeWidgetItem* node, bool editable)
{
    if (!node)
        return;
    Qt::ItemFlags f = node->flags();
    node->setFlags(editable ? (f | Qt::ItemIsEditable) : (f & ~Qt::ItemIsEditable));
}

void ArchiveTree::setChildrenHidden(QTreeWidgetItem* parent, const QBitArray& change, const QBitArray& hidden)
{
    if (!owns(parent))
        return;
    // The rows by number under one parent index: a search may hide tens of thousands.
    const QModelIndex at = indexFromItem(parent);
    const int count = int(qMin(qMin(change.size(), hidden.size()), qsizetype(parent->childCount())));
    const char* bytes = change.bits();
    for (int j = 0; j < count; j += 8) {
        if (!bytes[j / 8])
            continue;
        for (int k = j; k < qMin(j + 8, count); ++k) {
            if (change.testBit(k))
                setRowHidden(k, at, hidden.testBit(k));
        }
    }
}

void ArchiveTree::StartLabelEdit()
{
    if (m_reporting) {
        m_restartEdit = true;
        return;
    }
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // A program-started edit is allowed on any node; the user's own only where editable.
    const Qt::ItemFlags f = node->flags();
    node->setFlags(f | Qt::ItemIsEditable);
    scrollToItem(node);
    editItem(node, 0);
    node->setFlags(f);
}

void ArchiveTree::labelCommitted(QTreeWidgetItem* node, const QString& text)
{
    m_committedNode = node;
    m_committedText = text;
    m_hasCommit = true;
}

void ArchiveTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    if (!m_hasCommit || m_reporting)
        return;
    m_hasCommit = false;
    LabelEditEnd end;
    end.node = m_committedNode;
    end.newText = m_committedText;
    m_committedNode = nullptr;
    if (!end.node)
        return;
    m_reporting = true;
    m_restartEdit = false;
    QPointer<ArchiveTree> alive(this);
    Q_EMIT AfterLabelEdit(&end);
    if (!alive)
        return;
    m_reporting = false;
    // The handler may have removed the node; only a node still in the tree takes the text.
    if (!end.cancel && owns(end.node))
        end.node->setText(0, end.newText);
    if (m_restartEdit) {
        m_restartEdit = false;
        StartLabelEdit();
    }
}

void ArchiveTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* node = itemAt(pos);
    // A press on the branch sign only opens or closes the folder, as the view does it.
    const bool onBranch = node && pos.x() < visualItemRect(node).x();
    if (event->button() == Qt::RightButton) {
        // The pop-up works on the node under the pointer, so that one is selected first.
        if (node)
            setSelectedNode(node);
        Q_EMIT MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
        event->accept();
        return;
    }
    Q_EMIT MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
    QTreeWidget::mousePressEvent(event);
    if (node && !onBranch && owns(node))
        Q_EMIT NodeClick(node);
}

void ArchiveTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    Q_EMIT MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), pos.x(), pos.y());
    QTreeWidget::mouseMoveEvent(event);
}

void ArchiveTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT DblClick();
}

void ArchiveTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT KeyPress(27);
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        Q_EMIT KeyDown(key, mods);
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete)
        Q_EMIT KeyDown(key, mods);
    const QString text = event->text();
    if (text.size() == 1)
        Q_EMIT KeyPress(text.at(0).unicode());
    QTreeWidget::keyPressEvent(event);
}

void ArchiveTree::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button opens the pop-up on its press (MouseDown) and the menu key on its
    // key press; the window system's own report of either would open it a second time.
    event->accept();
}

void ArchiveTree::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !(data->hasText() || data->hasUrls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT OLEDragOver(data, event->position().toPoint());
}

void ArchiveTree::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
    Q_EMIT OLEDragOver(event->mimeData(), event->position().toPoint());
}

void ArchiveTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(nullptr);
    event->accept();
}

void ArchiveTree::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    Q_EMIT OLEDragDrop(event->mimeData(), event->position().toPoint());
}
