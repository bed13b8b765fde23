// Placeholder translation unit until the regex core arrives.
#include "regex/regex_object.h"
