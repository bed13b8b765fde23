#pragma once
// The JSON page's tree: a read-only model over the document's node table (shared, not copied), so a
// document of a million nodes loads at once and only the rows on screen are ever turned into text.
// An item's children are listed when the view first asks for them, so a tree costs memory only for
// the branches that were opened.
#include <QAbstractItemModel>
#include <QIcon>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "json/json_document.h"
#include "json/json_tree.h"

namespace json {

class JsonTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit JsonTreeModel(QObject* parent = nullptr);

  // Shows `nodes` (replacing what was shown) / shows nothing.
  void load(std::shared_ptr<const NodeTable> nodes);
  void clear();
  // Lists the children of the top and of the first item ahead, off the window thread: those of the
  // root of a big document are found by a walk over every node.
  struct Listing {
    std::vector<int> children;  // in node order
    int parent = -1;            // the listed node's parent (-1: none)
    int row = 0;                // the listed node's row
  };
  static std::vector<std::pair<int, Listing>> first_listings(const NodeTable& nodes);
  void load(std::shared_ptr<const NodeTable> nodes, std::vector<std::pair<int, Listing>> listed);

  // The node behind an item (from 0), or -1.
  int node_of(const QModelIndex& index) const;
  // The item of node `n` (from 0).
  QModelIndex index_of(int n) const;
  // The item's text in GBK, as the path rebuilding reads it.
  Text item_text_of(const QModelIndex& index) const;
  // The cleaned path for an item; nullopt when nothing is written.
  std::optional<Text> path_of(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  // The listing of `node` (-1: the top), made on first use; `parent` and `row` place the node.
  const Listing& listing(int node, int parent, int row) const;
  const Listing& listing_of(const QModelIndex& parent) const;
  QModelIndex make_index(int row, int node, int parent) const;

  std::shared_ptr<const NodeTable> nodes_;
  mutable std::unordered_map<int, Listing> listed_;
  std::array<QIcon, 7> icons_;
};

// One small picture per node kind, drawn by the program.
QIcon kind_icon(int kind);

}  // namespace json
