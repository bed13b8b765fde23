// Runs inside the node child: reads framed requests on stdin, evaluates them in a fresh vm context
// each time, and answers with framed JSON on stdout. Frames are a 4-byte little-endian length + UTF-8.
'use strict';
const vm = require('vm');
let pending = Buffer.alloc(0);

function reply(obj) {
  const body = Buffer.from(JSON.stringify(obj), 'utf8');
  const head = Buffer.alloc(4);
  head.writeUInt32LE(body.length, 0);
  process.stdout.write(Buffer.concat([head, body]));
}

function lineOf(text, n) {
  const lines = String(text).split(/\r\n|\n|\r/);
  return n >= 1 && n <= lines.length ? lines[n - 1] : '';
}

// Where the error happened in the script itself: the first stack position inside "code", or the
// syntax error's own position there.
function locate(err, code) {
  const stack = (err && typeof err.stack === 'string') ? err.stack : '';
  const m = /\bmoheng-code\.js:(\d+)(?::(\d+))?/.exec(stack);
  if (m) return { line: Number(m[1]), source: lineOf(code, Number(m[1])) };
  return { line: 0, source: '' };
}

function describe(err) {
  if (err && typeof err === 'object' && 'name' in err && 'message' in err) {
    try { return String(err.name) + ': ' + String(err.message); } catch (e) { /* fall through */ }
  }
  try { return 'Uncaught ' + String(err); } catch (e) { return 'Uncaught exception'; }
}

// Code that a script builds at run time (new Function, as decoded JSFuck does) has no line in the
// tab; the context remembers the last such body so an error inside it can show the decoded code.
const kRecorder = `(function () {
  var Original = Function;
  var bodies = [];
  var Recording = new Proxy(Original, {
    apply: function (t, self, args) { bodies.push(String(args.length ? args[args.length - 1] : '')); return Reflect.apply(t, self, args); },
    construct: function (t, args, nt) { bodies.push(String(args.length ? args[args.length - 1] : '')); return Reflect.construct(t, args); }
  });
  Object.defineProperty(Original.prototype, 'constructor', { value: Recording, writable: true, configurable: true });
  Object.defineProperty(this, 'Function', { value: Recording, writable: true, configurable: true });
  return bodies;
}).call(this)`;

function run(req) {
  const code = req.code;
  const call = req.call;
  const timeout = req.timeout > 0 ? req.timeout : undefined;
  // A null-prototype sandbox: no object of node's own realm is reachable from the script.
  const context = vm.createContext(Object.create(null), { microtaskMode: 'afterEvaluate', codeGeneration: { strings: true, wasm: false } });
  const bodies = vm.runInContext(kRecorder, context, { filename: 'moheng-recorder.js' });
  try {
    vm.runInContext(code, context, { filename: 'moheng-code.js', timeout });
  } catch (err) {
    return failure(err, code, call, 'code', bodies);
  }
  let value;
  try {
    value = vm.runInContext(call, context, { filename: 'moheng-call.js', timeout });
  } catch (err) {
    return failure(err, code, call, 'call', bodies);
  }
  try {
    return { ok: true, text: String(value) };
  } catch (err) {
    return failure(err, code, call, 'call');
  }
}

function failure(err, code, call, where, bodies) {
  const place = locate(err, code);
  // Inside a run-time built function: its body's line (the function text starts two lines above it).
  const frames = (err && typeof err.stack === 'string' ? err.stack : '').split('\n').filter((l) => /^\s+at /.test(l));
  const built = /<anonymous>:(\d+):\d+\)$/.exec(frames.length ? frames[0] : '');
  if (built && bodies && bodies.length) {
    place.source = lineOf(bodies[bodies.length - 1], Math.max(1, Number(built[1]) - 2));
  }
  let desc = describe(err);
  if (err && err.code === 'ERR_SCRIPT_EXECUTION_TIMEOUT') desc = 'Script execution timed out';
  return {
    ok: false, line: place.line, description: desc,
    source: place.line > 0 || place.source ? place.source : (where === 'call' ? call : lineOf(code, 1)),
  };
}

process.stdin.on('data', (chunk) => {
  pending = Buffer.concat([pending, chunk]);
  while (pending.length >= 4) {
    const n = pending.readUInt32LE(0);
    if (pending.length < 4 + n) return;
    const body = pending.subarray(4, 4 + n).toString('utf8');
    pending = pending.subarray(4 + n);
    let answer;
    try {
      answer = run(JSON.parse(body));
    } catch (err) {
      answer = { ok: false, line: 0, description: describe(err), source: '' };
    }
    reply(answer);
  }
});
process.stdin.on('end', () => process.exit(0));
