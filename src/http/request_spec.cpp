// Placeholder translation unit until the http core arrives.
#include "http/request_spec.h"
