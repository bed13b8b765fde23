#pragma once
// The engines' way to the gzip service: the caller's, or one made for the process on first use.
#include "codec/types.h"
#include "foundation/loader/gzip_service.h"

namespace http {

// The decoded body, or empty bytes when the data is not gzip (or is larger than the decoder allows);
// outcome, when given, says which, and whether the data was damaged.
Bytes gunzip(app::GzipService* gzip, const Bytes& body, app::GzipService::Outcome* outcome = nullptr);

}  // namespace http
