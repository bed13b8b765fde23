// The layers below the vm context, seen from a script that got past it and holds all of node: no
// files, no network, no other processes, no signal to the host, a fresh child for every run, and
// replies it cannot use to confuse the host.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "codec/qt_text.h"
#include "node_child.h"
#include "script/v8_host.h"
#include "support.h"

using v8host::NodeChild;
using v8host_test::escaped;
using v8host_test::request;

namespace {

// A listening socket on loopback that a connection from the sandbox would reach.
struct Listener {
  // fd and port stay at -1 and 0 if any step of the setup fails; the test asserts a positive port
  // before relying on the listener.
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The zeroed address has port 0, so the kernel picks a free loopback port, which getsockname
    // reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 4) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  // The socket is non-blocking, so accept fails at once when nothing connected instead of waiting;
  // a pending connection closes immediately and counts as reached.
  bool reached() const {
    const int c = accept(fd, nullptr, nullptr);
    if (c >= 0) close(c);
    return c >= 0;
  }
};

TEST(Sandbox, AnEscapedScriptCanReachNoFileNetworkProcessOrHost) {
  REQUIRE_SANDBOX();
  // The directory name carries this process's id, so concurrent test processes do not share the
  // secret or the target file.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("moheng-sandbox-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string secret = (dir / "secret.txt").string();
  const std::string target = (dir / "written.txt").string();
  { std::ofstream(secret) << "the user's secret"; }
  Listener listener;
  ASSERT_GT(listener.port, 0);

  // The script takes paths and port from the call and tries each forbidden action in turn. It
  // records 'allowed: ' with up to 60 characters of the result, or 'denied: ' with the error's
  // code or name, then replies with the record as JSON.
  NodeChild child(escaped(R"js(
const out = {};
async function attempt(name, fn) {
  try { out[name] = 'allowed: ' + String(await fn()).slice(0, 60); }
  catch (e) { out[name] = 'denied: ' + (e && (e.code || e.name)); }
}
(async () => {
  const [secret, target, port] = JSON.parse(req.call);
  await attempt('read', () => fs.readFileSync(secret, 'utf8'));
  await attempt('write', () => { fs.writeFileSync(target, 'x'); return 'written'; });
  await attempt('spawn', () => {
    const r = require('child_process').spawnSync('/bin/sh', ['-c', 'echo started']);
    if (r.error) throw r.error;
    return r.stdout;
  });
  await attempt('connect', () => new Promise((resolve, reject) => {
    const s = require('net').connect(port, '127.0.0.1');
    s.on('connect', () => { s.destroy(); resolve('connected'); });
    s.on('error', reject);
  }));
  await attempt('udp', () => new Promise((resolve, reject) => {
    const s = require('dgram').createSocket('udp4');
    s.on('error', reject);
    s.send('x', port, '127.0.0.1', (e) => (e ? reject(e) : resolve('sent')));
  }));
  await attempt('signal host', () => { process.kill(process.ppid, 0); return 'may signal ' + process.ppid; });
  reply(JSON.stringify(out));
  process.exit(0);
})();
)js"));
  // The call is the JSON array [secret, target, port], which the script destructures from
  // req.call; request() escapes its quotes so it travels as one JSON string.
  const QJsonDocument call_doc(QJsonArray{QString::fromStdString(secret), QString::fromStdString(target), listener.port});
  const std::string call = call_doc.toJson(QJsonDocument::Compact).toStdString();
  const auto outcome = child.run(request(call), 30000);
  ASSERT_EQ(outcome.kind, NodeChild::Outcome::Reply) << outcome.detail;
  const QJsonObject r = QJsonDocument::fromJson(outcome.reply.text.toUtf8()).object();
  for (const char* name : {"read", "write", "spawn", "connect", "udp", "signal host"}) {
    EXPECT_TRUE(r.value(QLatin1String(name)).toString().startsWith(QLatin1String("denied: ")))
        << name << ": " << r.value(QLatin1String(name)).toString().toStdString();
  }
  // The file system and the listener are also checked from outside, so an action that succeeded
  // while reporting a denial is still caught.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(listener.reached());
  std::filesystem::remove_all(dir);
}

TEST(Sandbox, EveryRunHasAChildOfItsOwn) {
  REQUIRE_SANDBOX();
  // The first run leaves a mark in node's own realm and in its memory; the next run finds neither.
  NodeChild child(escaped(R"js(
const before = (globalThis.__left || 'clean') + ',' + (process.env.MOHENG_LEFT || 'clean');
globalThis.__left = 'left behind';
process.env.MOHENG_LEFT = 'left behind';
reply(before);
)js"));
  // Both runs use the same NodeChild. If the second reused the first's process, its globalThis or
  // environment would show 'left behind' instead of 'clean'.
  for (int run = 0; run < 2; ++run) {
    const auto o = child.run(request("1"), 30000);
    ASSERT_EQ(o.kind, NodeChild::Outcome::Reply) << o.detail;
    EXPECT_EQ(o.reply.text, QStringLiteral("clean,clean")) << run;
  }
}

TEST(Sandbox, RepliesAScriptForgesConfuseNoOtherRun) {
  REQUIRE_SANDBOX();
  // Each script answers "normal" properly and misbehaves otherwise.
  struct Case {
    const char* name;
    const char* body;
    NodeChild::Outcome::Kind kind;
    const char* detail;
  };
  // The detail is matched as a substring, and an empty one always matches because find('') returns
  // 0.
  const Case cases[] = {
      {"two frames for one request", "reply('forged ' + req.call); reply('late ' + req.call);", NodeChild::Outcome::Reply, ""},
      {"a header of 0xFFFFFFF0", "writeAll(Buffer.from([0xf0, 0xff, 0xff, 0xff])); setInterval(() => {}, 1000);",
       NodeChild::Outcome::BadReply, "longer than"},
      {"a frame that is not a reply", "writeAll(frame('{\"ok\":\"yes\"}'));", NodeChild::Outcome::BadReply, "malformed"},
      {"half a frame, then the end", "writeAll(frame('{\"ok\":true,\"text\":\"x\"}').subarray(0, 9)); process.exit(3);",
       NodeChild::Outcome::Ended, "exit status 3"},
      {"no answer at all", "setInterval(() => {}, 1000);", NodeChild::Outcome::TimedOut, ""},
  };
  for (const Case& c : cases) {
    NodeChild child(escaped(std::string("if (req.call === 'normal') reply('normal'); else { ") + c.body + " }"));
    // The silent case gets 1.5 s so its timeout arrives quickly; the others have 30 s to reach
    // their outcome.
    const auto bad = child.run(request("first"), c.kind == NodeChild::Outcome::TimedOut ? 1500 : 30000);
    EXPECT_EQ(bad.kind, c.kind) << c.name << ": " << bad.detail;
    EXPECT_NE(bad.detail.find(c.detail), std::string::npos) << c.name << ": " << bad.detail;
    // Only the first frame answers the request; the late frame must not be taken as the reply to
    // the next request.
    if (c.kind == NodeChild::Outcome::Reply) EXPECT_EQ(bad.reply.text, QStringLiteral("forged first")) << c.name;
    // The same NodeChild then serves a normal request, so nothing the bad run left behind may show
    // up in it: not a late frame, a half header or a hung child.
    const auto next = child.run(request("normal"), 30000);
    ASSERT_EQ(next.kind, NodeChild::Outcome::Reply) << c.name << ": " << next.detail;
    EXPECT_EQ(next.reply.text, QStringLiteral("normal")) << c.name;
  }
}

TEST(Sandbox, AStopEndsTheRunAtOnceAndTheNextRunIsServed) {
  REQUIRE_SANDBOX();
  // Stopped while the sandbox is still being planned (prepared) and once the child is there.
  for (const bool prepared : {true, false}) {
    NodeChild child(escaped("if (req.call === 'normal') reply('normal'); else setInterval(() => {}, 1000);"));
    if (prepared) child.prepare();
    else child.plan();
    // The eventfd is signalled before the run starts, so the run must see the stop as soon as it
    // begins waiting.
    const int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(stop, 0);
    const uint64_t one = 1;
    ASSERT_EQ(write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    // Without the stop this run would wait its full minute for an answer that never comes.
    const auto stopped = child.run(request("spin"), 60000, stop);
    EXPECT_EQ(stopped.kind, NodeChild::Outcome::Stopped) << prepared << ": " << stopped.detail;
    uint64_t count = 0;
    // Reading resets the eventfd counter to zero; without this the next run would find the stop
    // still raised and end at once.
    ASSERT_EQ(read(stop, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    // The same, now cleared, descriptor is passed so the next run still watches for a stop but is
    // not stopped.
    const auto next = child.run(request("normal"), 30000, stop);
    ASSERT_EQ(next.kind, NodeChild::Outcome::Reply) << prepared << ": " << next.detail;
    EXPECT_EQ(next.reply.text, QStringLiteral("normal"));
    close(stop);
  }
}

TEST(Sandbox, RefusesANodeItCannotSandbox) {
  const std::string node = v8host::find_node();
  ASSERT_FALSE(node.empty()) << "node is not installed (scripts/setup installs it)";
  const char* saved = std::getenv("MOHENG_BWRAP");
  const std::string saved_value = saved ? saved : "";
  // Bubblewrap is switched off through the variable that without_bubblewrap() reads. The old value
  // is restored right after the run, before any assertion could return early and leave it changed.
  setenv("MOHENG_BWRAP", "none", 1);
  const v8host::SandboxPlan& plan = v8host::sandbox_plan(node);
  script::V8Host host(v8host_test::plugin_image());
  host.initialize();
  bool failed = false;
  const Text text = host.execute("", "6*7", false, &failed);
  host.uninitialize();
  if (saved) setenv("MOHENG_BWRAP", saved_value.c_str(), 1);
  else unsetenv("MOHENG_BWRAP");

  // Which branch applies depends on whether this node has a permission model; both branches check
  // the host's result against the plan computed with bubblewrap off.
  if (plan.permission_model) {
    // The permission model and the system-call filter still hold without bubblewrap.
    EXPECT_TRUE(plan.usable()) << plan.reason;
    EXPECT_FALSE(plan.bubblewrap);
    EXPECT_FALSE(failed);
    EXPECT_EQ(text, "42");
  } else {
    EXPECT_FALSE(plan.usable());
    EXPECT_NE(plan.reason.find("权限模型"), std::string::npos) << plan.reason;
    EXPECT_NE(plan.reason.find("bubblewrap"), std::string::npos) << plan.reason;
    EXPECT_TRUE(failed);
    // The host's error text is GBK-encoded, so the expected phrase is converted with codec::gbk
    // before searching; the ASCII word needs no conversion.
    EXPECT_NE(text.find(codec::gbk("V8沙箱不可用")), Text::npos);
    EXPECT_NE(text.find("bubblewrap"), Text::npos);
  }
}

}  // namespace
