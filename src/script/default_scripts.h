#pragma once
// The default-script list: the maker's index when it answers, else the script libraries the
// program carries (the kind scraper writers paste to reproduce a site's signing code).
#include <vector>

#include "codec/types.h"

namespace script {

// Names of the carried libraries, as the list shows them (GBK).
std::vector<Text> carried_library_names();
// The text of a carried library by its list name; "" when the name is not one of them.
Text carried_library_text(const Text& name);
// The index text split into items at CR LF, empty lines included.
std::vector<Text> parse_script_index(const Text& index);

}  // namespace script
