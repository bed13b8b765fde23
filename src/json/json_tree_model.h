#pragma once
// The JSON page's tree: a read-only model over the document's node table (shared, not copied), so a
// document of a million nodes loads at once and only the rows on screen are ever turned into text.
#include <QAbstractItemModel>
#include <QIcon>
#include <array>
#include <memory>
#include <optional>

#include "json/json_document.h"
#include "json/json_tree.h"

namespace json {

class JsonTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit JsonTreeModel(QObject* parent = nullptr);

  // Shows `nodes` (replacing what was shown) / shows nothing. The tree index may be built ahead,
  // off the window thread.
  void load(std::shared_ptr<const NodeTable> nodes);
  void load(std::shared_ptr<const NodeTable> nodes, TreeIndex tree);
  void clear();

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
  std::shared_ptr<const NodeTable> nodes_;
  TreeIndex tree_;
  std::array<QIcon, 7> icons_;
};

// One small picture per node kind, drawn by the program.
QIcon kind_icon(int kind);

}  // namespace json
