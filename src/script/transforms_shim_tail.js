// Entry points of the beautify-and-minify library.
var js_beautify = exports.js_beautify;
// jsmin 1.0.1 starts reading as if nothing came before the text; the port these entry points were
// made for started after a line end, so its result began with one (before text that opens with a
// letter, digit or bracket) and its callers drop that first character. A leading line feed in the
// input gives the same start state.
function ysjs(str) { return jsmin("\n" + (str === undefined ? "" : str), 2); }
