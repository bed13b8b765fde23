#pragma once
// What the V8 host tests share: the node under test, and scripts that stand in for a script that
// escaped every layer inside node and holds all of node's realm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "codec/types.h"
#include "sandbox.h"

namespace v8host_test {

inline Bytes plugin_image() {
  std::ifstream in(V8HOST_PLUGIN_PATH, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

inline bool without_bubblewrap() {
  const char* env = std::getenv("MOHENG_BWRAP");
  return env && std::strcmp(env, "none") == 0;
}

// Fails unless the node under test runs scripts sandboxed. The one expected refusal (a node
// without a permission model where bubblewrap is turned off) is a test of its own.
inline ::testing::AssertionResult sandbox_ready(bool* refused_as_expected) {
  *refused_as_expected = false;
  const std::string node = v8host::find_node();
  if (node.empty()) return ::testing::AssertionFailure() << "node is not installed (scripts/setup installs it)";
  const v8host::SandboxPlan& plan = v8host::sandbox_plan(node);
  if (plan.usable()) return ::testing::AssertionSuccess();
  *refused_as_expected = without_bubblewrap() && !plan.permission_model;
  return ::testing::AssertionFailure() << plan.reason;
}

#define REQUIRE_SANDBOX()                                                                          \
  do {                                                                                             \
    bool refused_ = false;                                                                         \
    const ::testing::AssertionResult ready_ = v8host_test::sandbox_ready(&refused_);               \
    if (refused_) GTEST_SKIP() << "refused as it must be (see RefusesANodeItCannotSandbox): " << ready_.message(); \
    ASSERT_TRUE(ready_);                                                                           \
  } while (0)

// The head of a script that holds all of node: it reads the host's request on descriptor 3 as the
// driver does and may answer whatever it likes.
constexpr const char* kEscapedHead = R"js(
'use strict';
const fs = require('fs');
function readExactly(n) {
  const b = Buffer.alloc(n);
  let got = 0;
  while (got < n) { const r = fs.readSync(3, b, got, n - got, null); if (r === 0) process.exit(0); got += r; }
  return b;
}
function writeAll(buf) { let s = 0; while (s < buf.length) s += fs.writeSync(3, buf, s, buf.length - s); }
function frame(text) {
  const body = Buffer.from(text, 'utf8');
  const h = Buffer.alloc(4);
  h.writeUInt32LE(body.length, 0);
  return Buffer.concat([h, body]);
}
function reply(text) { writeAll(frame(JSON.stringify({ ok: true, text: String(text) }))); }
const req = JSON.parse(readExactly(readExactly(4).readUInt32LE(0)).toString('utf8'));
)js";

inline std::string escaped(const std::string& body) { return std::string(kEscapedHead) + body; }

inline std::string request(const std::string& call, int timeout_ms = 10000) {
  std::string escaped_call;
  for (char c : call) {
    if (c == '"' || c == '\\') escaped_call += '\\';
    escaped_call += c;
  }
  return "{\"code\":\"\",\"call\":\"" + escaped_call + "\",\"timeout\":" + std::to_string(timeout_ms) + ",\"limit\":4096}";
}

}  // namespace v8host_test
