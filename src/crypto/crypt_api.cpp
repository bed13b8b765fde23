// Placeholder translation unit until the crypto core arrives.
#include "crypto/crypt_api.h"
