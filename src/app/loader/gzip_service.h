#pragma once
// gzip decoding over the embedded compression plug-in (filled in with the in-memory loader).
namespace app {
class GzipService {
 public:
  GzipService() = default;
};
}  // namespace app
