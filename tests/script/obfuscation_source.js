// A small signing script, the kind the workbench's users copy from a page, hidden by the samples.
function signRequest(user, nonce) {
  var config = { endpoint: 'https://api.example.com/v2/login', appKey: 'k3y-Alpha-77', salt: 'pepper&salt' };
  var parts = ['user=' + user, 'nonce=' + nonce, 'app=' + config.appKey];
  var text = parts.join('&') + '#' + config.salt;
  var digest = 0;
  for (var i = 0; i < text.length; i++) digest = (digest * 31 + text.charCodeAt(i)) % 1000000007;
  var stamp = 'ts:' + String(digest);
  return config.endpoint + '?sign=' + digest.toString(16) + '&mark=' + stamp + '&note=' + "it's \"quoted\"";
}
function encodePart(value) {
  var table = 'ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba';
  var out = '';
  for (var i = 0; i < value.length; i++) out += table.charAt(value.charCodeAt(i) % table.length);
  return 'enc(' + out + ')';
}
