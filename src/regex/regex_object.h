#pragma once
// The process-wide regular-expression object of the regex tester (filled in by the regex workbench).
namespace regex {
class RegexObject {
 public:
  RegexObject() = default;
};
}  // namespace regex
