// A signing function of the kind a page runs before it sends a request.
function getSign(text) {
  var sum = 0;
  for (var i = 0; i < text.length; i++) sum = (sum * 31 + text.charCodeAt(i)) % 1000000007;
  return text + "-" + sum;
}
