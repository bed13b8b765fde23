// Module glue: both libraries publish through a CommonJS-style `exports` object when one exists.
var exports = {};
