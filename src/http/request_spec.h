#pragma once
// The process-wide request record of the request page (filled in by the HTTP workbench).
namespace http {
struct RequestSpec {};
}  // namespace http
