// Runs CryptoJS 3.1.2 on a batch of cases for the differential test of our cipher service.
// Usage: node cryptojs_driver.js NODE_MODULES INPUT OUTPUT
// Each input line is TAB-separated; text fields are the hex of their UTF-8 bytes:
//   enc|dec  ALG  DATA  KEY  IV  MODE  PADDING  HEXKEY  HEXIV
//   rawenc   ALG  PLAINBYTES(hex of the bytes)  KEY  IV  MODE  PADDING  HEXKEY  HEXIV
//   penc|pdec  ALG  DATA  PASSPHRASE  -  MODE  PADDING  -  -   (the library's passphrase form)
// Each output line: "OK<TAB>hex of the UTF-8 result", "ERR" (the call threw) or "EMPTY" (see below).
'use strict';
const fs = require('fs');
const C = require(process.argv[2] + '/crypto-js');

const modes = [C.mode.CBC, C.mode.ECB, C.mode.CFB, C.mode.OFB, C.mode.CTR, C.mode.CTRGladman];
const pads = [C.pad.Pkcs7, C.pad.NoPadding, C.pad.ZeroPadding, C.pad.Iso10126, C.pad.Iso97971, C.pad.AnsiX923];
const algs = { AES: C.AES, DES: C.DES, '3DES': C.TripleDES };

function str(hex) { return Buffer.from(hex, 'hex').toString('utf8'); }

// The wrappers the cipher scripts carry: index normalisation, hex or UTF-8 key and IV, ECB
// without an IV, Base64 out when encrypting and UTF-8 text out when decrypting.
function index(text) {
  if (text === '') return 0;
  let n = parseInt(text, 10);
  if (isNaN(n) || n >= 6 || n <= -1) n = 0;
  return n;
}
function words(text, flag) { return flag === '1' ? C.enc.Hex.parse(text) : C.enc.Utf8.parse(text); }
function cfgOf(mode, padding, iv) {
  const cfg = { mode: modes[mode], padding: pads[padding] };
  if (mode !== 1) cfg.iv = iv;
  return cfg;
}

function run(f) {
  const [op, alg, dataHex, keyHex, ivHex, modeText, padText, hexkey, hexiv] = f;
  const cipher = algs[alg];
  const mode = index(modeText);
  const padding = index(padText);
  const key = words(str(keyHex), hexkey);
  const iv = words(str(ivHex), hexiv);
  if (op === 'enc') return cipher.encrypt(str(dataHex), key, cfgOf(mode, padding, iv)).toString();
  // The passphrase form goes through the library's own entry points: a fresh salt each time.
  if (op === 'penc') return cipher.encrypt(str(dataHex), str(keyHex), { mode: modes[mode], padding: pads[padding] }).toString();
  if (op === 'pdec') {
    return cipher.decrypt(str(dataHex), str(keyHex), { mode: modes[mode], padding: pads[padding] }).toString(C.enc.Utf8);
  }
  if (op === 'rawenc') {
    return cipher.encrypt(C.enc.Hex.parse(dataHex), key, cfgOf(mode, padding, iv)).toString();
  }
  const data = str(dataHex);
  if (padding === 2 || padding === 4) {
    // The library's zero-byte unpadding never ends on data of zero bytes only; the service
    // defines that result as empty text, so such cases are answered from the unpadded bytes.
    const raw = cipher.decrypt(data, key, cfgOf(mode, 1, iv));
    let nonzero = false;
    for (let i = 0; i < raw.sigBytes; i++) {
      if ((raw.words[i >>> 2] >>> (24 - (i % 4) * 8)) & 0xff) { nonzero = true; break; }
    }
    if (!nonzero) return null;
  }
  return cipher.decrypt(data, key, cfgOf(mode, padding, iv)).toString(C.enc.Utf8);
}

const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((l) => l.length);
const out = [];
for (const line of lines) {
  try {
    const r = run(line.split('\t'));
    out.push(r === null ? 'EMPTY' : 'OK\t' + Buffer.from(r, 'utf8').toString('hex'));
  } catch (e) {
    out.push('ERR');
  }
}
fs.writeFileSync(process.argv[4], out.join('\n') + '\n');
