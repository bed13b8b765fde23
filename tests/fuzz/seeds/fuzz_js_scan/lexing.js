var _0x1a=['\x68\x65\x6c\x6c\x6f','\u4e2d\u6587',"a\"b",`t${1+{a:[2]}.a[0]}`];/* [ ( { */
var r=/[\/(]+/g, d=a/b/c, s='it\'s'; // ) ] }
(function(x,y){return x[y]}(_0x1a,0x1)); if(/\)/.test(s)){s+=String.fromCharCode(0x41)}
