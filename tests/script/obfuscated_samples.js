// Writes the obfuscated samples the deobfuscation tests read: a script packed by each packer
// variant (our own packer below, written from the format: a dictionary of words, keys counted in
// a radix, a decoder wrapped in eval) and the same script through javascript-obfuscator at its
// presets. Usage: node obfuscated_samples.js NODE_MODULES OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [nodeModules, outDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });

const source = fs.readFileSync(path.join(__dirname, 'obfuscation_source.js'), 'utf8');

// ---- packer ------------------------------------------------------------------------------------

// The key of word number c in radix a, the way each decoder below spells it.
function keyOf(c, a) {
  if (a === 95) return (c < a ? '' : keyOf(Math.floor(c / a), a)) + String.fromCharCode((c % a) + 161);
  if (a <= 36) return c.toString(a);
  return (c < a ? '' : keyOf(Math.floor(c / a), a)) + ((c % a) > 35 ? String.fromCharCode((c % a) + 29) : (c % a).toString(36));
}

function quoteForPacker(text) {
  return "'" + text.replace(/\\/g, '\\\\').replace(/'/g, "\\'").replace(/\r/g, '\\r').replace(/\n/g, '\\n') + "'";
}

// Decoders as they are met in the wild; P names the six parameters so they can be renamed.
function decoder(variant, P) {
  const [p, a, c, k, e, d] = P;
  const encode = variant.radix === 95
    ? `${e}=function(${c}){return(${c}<${a}?'':${e}(${c}/${a}))+String.fromCharCode(${c}%${a}+161)};`
    : variant.radix <= 10 ? `${e}=String;`
    : variant.radix <= 36 ? `${e}=function(${c}){return ${c}.toString(36)};`
    : `${e}=function(${c}){return(${c}<${a}?'':${e}(parseInt(${c}/${a})))+((${c}=${c}%${a})>35?String.fromCharCode(${c}+29):${c}.toString(36))};`;
  const word = variant.radix === 95 ? "'[\\xa1-\\xff]+'" : "'\\\\w+'";
  const bounded = (x) => (variant.radix === 95 ? x : `'\\\\b'+${x}+'\\\\b'`);
  if (variant.braced) {
    return `function(${P.join(',')}){${encode}if(!''.replace(/^/,String)){while(${c}--){${d}[${e}(${c})]=${k}[${c}]||${e}(${c})}` +
      `${k}=[function(${e}){return ${d}[${e}]}];${e}=function(){return${word}};${c}=1};` +
      `while(${c}--){if(${k}[${c}]){${p}=${p}.replace(new RegExp(${bounded(`${e}(${c})`)},'g'),${k}[${c}])}}return ${p}}`;
  }
  return `function(${P.join(',')}){${encode}if(!''.replace(/^/,String)){while(${c}--)${d}[${e}(${c})]=${k}[${c}]||${e}(${c});` +
    `${k}=[function(${e}){return ${d}[${e}]}];${e}=function(){return${word}};${c}=1};` +
    `while(${c}--)if(${k}[${c}])${p}=${p}.replace(new RegExp(${bounded(`${e}(${c})`)},'g'),${k}[${c}]);return ${p}}`;
}

function pack(script, variant) {
  const counts = new Map();
  for (const w of script.match(/\b\w+\b/g) || []) counts.set(w, (counts.get(w) || 0) + 1);
  const words = [...counts.keys()].sort((x, y) => counts.get(y) - counts.get(x) || (x < y ? -1 : 1));
  const keys = new Map(words.map((w, i) => [w, keyOf(i, variant.radix)]));
  const payload = script.replace(/\b\w+\b/g, (w) => keys.get(w));
  const P = variant.params || ['p', 'a', 'c', 'k', 'e', 'd'];
  return `eval(${decoder(variant, P)}(${quoteForPacker(payload)},${variant.radix},${words.length},` +
    `${quoteForPacker(words.join('|'))}.split('|'),0,{}))\n`;
}

const variants = {
  'packer-classic62': { radix: 62, braced: true },
  'packer-r62': { radix: 62, params: ['p', 'a', 'c', 'k', 'e', 'r'] },
  'packer-renamed62': { radix: 62, braced: true, params: ['h', 'u', 'n', 't', 'e', 'r'] },
  'packer-base10': { radix: 10 },
  'packer-base36': { radix: 36, params: ['x', 'y', 'z', 'w', 'v', 'u'] },
  'packer-base95': { radix: 95, braced: true },
};
for (const [name, variant] of Object.entries(variants)) fs.writeFileSync(path.join(outDir, name + '.js'), pack(source, variant));
fs.writeFileSync(path.join(outDir, 'packer-twice.js'), pack(pack(source, variants['packer-classic62']), variants['packer-base36']));

// ---- string arrays -----------------------------------------------------------------------------

const obfuscator = require(path.join(nodeModules, 'javascript-obfuscator'));
for (const preset of ['default', 'low-obfuscation', 'medium-obfuscation', 'high-obfuscation']) {
  // The presets place a share of the strings in the array at random; a threshold of 1 puts every
  // one there, so each literal of the source has to come back.
  const code = obfuscator.obfuscate(source, { optionsPreset: preset, seed: 7, stringArrayThreshold: 1 }).getObfuscatedCode();
  fs.writeFileSync(path.join(outDir, 'obfuscator-' + preset + '.js'), code);
}

// ---- character-art encoders --------------------------------------------------------------------

// JJencode's form: the digits and letters are properties of one global object, the payload is a
// string of octal escapes assembled from them, and Function (reached through a number's
// constructor) first builds that string, then runs it.
function jjencode(name, text) {
  const digits = ['___', '__$', '_$_', '_$$', '$__', '$_$', '$$_', '$$$'];
  const hexLetters = { a: '$_$_', b: '$_$$', c: '$$__', d: '$$_$', e: '$$$_', f: '$$$$' };
  let payload = '';
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 128) {
      payload += '"\\\\"+' + code.toString(8).split('').map((d) => name + '.' + digits[Number(d)]).join('+') + '+';
    } else {
      payload += '"\\\\"+' + name + '._+' + code.toString(16).padStart(4, '0').split('')
        .map((h) => name + '.' + (h in hexLetters ? hexLetters[h] : digits[Number(h)])).join('+') + '+';
    }
  }
  const $ = name;
  return `${$}=~[];${$}={___:++${$},$$$$:(![]+"")[${$}],__$:++${$},$_$_:(![]+"")[${$}],_$_:++${$},$_$$:({}+"")[${$}],` +
    `$$_$:(${$}[${$}]+"")[${$}],_$$:++${$},$$$_:(!""+"")[${$}],$__:++${$},$_$:++${$},$$__:({}+"")[${$}],$$_:++${$},` +
    `$$$:++${$},$___:++${$},$__$:++${$}};${$}.$_=(${$}.$_=${$}+"")[${$}.$_$]+(${$}._$=${$}.$_[${$}.__$])+` +
    `(${$}.$$=(${$}.$+"")[${$}.__$])+((!${$})+"")[${$}._$$]+(${$}.__=${$}.$_[${$}.$$_])+(${$}.$=(!""+"")[${$}.__$])+` +
    `(${$}._=(!""+"")[${$}._$_])+${$}.$_[${$}.$_$]+${$}.__+${$}._$+${$}.$;${$}.$$=${$}.$+(!""+"")[${$}._$$]+${$}.__+` +
    `${$}._+${$}.$+${$}.$$;${$}.$=(${$}.___)[${$}.$_][${$}.$_];${$}.$(${$}.$(${$}.$$+"\\""+${payload}"\\"")())();`;
}

// AAencode's form: the same idea in emoticons; each character an escape whose digits are
// expressions over a few face-named variables.
function aaencode(text) {
  const b = ['(c^_^o)', '(ﾟΘﾟ)', '((o^_^o) - (ﾟΘﾟ))', '(o^_^o)', '(ﾟｰﾟ)', '((ﾟｰﾟ) + (ﾟΘﾟ))', '((o^_^o) +(o^_^o))',
    '((ﾟｰﾟ) + (o^_^o))', '((ﾟｰﾟ) + (ﾟｰﾟ))', '((ﾟｰﾟ) + (ﾟｰﾟ) + (ﾟΘﾟ))', '(ﾟДﾟ) .ﾟωﾟﾉ', '(ﾟДﾟ) .ﾟΘﾟﾉ', "(ﾟДﾟ) ['c']",
    '(ﾟДﾟ) .ﾟｰﾟﾉ', '(ﾟДﾟ) .ﾟДﾟﾉ', '(ﾟДﾟ) [ﾟΘﾟ]'];
  let r = "ﾟωﾟﾉ= /｀ｍ´）ﾉ ~┻━┻   //*´∇｀*/ ['_']; o=(ﾟｰﾟ)  =_=3; c=(ﾟΘﾟ) =(ﾟｰﾟ)-(ﾟｰﾟ); " +
    '(ﾟДﾟ) =(ﾟΘﾟ)= (o^_^o)/ (o^_^o);' +
    "(ﾟДﾟ)={ﾟΘﾟ: '_' ,ﾟωﾟﾉ : ((ﾟωﾟﾉ==3) +'_') [ﾟΘﾟ] ,ﾟｰﾟﾉ :(ﾟωﾟﾉ+ '_')[o^_^o -(ﾟΘﾟ)] ,ﾟДﾟﾉ:((ﾟｰﾟ==3) +'_')[ﾟｰﾟ] }; " +
    "(ﾟДﾟ) [ﾟΘﾟ] =((ﾟωﾟﾉ==3) +'_') [c^_^o];(ﾟДﾟ) ['c'] = ((ﾟДﾟ)+'_') [ (ﾟｰﾟ)+(ﾟｰﾟ)-(ﾟΘﾟ) ];" +
    "(ﾟДﾟ) ['o'] = ((ﾟДﾟ)+'_') [ﾟΘﾟ];(ﾟoﾟ)=(ﾟДﾟ) ['c']+(ﾟДﾟ) ['o']+(ﾟωﾟﾉ +'_')[ﾟΘﾟ]+ ((ﾟωﾟﾉ==3) +'_') [ﾟｰﾟ] + " +
    "((ﾟДﾟ) +'_') [(ﾟｰﾟ)+(ﾟｰﾟ)]+ ((ﾟｰﾟ==3) +'_') [ﾟΘﾟ]+((ﾟｰﾟ==3) +'_') [(ﾟｰﾟ) - (ﾟΘﾟ)]+(ﾟДﾟ) ['c']+" +
    "((ﾟДﾟ)+'_') [(ﾟｰﾟ)+(ﾟｰﾟ)]+ (ﾟДﾟ) ['o']+((ﾟｰﾟ==3) +'_') [ﾟΘﾟ];(ﾟДﾟ) ['_'] =(o^_^o) [ﾟoﾟ] [ﾟoﾟ];" +
    "(ﾟεﾟ)=((ﾟｰﾟ==3) +'_') [ﾟΘﾟ]+ (ﾟДﾟ) .ﾟДﾟﾉ+((ﾟДﾟ)+'_') [(ﾟｰﾟ) + (ﾟｰﾟ)]+((ﾟｰﾟ==3) +'_') [o^_^o -ﾟΘﾟ]+" +
    "((ﾟｰﾟ==3) +'_') [ﾟΘﾟ]+ (ﾟωﾟﾉ +'_') [ﾟΘﾟ]; (ﾟｰﾟ)+=(ﾟΘﾟ); (ﾟДﾟ)[ﾟεﾟ]='\\\\'; " +
    "(ﾟДﾟ).ﾟΘﾟﾉ=(ﾟДﾟ+ ﾟｰﾟ)[o^_^o -(ﾟΘﾟ)];(oﾟｰﾟo)=(ﾟωﾟﾉ +'_')[c^_^o];(ﾟДﾟ) [ﾟoﾟ]='\\\"';" +
    "(ﾟДﾟ) ['_'] ( (ﾟДﾟ) ['_'] (ﾟεﾟ+(ﾟДﾟ)[ﾟoﾟ]+ ";
  for (const ch of text) {
    const code = ch.codePointAt(0);
    r += '(ﾟДﾟ)[ﾟεﾟ]+';
    if (code <= 127) r += code.toString(8).split('').map((d) => b[Number(d)] + '+ ').join('');
    else r += '(oﾟｰﾟo)+ ' + code.toString(16).padStart(4, '0').split('').map((h) => b[parseInt(h, 16)] + '+ ').join('');
  }
  return r + "(ﾟДﾟ)[ﾟoﾟ]) (ﾟΘﾟ)) ('_');";
}

fs.writeFileSync(path.join(outDir, 'jjencode.js'), jjencode('$', source));
fs.writeFileSync(path.join(outDir, 'jjencode-named.js'), jjencode('_sig', source));
fs.writeFileSync(path.join(outDir, 'aaencode.js'), aaencode(source));
