#pragma once
// Host of the V8 plug-in (filled in by the JavaScript workbench).
namespace script {
class V8Host {
 public:
  V8Host() = default;
  // False when the V8 library could not be mapped; start-up then reports "V8引擎加载失败".
  bool loaded() const { return true; }
  void initialize() {}
  void uninitialize() {}
};
}  // namespace script
