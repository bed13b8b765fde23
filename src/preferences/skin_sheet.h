#pragma once
// The check a style sheet from the skin server passes before it reaches the window. A sheet is
// text from the network applied to every control, so it is held to what our own catalogue uses:
// the same selectors (widget types, sub-controls, states) and properties, sizes in ranges a
// window can take, nothing that names a file or address and nothing that sets a control's
// properties. Anything else is refused and the carried sheet of that number is used instead.
#include <cstddef>
#include <string_view>

#include "codec/types.h"

namespace app {

// A skin sheet larger than this is refused: our own are under 6 KiB.
inline constexpr std::size_t kMaxSkinSheetBytes = 256 * 1024;

// Empty when the sheet may be applied, else why not (GBK, for the status line).
Text skin_sheet_problem(std::string_view sheet);

}  // namespace app
