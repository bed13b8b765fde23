#pragma once
// The engines' way to the gzip service: the caller's, or one made for the process on first use.
#include "codec/types.h"

namespace app {
class GzipService;
}

namespace http {

// The decoded body, or empty bytes when the data is not gzip (or is larger than the decoder allows).
Bytes gunzip(app::GzipService* gzip, const Bytes& body);

}  // namespace http
