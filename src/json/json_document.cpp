// Placeholder translation unit until the json core arrives.
#include "json/json_document.h"
