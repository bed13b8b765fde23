// The same 36-combination decrypt search with crypto-js 3.1.2 in node, for the benchmark.
// Usage: node search_node.js NODE_MODULES RUNS  -> prints the mean milliseconds per search.
'use strict';
const C = require(process.argv[2] + '/crypto-js');
const runs = parseInt(process.argv[3] || '5', 10);
const modes = [C.mode.CBC, C.mode.ECB, C.mode.CFB, C.mode.OFB, C.mode.CTR, C.mode.CTRGladman];
const pads = [C.pad.Pkcs7, C.pad.NoPadding, C.pad.ZeroPadding, C.pad.Iso10126, C.pad.Iso97971, C.pad.AnsiX923];
const line = 'The quick brown fox jumps over the lazy dog 0123456789.\n';
let text = '';
while (text.length < 65536) text += line;
text = text.substring(0, 65536);
const key = C.enc.Utf8.parse('1234567890123456');
const iv = C.enc.Utf8.parse('abcdefghijklmnop');
const cipher = C.AES.encrypt(text, key, { iv: iv, mode: C.mode.CBC, padding: C.pad.Pkcs7 }).toString();

function search() {
  let lines = 0;
  for (let m = 0; m < 6; m++) {
    for (let p = 0; p < 6; p++) {
      const cfg = { mode: modes[m], padding: pads[p] };
      if (m !== 1) cfg.iv = C.enc.Utf8.parse('abcdefghijklmnop');
      let result = '';
      try {
        result = C.AES.decrypt(cipher, C.enc.Utf8.parse('1234567890123456'), cfg).toString(C.enc.Utf8);
      } catch (e) {
        result = '';
      }
      if (result.length) lines++;
    }
  }
  return lines;
}

search();  // warm-up
const t0 = process.hrtime.bigint();
for (let i = 0; i < runs; i++) search();
const ms = Number(process.hrtime.bigint() - t0) / 1e6 / runs;
console.log(ms.toFixed(2));
