#pragma once
// The regex page's help tree: syntax entries and sample expressions, and the hint an item gives.
#include <optional>
#include <vector>

#include "codec/types.h"

namespace regex {

// Image numbers of the tree: grouping items, sample expressions, syntax entries.
enum HelpImage { kGroupImage = 0, kSampleImage = 1, kSyntaxImage = 2 };

struct HelpItem {
  int level;  // 0, 1 or 2; an item belongs to the nearest item above it with a smaller level
  Text text;  // GBK
  int image;
};

// The 55 items in tree order (each parent before its children).
const std::vector<HelpItem>& help_items();

// What choosing an item writes into the hint box: syntax entries get their blanks turned into line
// breaks, samples are shown as they are, grouping items give nothing.
std::optional<Text> help_hint(const Text& item_text, int image);

}  // namespace regex
