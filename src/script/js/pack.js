// Base-62 word packer: every word of the (already minified) script is replaced by its base-62
// index into a word list, most frequent words first, and the result is wrapped in the classic
// eval(function(p,a,c,k,e,r){...}) decoder. Variable names are not shrunk.
function packBase62(n) {
  return (n < 62 ? '' : packBase62(parseInt(n / 62))) +
      ((n = n % 62) > 35 ? String.fromCharCode(n + 29) : n.toString(36));
}

function packEscape(s) {
  return s.replace(/\\/g, '\\\\').replace(/'/g, "\\'").replace(/\r/g, '\\r').replace(/\n/g, '\\n')
      .replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

function encode(input) {
  input = String(input);
  var wordPattern = /\b\w+\b/g;
  var counts = {};
  var order = [];
  var m;
  while ((m = wordPattern.exec(input)) !== null) {
    var w = '$' + m[0];
    if (!counts.hasOwnProperty(w)) {
      counts[w] = 0;
      order.push(m[0]);
    }
    counts[w]++;
  }
  // Most frequent first; ties keep their first appearance.
  var sorted = order.slice().sort(function (a, b) {
    var d = counts['$' + b] - counts['$' + a];
    return d !== 0 ? d : order.indexOf(a) - order.indexOf(b);
  });
  var n = sorted.length;
  var slots = new Array(n);
  var isCode = {};
  var i;
  for (i = 0; i < n; i++) isCode['$' + packBase62(i)] = i;
  // A word that is itself the code of a slot keeps that slot with an empty entry, so the decoder
  // leaves it as it is and no other word is ever decoded into it.
  var rest = [];
  for (i = 0; i < sorted.length; i++) {
    var word = sorted[i];
    if (isCode.hasOwnProperty('$' + word)) slots[isCode['$' + word]] = '';
    else rest.push(word);
  }
  var codeOf = {};
  var next = 0;
  for (i = 0; i < n; i++) {
    if (slots[i] === '') {
      codeOf['$' + packBase62(i)] = packBase62(i);
      continue;
    }
    var wrd = rest[next++];
    slots[i] = wrd;
    codeOf['$' + wrd] = packBase62(i);
  }
  var payload = input.replace(wordPattern, function (w) { return codeOf['$' + w]; });
  var decoder = "eval(function(p,a,c,k,e,r){e=function(c){return(c<a?'':e(parseInt(c/a)))+((c=c%a)>35?" +
      "String.fromCharCode(c+29):c.toString(36))};if(!''.replace(/^/,String)){while(c--)r[e(c)]=k[c]||e(c);" +
      "k=[function(e){return r[e]}];e=function(){return'\\\\w+'};c=1};while(c--)if(k[c])p=p.replace(" +
      "new RegExp('\\\\b'+e(c)+'\\\\b','g'),k[c]);return p}";
  return decoder + "('" + packEscape(payload) + "'," + 62 + "," + n + ",'" + slots.join('|') + "'.split('|'),0,{}))";
}
