// Writes the benchmark text (UTF-8): Chinese sentences with prices, dates, phone numbers and some
// ASCII markup, about 64 MiB, the same bytes on every run.
'use strict';
const fs = require('fs');
const [, , out, mib = '64'] = process.argv;
const target = Number(mib) * 1024 * 1024;
const words = ['价格', '订单编号', '商品', '北京市', '用户名', '手机号码', '发货时间', '数量', '备注：无',
  '<td class="price">', '</td>', 'item', 'id=', '，', '。', ' ', '\r\n', '年', '月', '日', '元'];
let seed = 12345;
const rand = (n) => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed % n; };
const chunks = [];
let size = 0;
while (size < target) {
  let line = '';
  for (let k = 0; k < 40; ++k) {
    line += rand(3) === 0 ? String(rand(100000)) : words[rand(words.length)];
  }
  line += '\r\n';
  chunks.push(line);
  size += Buffer.byteLength(line);
}
fs.writeFileSync(out, chunks.join(''));
