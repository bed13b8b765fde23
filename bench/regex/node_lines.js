// The peer a user would write in node: every match of /\d+/g in a UTF-8 file, printed as moheng-cli
// regex match prints it ("number TAB match LF"), in large writes.
'use strict';
const fs = require('fs');
const text = fs.readFileSync(0, 'utf8');
const re = /\d+/g;
const parts = [];
let size = 0;
let n = 0;
for (let m; (m = re.exec(text)) !== null;) {
  const line = `${++n}\t${m[0]}\n`;
  parts.push(line);
  size += line.length;
  if (size >= 1 << 20) {
    fs.writeSync(1, parts.join(''));
    parts.length = 0;
    size = 0;
  }
}
if (parts.length) fs.writeSync(1, parts.join(''));
