#pragma once
// The tree over a document's nodes: items nest by level in node order, and a chosen item's access
// path is rebuilt from the texts of the item and its ancestors.
#include <optional>
#include <vector>

#include "codec/types.h"
#include "json/json_document.h"

namespace json {

// Separator between a node's name and its value in an item's text.
inline constexpr const char* kItemSeparator = ":  ";

// name + ":  " + value.
Text item_text(const NodeTable& nodes, std::size_t index);

// Parent and children of every node (indexes from 0). Children of the invisible top are listed at
// index size(); an item of level L hangs under the latest item before it whose level is lower.
struct TreeIndex {
  std::vector<int> parent;       // -1 for a top-level item
  std::vector<int> row;          // position among its parent's children
  std::vector<int> child_begin;  // children of i are children[child_begin[i] .. child_begin[i + 1])
  std::vector<int> children;
  std::size_t size() const { return parent.size(); }
  int child_count(std::size_t i) const { return child_begin[i + 1] - child_begin[i]; }
  int child(std::size_t i, int r) const { return children[static_cast<std::size_t>(child_begin[i] + r)]; }
  int top_count() const { return child_count(size()); }
};
TreeIndex build_tree_index(const NodeTable& nodes);

// The text handed to the path box for a chosen item, from the item texts of its ancestors
// (outermost first, the top item included) and its own; nullopt when nothing is written.
std::optional<Text> tree_item_path(const std::vector<Text>& ancestors, const Text& chosen);
// The same for node `index` of a tree, already cleaned as the path box shows it.
std::optional<Text> node_path(const NodeTable& nodes, const TreeIndex& tree, std::size_t index);

}  // namespace json
