/*
 * Turns the flat, depth-tagged node table into a parent/child index and rebuilds an access path
 * such as data[0].id for a node. node_path climbs the parent links and collects each ancestor's
 * item text. tree_item_path then splits those texts on the separator again, so the path depends
 * only on the names as displayed. clean_json_log gives the final form.
 */
#include "json/json_tree.h"

#include <algorithm>
#include <string_view>

#include "codec/gbk_walk.h"
#include "codec/text_ops.h"
#include "json/json_ops.h"

namespace json {
namespace {

// The text between the first "[" and the next "]", each standing as a character of its own (a GBK
// trail byte may equal either).
std::string_view between_brackets(std::string_view name) {
  std::size_t open = codec::find_ascii(name, '[');
  if (open == std::string_view::npos) return {};
  std::size_t close = codec::find_ascii(name, ']', open + 1);
  if (close == std::string_view::npos) return {};
  return name.substr(open + 1, close - open - 1);
}

// Leading decimal digits with an optional sign, as text-to-number conversions read them.
bool reads_negative(std::string_view t) {
  if (t.empty() || t[0] != '-') return false;
  std::size_t i = 1;
  while (i < t.size() && t[i] == '0') ++i;
  // Leading zeros after the sign are skipped and a digit 1 to 9 must follow: "-007" reads as
  // negative, while "-0" and "-" do not.
  return i < t.size() && t[i] >= '1' && t[i] <= '9';
}

}  // namespace

Text item_text(const NodeTable& nodes, std::size_t index) {
  const NodeText name = nodes.name(index);
  const NodeText value = nodes.value(index);
  Text t;
  t.reserve(name.size() + value.size() + 3);
  t.append(name.view());
  t.append(kItemSeparator);
  t.append(value.view());
  return t;
}

TreeIndex build_tree_index(const NodeTable& nodes) {
  const std::size_t n = nodes.size();
  TreeIndex tree;
  tree.parent.assign(n, -1);
  tree.row.assign(n, 0);
  tree.child_begin.assign(n + 2, 0);
  std::vector<int> stack;
  for (std::size_t i = 0; i < n; ++i) {
    const int level = nodes.depth(i);
    while (!stack.empty() && nodes.depth(static_cast<std::size_t>(stack.back())) >= level) stack.pop_back();
    tree.parent[i] = stack.empty() ? -1 : stack.back();
    stack.push_back(static_cast<int>(i));
  }
  // Counting sort by parent keeps each parent's children in node order.
  for (std::size_t i = 0; i < n; ++i) {
    // Top-level items are counted in slot n. Counts go one slot ahead so the prefix sum below
    // turns them into start positions.
    const std::size_t slot = tree.parent[i] < 0 ? n : static_cast<std::size_t>(tree.parent[i]);
    ++tree.child_begin[slot + 1];
  }
  for (std::size_t i = 1; i < n + 2; ++i) tree.child_begin[i] += tree.child_begin[i - 1];
  tree.children.assign(n, 0);
  // The next free place for each parent. For the example above, child_begin ends as 0,2,3,3,3,4:
  // node 0's children are nodes 1 and 3, node 1's child is node 2, and the top holds node 0 at
  // place 3.
  std::vector<int> fill(tree.child_begin.begin(), tree.child_begin.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t slot = tree.parent[i] < 0 ? n : static_cast<std::size_t>(tree.parent[i]);
    tree.row[i] = fill[slot] - tree.child_begin[slot];
    tree.children[static_cast<std::size_t>(fill[slot]++)] = static_cast<int>(i);
  }
  return tree;
}

std::optional<Text> tree_item_path(const std::vector<Text>& ancestors, const Text& chosen) {
  Text path;
  for (const Text& a : ancestors) {
    auto parts = codec::split(a, kItemSeparator);
    // A text that does not split into exactly a name and a value adds nothing, and neither does
    // the top item named JSON.
    if (parts.size() != 2 || parts[0] == "JSON") continue;
    // A name carrying a bracketed index joins without a dot.
    if (!between_brackets(parts[0]).empty()) {
      path.append(parts[0]);
    } else {
      path += '.';
      path.append(parts[0]);
    }
  }
  if (!path.empty() && path[0] == '.') path.erase(0, 1);
  auto own = codec::split(chosen, kItemSeparator);
  if (own.size() != 2) return std::nullopt;
  std::string_view name = own[0];
  // An item with no named ancestors gives its name followed by the separator, which clean_json_log
  // later reduces to the name.
  if (path.empty()) return Text(name) + kItemSeparator;
  std::string_view index = between_brackets(name);
  // A non-negative index joins directly, e.g. data plus [0] gives data[0]. A negative or empty one
  // is joined with a dot, like a key.
  if (!index.empty() && !reads_negative(index)) {
    path.append(name);
  } else {
    path += '.';
    path.append(name);
  }
  return path;
}

std::optional<Text> node_path(const NodeTable& nodes, const TreeIndex& tree, std::size_t index) {
  if (index >= nodes.size()) return std::nullopt;
  std::vector<Text> ancestors;
  for (int p = tree.parent[index]; p >= 0; p = tree.parent[static_cast<std::size_t>(p)]) {
    ancestors.push_back(item_text(nodes, static_cast<std::size_t>(p)));
  }
  std::reverse(ancestors.begin(), ancestors.end());
  auto text = tree_item_path(ancestors, item_text(nodes, index));
  if (!text) return std::nullopt;
  return clean_json_log(*text);
}

}  // namespace json
