// Placeholder translation unit until the loader arrives.
#include "app/loader/gzip_service.h"
