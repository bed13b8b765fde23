/*
 * Exposes the node table as a single-column Qt tree model. Each index carries its node number as
 * internal id, and the TreeIndex answers rows, parents and child counts, so navigation never
 * touches node texts. Item text is built only when a view asks for data. load swaps table and
 * index inside a model reset, and the icons for the seven kinds are drawn once in the constructor.
 */
#include "json/json_tree_model.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <cstring>

#include "codec/qt_text.h"

namespace json {

QIcon kind_icon(int kind) {
  struct Look {
    QColor colour;
    const char* mark;
  };
  static const Look looks[7] = {
      {QColor(120, 120, 120), "?"},  {QColor(30, 90, 200), "#"},   {QColor(30, 140, 60), "S"},
      {QColor(215, 120, 20), "B"},   {QColor(130, 60, 170), "{}"}, {QColor(0, 130, 140), "[]"},
      {QColor(170, 170, 170), "-"},
  };
  // Kinds outside 0 to 6 get the first look.
  const Look& look = looks[kind >= 0 && kind < 7 ? kind : 0];
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(look.colour);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  p.setPen(Qt::white);
  QFont font = p.font();
  // Two-character marks use the smaller size to fit inside the 16-pixel square.
  font.setPixelSize(std::strlen(look.mark) > 1 ? 9 : 11);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(look.mark));
  p.end();
  return QIcon(pixmap);
}

JsonTreeModel::JsonTreeModel(QObject* parent)
    : QAbstractItemModel(parent), nodes_(std::make_shared<NodeTable>()) {
  for (int k = 0; k < 7; ++k) icons_[static_cast<std::size_t>(k)] = kind_icon(k);
  // The index over the empty table gives the top slot zero children, so the model can be used
  // before the first load.
  tree_ = build_tree_index(*nodes_);
}

void JsonTreeModel::load(std::shared_ptr<const NodeTable> nodes) {
  // The index is built on the calling thread before the reset starts; the two-argument load
  // accepts one built elsewhere.
  TreeIndex tree = build_tree_index(*nodes);
  load(std::move(nodes), std::move(tree));
}

void JsonTreeModel::load(std::shared_ptr<const NodeTable> nodes, TreeIndex tree) {
  // Views drop their old indexes inside the reset, before nodes_ and tree_ change, because those
  // indexes carry node numbers of the old table.
  beginResetModel();
  nodes_ = std::move(nodes);
  tree_ = std::move(tree);
  endResetModel();
}

void JsonTreeModel::clear() { load(std::make_shared<NodeTable>()); }

int JsonTreeModel::node_of(const QModelIndex& index) const {
  // An index from another model is rejected, since its internal id would name a node of some other
  // table.
  if (!index.isValid() || index.model() != this) return -1;
  return static_cast<int>(index.internalId());
}

QModelIndex JsonTreeModel::index_of(int n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= tree_.size()) return {};
  // The row comes from the tree index, matching where index() places the same node.
  return createIndex(tree_.row[static_cast<std::size_t>(n)], 0, static_cast<quintptr>(n));
}

Text JsonTreeModel::item_text_of(const QModelIndex& index) const {
  int n = node_of(index);
  return n < 0 ? Text() : item_text(*nodes_, static_cast<std::size_t>(n));
}

std::optional<Text> JsonTreeModel::path_of(const QModelIndex& index) const {
  int n = node_of(index);
  if (n < 0) return std::nullopt;
  return node_path(*nodes_, tree_, static_cast<std::size_t>(n));
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (parent.isValid() && node_of(parent) < 0) return {};
  // An invalid parent means the invisible top, whose children are listed at slot size().
  const std::size_t owner = parent.isValid() ? static_cast<std::size_t>(node_of(parent)) : tree_.size();
  if (row >= tree_.child_count(owner)) return {};
  return createIndex(row, 0, static_cast<quintptr>(tree_.child(owner, row)));
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const {
  int n = node_of(child);
  if (n < 0) return {};
  // A top-level node's parent of -1 yields an invalid index, which Qt reads as the root.
  return index_of(tree_.parent[static_cast<std::size_t>(n)]);
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children.
  if (parent.column() > 0) return 0;
  if (parent.isValid() && node_of(parent) < 0) return 0;
  const std::size_t owner = parent.isValid() ? static_cast<std::size_t>(node_of(parent)) : tree_.size();
  return tree_.child_count(owner);
}

int JsonTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool JsonTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const {
  int n = node_of(index);
  if (n < 0) return {};
  const auto i = static_cast<std::size_t>(n);
  // The tooltip shows the same text as the row, built fresh from the shared table.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return codec::to_qstring(item_text(*nodes_, i));
  if (role == Qt::DecorationRole) {
    int kind = nodes_->kind(i);
    // Returns the cached icon, with out-of-range kinds mapped to the first one.
    return icons_[static_cast<std::size_t>(kind >= 0 && kind < 7 ? kind : 0)];
  }
  return {};
}

}  // namespace json
