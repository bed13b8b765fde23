/*
 * Presents a flat node table, in which each node has a depth and a kind, as a one-column read-only
 * Qt tree. Each item's internal id packs its node number into the low 32 bits and its parent's
 * node number plus one into the high 32 bits. This lets parent() rebuild the parent index from the
 * cached listing of that parent. A listing holds a node's children in table order plus where the
 * node itself sits; listings are made lazily by children_of and kept until the next load resets
 * the model. first_listings can prepare the top listing and the first item's listing from a table
 * alone, before load takes them.
 */
#include "pages/json/json_tree_model.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/qt_text.h"
#include "json/json_ops.h"

namespace json {

// Unknown kinds, anything outside 0..6, fall back to entry 0, so they get the grey question mark.
// The kind picks a colour and a mark, which are drawn as a white letter on a 16x16 rounded square.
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
  // Two-character marks such as the braces get a 9-pixel font instead of 11, so they fit inside
  // the 16-pixel square.
  font.setPixelSize(std::strlen(look.mark) > 1 ? 9 : 11);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(look.mark));
  p.end();
  return QIcon(pixmap);
}

namespace {

// An item's internal number: its node and its parent's node (+1, so the top is 0).
quintptr pack(int node, int parent) {
  // Example: node 5 under node 2 packs to (3 << 32) | 5, and a top-level node 7 packs to (0 << 32)
  // | 7. For that top-level node, parent_in reads 0 and returns -1.
  return (static_cast<quintptr>(static_cast<std::uint32_t>(parent + 1)) << 32) | static_cast<std::uint32_t>(node);
}
int parent_in(quintptr id) { return static_cast<int>(id >> 32) - 1; }

// Children of `node` (-1: the top): an item of level L hangs under the latest item before it
// whose level is lower, so a walk with a stack of open items finds them.
std::vector<int> children_of(const NodeTable& nodes, int node) {
  // A direct child is a node that arrives when the stack of open items has emptied. Example: under
  // a node of depth 1 followed by depths 2, 3, 3, 2, 1, the first and fourth following nodes are
  // children. The third node pops the second, the fourth pops everything, and the fifth ends the
  // subtree.
  std::vector<int> children;
  std::vector<int> open;
  const std::size_t n = nodes.size();
  std::size_t i = static_cast<std::size_t>(node + 1);
  const int level = node >= 0 ? nodes.depth(static_cast<std::size_t>(node)) : 0;
  for (; i < n; ++i) {
    const int d = nodes.depth(i);
    // Only under a real node does a depth no greater than its own end the subtree; for the top
    // (-1), the walk covers the whole table.
    if (node >= 0 && d <= level) break;
    while (!open.empty() && nodes.depth(static_cast<std::size_t>(open.back())) >= d) open.pop_back();
    // The stack has just dropped every open item at this depth or deeper; if nothing is left open,
    // this node hangs directly under `node`.
    if (open.empty()) children.push_back(static_cast<int>(i));
    open.push_back(static_cast<int>(i));
  }
  return children;
}

}  // namespace

// Starting from an empty table rather than null means every member can dereference nodes_. The
// seven icons are drawn once here, so data() only copies them.
JsonTreeModel::JsonTreeModel(QObject* parent)
    : QAbstractItemModel(parent), nodes_(std::make_shared<NodeTable>()) {
  for (int k = 0; k < 7; ++k) icons_[static_cast<std::size_t>(k)] = kind_icon(k);
}

// Uses only the table, so it can run before the model is loaded. The top listing, keyed -1, walks
// every node. The parent and row of each returned listing stay at their defaults until listing()
// places the node.
std::vector<std::pair<int, JsonTreeModel::Listing>> JsonTreeModel::first_listings(const NodeTable& nodes) {
  std::vector<std::pair<int, Listing>> out;
  Listing top;
  top.children = children_of(nodes, -1);
  if (!top.children.empty()) {
    Listing first;
    first.children = children_of(nodes, top.children.front());
    out.emplace_back(top.children.front(), std::move(first));
  }
  out.emplace_back(-1, std::move(top));
  return out;
}

void JsonTreeModel::load(std::shared_ptr<const NodeTable> nodes) { load(std::move(nodes), {}); }

void JsonTreeModel::load(std::shared_ptr<const NodeTable> nodes, std::vector<std::pair<int, Listing>> listed) {
  beginResetModel();
  nodes_ = std::move(nodes);
  listed_.clear();
  // The cache is emptied inside the reset because listings of the old table name the wrong nodes.
  // If a node appears twice in `listed`, emplace keeps the first listing.
  for (auto& [node, listing] : listed) listed_.emplace(node, std::move(listing));
  endResetModel();
}

// An empty shared table rather than null keeps the dereferences in every member valid.
void JsonTreeModel::clear() { load(std::make_shared<NodeTable>()); }

// The returned reference points into listed_. An unordered_map keeps element references stable
// across inserts, so a listing stays valid while others are added, until the next load clears the
// map.
const JsonTreeModel::Listing& JsonTreeModel::listing(int node, int parent, int row) const {
  auto found = listed_.find(node);
  if (found == listed_.end()) {
    Listing l;
    l.children = children_of(*nodes_, node);
    found = listed_.emplace(node, std::move(l)).first;
  }
  // Listings made ahead do not know where their node sits until the view first asks.
  found->second.parent = parent;
  found->second.row = row;
  return found->second;
}

const JsonTreeModel::Listing& JsonTreeModel::listing_of(const QModelIndex& parent) const {
  // The top has no parent and sits at row 0.
  if (!parent.isValid()) return listing(-1, -1, 0);
  return listing(node_of(parent), parent_in(parent.internalId()), parent.row());
}

QModelIndex JsonTreeModel::make_index(int row, int node, int parent) const {
  return createIndex(row, 0, pack(node, parent));
}

int JsonTreeModel::node_of(const QModelIndex& index) const {
  // An index from another model counts as no node. The node number is the low 32 bits of the id.
  if (!index.isValid() || index.model() != this) return -1;
  return static_cast<int>(static_cast<std::uint32_t>(index.internalId()));
}

// Finds the node's ancestors first, then walks down from the top, finding each one's row in its
// parent's listing. Each step creates the listing it searches, which also lets parent() place
// every item on the path. Returns an invalid index for a number out of range or one missing from a
// listing.
QModelIndex JsonTreeModel::index_of(int n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= nodes_->size()) return {};
  // The node's ancestors, found by walking back to the latest node of a lower level each time.
  std::vector<int> chain{n};
  // Example: with depths 0, 1, 2, 1, 2 and n = 4, the walk skips back over deeper-or-equal nodes
  // and collects the chain 4, 3, 0.
  for (int i = n; i > 0;) {
    const int level = nodes_->depth(static_cast<std::size_t>(chain.back()));
    --i;
    while (i >= 0 && nodes_->depth(static_cast<std::size_t>(i)) >= level) --i;
    // No earlier node is shallower, so the end of the chain is a top-level node.
    if (i < 0) break;
    chain.push_back(i);
  }
  QModelIndex at;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::vector<int>& children = listing_of(at).children;
    // A binary search works here because listings hold children in node order.
    const auto found = std::lower_bound(children.begin(), children.end(), *it);
    if (found == children.end() || *found != *it) return {};
    at = make_index(static_cast<int>(found - children.begin()), *it, node_of(at));
  }
  return at;
}

// An invalid or foreign index gives an empty text.
Text JsonTreeModel::item_text_of(const QModelIndex& index) const {
  int n = node_of(index);
  return n < 0 ? Text() : item_text(*nodes_, static_cast<std::size_t>(n));
}

// The ancestor texts are collected through parent(), put top first, and passed to tree_item_path
// with the item's own text. A nullopt from there means no path; anything else is passed through
// clean_json_log.
std::optional<Text> JsonTreeModel::path_of(const QModelIndex& index) const {
  int n = node_of(index);
  if (n < 0) return std::nullopt;
  std::vector<Text> ancestors;
  for (QModelIndex p = parent(index); p.isValid(); p = parent(p)) ancestors.push_back(item_text_of(p));
  std::reverse(ancestors.begin(), ancestors.end());
  auto text = tree_item_path(ancestors, item_text(*nodes_, static_cast<std::size_t>(n)));
  if (!text) return std::nullopt;
  return clean_json_log(*text);
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (parent.isValid() && node_of(parent) < 0) return {};
  const Listing& l = listing_of(parent);
  if (static_cast<std::size_t>(row) >= l.children.size()) return {};
  // The new index carries the parent's node, so parent() can find that parent's listing again.
  return make_index(row, l.children[static_cast<std::size_t>(row)], node_of(parent));
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const {
  if (node_of(child) < 0) return {};
  const int p = parent_in(child.internalId());
  if (p < 0) return {};
  // The child was made from its parent's listing, which placed the parent.
  const auto found = listed_.find(p);
  // Without a stored listing the parent cannot be placed, and the index reads as top-level.
  if (found == listed_.end()) return {};
  // The parent's row and its own parent come from what listing() stored when the parent's children
  // were listed.
  return make_index(found->second.row, p, found->second.parent);
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (parent.isValid() && node_of(parent) < 0) return 0;
  // Counting rows builds the listing, which may walk a long stretch of the table the first time.
  return static_cast<int>(listing_of(parent).children.size());
}

int JsonTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool JsonTreeModel::hasChildren(const QModelIndex& parent) const {
  if (parent.column() > 0) return false;
  // The top has children whenever the table is not empty.
  if (!parent.isValid()) return nodes_->size() > 0;
  const int n = node_of(parent);
  if (n < 0) return false;
  // A node has children when the next node is deeper; no listing is needed for that.
  const auto next = static_cast<std::size_t>(n) + 1;
  return next < nodes_->size() && nodes_->depth(next) > nodes_->depth(static_cast<std::size_t>(n));
}

// Only the display, tooltip and decoration roles are answered, and the text is made only for the
// row that is asked for.
QVariant JsonTreeModel::data(const QModelIndex& index, int role) const {
  int n = node_of(index);
  if (n < 0) return {};
  const auto i = static_cast<std::size_t>(n);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return codec::to_qstring(item_text(*nodes_, i));
  if (role == Qt::DecorationRole) {
    int kind = nodes_->kind(i);
    // Unknown kinds show icon 0, matching kind_icon's fallback.
    return icons_[static_cast<std::size_t>(kind >= 0 && kind < 7 ? kind : 0)];
  }
  return {};
}

}  // namespace json
