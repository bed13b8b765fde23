// Runs inside the sandboxed node child, once: reads one framed request on descriptor 3, evaluates
// it in a fresh vm context, writes one framed reply on descriptor 3 and exits, so nothing a script
// does outlives its own run. Frames are a 4-byte little-endian length + UTF-8 JSON. Standard input
// and output lead nowhere.
//
// vm is no security boundary by itself; this file only keeps node's own objects out of the
// script's hands. node runs with code generation from strings disallowed and its intrinsics frozen
// in this (the main) realm, under the permission model where node has one and an operating-system
// sandbox set up by the host.
'use strict';
const vm = require('vm');
const fs = require('fs');
const { isNativeError } = require('util').types;
const { performance } = require('perf_hooks');

const kChannel = 3;
// Notes are a short report; they never grow the reply past what the host accepts.
const kNotesLimit = 65536;

function readExactly(n) {
  const buf = Buffer.alloc(n);
  let got = 0;
  while (got < n) {
    const r = fs.readSync(kChannel, buf, got, n - got, null);
    if (r === 0) process.exit(0);
    got += r;
  }
  return buf;
}

function send(obj) {
  const body = Buffer.from(JSON.stringify(obj), 'utf8');
  const frame = Buffer.alloc(4 + body.length);
  frame.writeUInt32LE(body.length, 0);
  body.copy(frame, 4);
  let sent = 0;
  while (sent < frame.length) sent += fs.writeSync(kChannel, frame, sent, frame.length - sent);
}

function lineOf(text, n) {
  const lines = String(text).split(/\r\n|\n|\r/);
  return n >= 1 && n <= lines.length ? lines[n - 1] : '';
}

// Cuts a text to `limit` UTF-16 units without splitting a surrogate pair: the caller's buffer
// holds no more characters than that, and the reply stays small.
function cut(text, limit) {
  if (text.length <= limit) return text;
  let n = limit;
  const c = text.charCodeAt(n - 1);
  if (c >= 0xd800 && c <= 0xdbff) n -= 1;
  return text.slice(0, n);
}

// Helpers made inside the context before any script code runs: values the script produced are
// only ever touched there, so a getter, a toString or Error.prepareStackTrace of the script sees
// objects of its own realm. Each returns primitives (checked by the caller).
const kHelpers = `(function (S) {
  'use strict';
  function text(v) { return S(v); }
  function describe(err) {
    var desc = '', stack = '', code = '';
    try { if (err && typeof err.stack === 'string') stack = err.stack; } catch (e) { stack = ''; }
    try { if (err && typeof err.code === 'string') code = err.code; } catch (e) { code = ''; }
    if (err && typeof err === 'object') {
      try { if ('name' in err && 'message' in err) desc = S(err.name) + ': ' + S(err.message); } catch (e) { desc = ''; }
    }
    if (desc === '') {
      try { desc = 'Uncaught ' + S(err); } catch (e) { desc = 'Uncaught exception'; }
    }
    return [desc, stack, code];
  }
  return [text, describe];
})(String)`;

// Code that a script builds at run time (new Function, as decoded JSFuck does) has no line in the
// tab; the context remembers the last such body so an error inside it can show the decoded code.
const kRecorder = `(function () {
  var Original = Function;
  var bodies = [];
  var S = String;
  var Recording = new Proxy(Original, {
    apply: function (t, self, args) { bodies.push(S(args.length ? args[args.length - 1] : '')); return Reflect.apply(t, self, args); },
    construct: function (t, args, nt) { bodies.push(S(args.length ? args[args.length - 1] : '')); return Reflect.construct(t, args); }
  });
  Object.defineProperty(Original.prototype, 'constructor', { value: Recording, writable: true, configurable: true });
  Object.defineProperty(this, 'Function', { value: Recording, writable: true, configurable: true });
  return function last() { return bodies.length ? bodies[bodies.length - 1] : ''; };
}).call(this)`;

// Where the error happened in the script itself: the first stack position inside "code", or the
// syntax error's own position there.
function locate(stack, code) {
  const m = /\bmoheng-code\.js:(\d+)(?::(\d+))?/.exec(stack);
  if (m) return { line: Number(m[1]), source: lineOf(code, Number(m[1])) };
  return { line: 0, source: '' };
}

function run(req) {
  const code = typeof req.code === 'string' ? req.code : '';
  const call = typeof req.call === 'string' ? req.call : '';
  const prelude = typeof req.prelude === 'string' ? req.prelude : '';
  // Run after the code and after the call (a browser environment runs its queued timers there);
  // the epilogue's value comes back as notes beside the result, whatever the call came to.
  const interlude = typeof req.interlude === 'string' ? req.interlude : '';
  const epilogue = typeof req.epilogue === 'string' ? req.epilogue : '';
  const timeout = Number.isInteger(req.timeout) && req.timeout > 0 ? req.timeout : undefined;
  const limit = Number.isInteger(req.limit) && req.limit > 0 ? req.limit : 1024;

  const started = performance.now();
  // A null-prototype sandbox, created for this one script.
  const context = vm.createContext(Object.create(null), {
    codeGeneration: { strings: true, wasm: false },
    microtaskMode: 'afterEvaluate',
  });
  const ContextError = vm.runInContext('Error', context);
  // import() is refused with an error of the script's own realm: node's own error would carry
  // node's realm (and its Function) into the script.
  const refuseImport = () => { throw new ContextError('import() is not available'); };
  const [toText, describe] = vm.runInContext(kHelpers, context);
  const lastBuilt = vm.runInContext(kRecorder, context);

  function failure(err, where, native) {
    let desc;
    let stack;
    let errCode;
    if (native) {
      // Raised by node itself (a syntax error while compiling, the time limit): no script value.
      desc = String(err.name) + ': ' + String(err.message);
      stack = typeof err.stack === 'string' ? err.stack : '';
      errCode = err.code;
    } else {
      const d = describe(err);
      desc = typeof d[0] === 'string' ? d[0] : 'Uncaught exception';
      stack = typeof d[1] === 'string' ? d[1] : '';
      errCode = d[2];
    }
    // node raises the time limit inside the script's own realm.
    if (errCode === 'ERR_SCRIPT_EXECUTION_TIMEOUT') desc = 'Script execution timed out';
    const place = locate(stack, code);
    if (where === 'prelude') {
      // The environment script is not in the tab: its own line is shown, under its own name.
      const m = /\bmoheng-prelude\.js:(\d+)/.exec(stack);
      return { ok: false, line: 0, description: cut('浏览器环境脚本出错：' + desc, limit),
               source: cut(m ? lineOf(prelude, Number(m[1])) : '', limit) };
    }
    // Inside a run-time built function: its body's line (the function text starts two lines above it).
    const frames = stack.split('\n').filter((l) => /^\s+at /.test(l));
    const built = /<anonymous>:(\d+):\d+\)$/.exec(frames.length ? frames[0] : '');
    if (built && !native) {
      const body = lastBuilt();
      if (typeof body === 'string' && body !== '') place.source = lineOf(body, Math.max(1, Number(built[1]) - 2));
    }
    const source = place.line > 0 || place.source ? place.source : where === 'call' ? call : lineOf(code, 1);
    return { ok: false, line: place.line, description: cut(desc, limit), source: cut(source, limit) };
  }

  function evaluate(source, filename, where) {
    let script;
    try {
      script = new vm.Script(source, { filename, importModuleDynamically: refuseImport });
    } catch (err) {
      return { failed: failure(err, where, true) };
    }
    // One time limit for the whole run: each stage gets what the stages before it left.
    const left = timeout === undefined ? undefined : Math.max(1, Math.ceil(started + timeout - performance.now()));
    try {
      return { value: script.runInContext(context, { timeout: left, displayErrors: false }) };
    } catch (err) {
      const native = isNativeError(err) && err instanceof Error;
      return { failed: failure(err, where, native) };
    }
  }

  // The epilogue's value as text, or '' when it fails: notes never turn a result into an error.
  function notes() {
    if (epilogue === '') return '';
    const e = evaluate(epilogue, 'moheng-epilogue.js', 'epilogue');
    if (e.failed) return '';
    try {
      const t = toText(e.value);
      return typeof t === 'string' ? cut(t, kNotesLimit) : '';
    } catch (err) {
      return '';
    }
  }
  function withNotes(reply) {
    const n = notes();
    if (n !== '') reply.notes = n;
    return reply;
  }

  if (prelude !== '') {
    const p = evaluate(prelude, 'moheng-prelude.js', 'prelude');
    if (p.failed) return p.failed;
  }
  const c = evaluate(code, 'moheng-code.js', 'code');
  if (c.failed) return withNotes(c.failed);
  if (interlude !== '') evaluate(interlude, 'moheng-interlude.js', 'interlude');
  const v = evaluate(call, 'moheng-call.js', 'call');
  if (v.failed) return withNotes(v.failed);
  let text;
  try {
    text = toText(v.value);
  } catch (err) {
    return withNotes(failure(err, 'call', false));
  }
  return withNotes({ ok: true, text: cut(typeof text === 'string' ? text : '', limit) });
}

const head = readExactly(4);
const request = JSON.parse(readExactly(head.readUInt32LE(0)).toString('utf8'));
send(run(request));
process.exit(0);
