// node's RegExp doing what the page's match does: a global exec loop over the whole text, with the
// page's default flags. Prints "pattern<TAB>matches<TAB>best milliseconds of the runs".
'use strict';
const fs = require('fs');
const [, , file, runs = '3'] = process.argv;
const text = fs.readFileSync(file, 'utf8');
for (const source of ['\\d+', '[\\u4e00-\\u9fa5]+']) {
  let best = Infinity;
  let count = 0;
  for (let r = 0; r < Number(runs); ++r) {
    const t0 = process.hrtime.bigint();
    const re = new RegExp(source, 'gim');
    let found = 0;
    let m;
    // Counting only: keeping 2.5 million match arrays costs node several times the search itself.
    while ((m = re.exec(text)) !== null) {
      ++found;
      if (m[0] === '') re.lastIndex++;
    }
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    best = Math.min(best, ms);
    count = found;
  }
  console.log(`${source}\t${count}\t${best.toFixed(1)}`);
}
