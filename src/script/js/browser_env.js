// A browser-like global scope for signing scripts copied from a page: the names such scripts touch
// first, backed by plain values, the same in both engines. Evaluated before the user's environment
// script and the loaded script; `config` carries the request page's address, referrer, browser
// string and cookie. It touches nothing outside the engine: no network, no files, no real timers.
(function (global, config) {
  var defineHidden = function (target, name, value) {
    Object.defineProperty(target, name, { value: value, writable: true, configurable: true, enumerable: false });
  };

  // ---- what the script read and the environment lacked ----------------------------------------
  var missing = [];
  var seen = {};
  function note(path) {
    if (Object.prototype.hasOwnProperty.call(seen, path)) return;
    seen[path] = true;
    if (missing.length < 200) missing.push(path);
  }
  // Reads of a property the object does not have are noted under `name`; everything else passes
  // straight through to the object itself.
  function recorded(name, target) {
    return new Proxy(target, {
      get: function (t, key, receiver) {
        if (typeof key === 'string' && !(key in t)) note(name + '.' + key);
        return Reflect.get(t, key, t);
      },
      set: function (t, key, value) {
        t[key] = value;
        return true;
      }
    });
  }

  // ---- location ----------------------------------------------------------------------------------
  function parseUrl(href) {
    var m = /^([a-zA-Z][a-zA-Z0-9+.-]*:)\/\/([^\/?#@]*@)?([^\/?#:]*)(:\d*)?([^?#]*)(\?[^#]*)?(#.*)?$/.exec(String(href));
    if (!m) return null;
    var protocol = m[1].toLowerCase();
    var hostname = m[3].toLowerCase();
    var port = m[4] ? m[4].slice(1) : '';
    if ((protocol === 'http:' && port === '80') || (protocol === 'https:' && port === '443')) port = '';
    var pathname = m[5] || '/';
    return {
      protocol: protocol, hostname: hostname, port: port, pathname: pathname,
      search: m[6] && m[6] !== '?' ? m[6] : '', hash: m[7] && m[7] !== '#' ? m[7] : ''
    };
  }
  var parts = parseUrl(config.url) || parseUrl('about:blank') ||
              { protocol: 'about:', hostname: '', port: '', pathname: 'blank', search: '', hash: '' };
  var locationObject = {
    assign: function () {}, reload: function () {}, replace: function () {},
    toString: function () { return this.href; }
  };
  function locationField(name, read) {
    Object.defineProperty(locationObject, name, { get: read, set: function () {}, enumerable: true, configurable: true });
  }
  var host = function () { return parts.hostname + (parts.port ? ':' + parts.port : ''); };
  var origin = function () { return parts.hostname ? parts.protocol + '//' + host() : 'null'; };
  locationField('protocol', function () { return parts.protocol; });
  locationField('hostname', function () { return parts.hostname; });
  locationField('port', function () { return parts.port; });
  locationField('host', host);
  locationField('origin', origin);
  locationField('pathname', function () { return parts.pathname; });
  locationField('search', function () { return parts.search; });
  locationField('hash', function () { return parts.hash; });
  locationField('href', function () {
    return parts.hostname ? origin() + parts.pathname + parts.search + parts.hash : 'about:blank';
  });
  var location = recorded('location', locationObject);

  // ---- navigator ---------------------------------------------------------------------------------
  var ua = String(config.userAgent || '');
  var platform = /Windows/.test(ua) ? 'Win32' : /Macintosh|Mac OS X/.test(ua) ? 'MacIntel' :
                 /Android/.test(ua) ? 'Linux armv8l' : /iPhone/.test(ua) ? 'iPhone' : /Linux/.test(ua) ? 'Linux x86_64' : 'Win32';
  var navigator = recorded('navigator', {
    userAgent: ua,
    appCodeName: 'Mozilla',
    appName: 'Netscape',
    appVersion: ua.replace(/^Mozilla\//, ''),
    platform: platform,
    product: 'Gecko',
    productSub: '20030107',
    vendor: /Chrome\//.test(ua) ? 'Google Inc.' : '',
    language: 'zh-CN',
    languages: ['zh-CN', 'zh'],
    cookieEnabled: true,
    onLine: true,
    webdriver: false,
    javaEnabled: function () { return false; }
  });

  // ---- cookies -----------------------------------------------------------------------------------
  var cookies = [];
  function setCookie(text) {
    var pair = String(text).split(';')[0];
    var eq = pair.indexOf('=');
    var name = (eq < 0 ? '' : pair.slice(0, eq)).replace(/^\s+|\s+$/g, '');
    var value = (eq < 0 ? pair : pair.slice(eq + 1)).replace(/^\s+|\s+$/g, '');
    var expired = /;\s*(max-age\s*=\s*(-\d+|0)\b|expires\s*=\s*Thu, 01 Jan 1970)/i.test(String(text));
    for (var i = 0; i < cookies.length; ++i) {
      if (cookies[i][0] === name) {
        if (expired) cookies.splice(i, 1);
        else cookies[i][1] = value;
        return;
      }
    }
    if (!expired) cookies.push([name, value]);
  }
  String(config.cookie || '').split(';').forEach(function (c) { if (/\S/.test(c)) setCookie(c); });
  function cookieText() {
    return cookies.map(function (c) { return c[0] === '' ? c[1] : c[0] + '=' + c[1]; }).join('; ');
  }

  // ---- inert elements and the document -----------------------------------------------------------
  function noop() {}
  function element(tag) {
    var name = String(tag || 'div').toLowerCase();
    var attributes = {};
    var e = {
      tagName: name.toUpperCase(), nodeName: name.toUpperCase(), nodeType: 1, id: '', className: '',
      innerHTML: '', innerText: '', textContent: '', value: '', src: '', href: '', type: '',
      style: {}, dataset: {}, childNodes: [], children: [], parentNode: null,
      setAttribute: function (k, v) { attributes[String(k)] = String(v); if (k === 'id') this.id = String(v); },
      getAttribute: function (k) { return Object.prototype.hasOwnProperty.call(attributes, k) ? attributes[k] : null; },
      removeAttribute: function (k) { delete attributes[k]; },
      hasAttribute: function (k) { return Object.prototype.hasOwnProperty.call(attributes, k); },
      appendChild: function (c) { this.childNodes.push(c); this.children.push(c); return c; },
      removeChild: function (c) { return c; },
      insertBefore: function (c) { return this.appendChild(c); },
      addEventListener: noop, removeEventListener: noop, dispatchEvent: function () { return true; },
      getElementsByTagName: function () { return []; }, querySelector: function () { return null; },
      querySelectorAll: function () { return []; }, getBoundingClientRect: function () {
        return { x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0 };
      },
      click: noop, focus: noop, blur: noop
    };
    if (name === 'canvas') {
      e.width = 300;
      e.height = 150;
      e.getContext = function () {
        return recorded('canvas.getContext()', {
          canvas: e, fillStyle: '#000000', font: '10px sans-serif', fillRect: noop, fillText: noop, strokeText: noop,
          beginPath: noop, arc: noop, fill: noop, stroke: noop, rect: noop, clearRect: noop,
          measureText: function (t) { return { width: String(t).length * 6 }; },
          getImageData: function (x, y, w, h) { return { data: [], width: w, height: h }; }
        });
      };
      e.toDataURL = function () { return 'data:,'; };
    }
    return recorded('<' + name + '>', e);
  }
  var html = element('html');
  var head = element('head');
  var body = element('body');
  var documentObject = {
    nodeType: 9, readyState: 'complete', characterSet: 'UTF-8', charset: 'UTF-8', compatMode: 'CSS1Compat',
    title: '', referrer: String(config.referrer || ''), documentElement: html, head: head, body: body,
    hidden: false, visibilityState: 'visible',
    createElement: element,
    createTextNode: function (t) { return { nodeType: 3, textContent: String(t), data: String(t) }; },
    getElementById: function (id) { var e = element('div'); e.id = String(id); return e; },
    getElementsByTagName: function (tag) {
      var t = String(tag).toLowerCase();
      return t === 'html' ? [html] : t === 'head' ? [head] : t === 'body' ? [body] : [element(t)];
    },
    getElementsByClassName: function () { return []; },
    getElementsByName: function () { return []; },
    querySelector: function (selector) { return element(/^[a-zA-Z]+$/.test(selector) ? selector : 'div'); },
    querySelectorAll: function () { return []; },
    addEventListener: noop, removeEventListener: noop, dispatchEvent: function () { return true; },
    write: noop, writeln: noop, open: noop, close: noop,
    hasFocus: function () { return true; }
  };
  Object.defineProperty(documentObject, 'cookie', { get: cookieText, set: setCookie, enumerable: true });
  Object.defineProperty(documentObject, 'URL', { get: function () { return location.href; }, enumerable: true });
  Object.defineProperty(documentObject, 'documentURI', { get: function () { return location.href; }, enumerable: true });
  Object.defineProperty(documentObject, 'domain', { get: function () { return location.hostname; }, enumerable: true });
  Object.defineProperty(documentObject, 'location', { get: function () { return location; }, enumerable: true });
  var document = recorded('document', documentObject);

  // ---- storage -----------------------------------------------------------------------------------
  function storage(name) {
    var items = {};
    var keys = function () { return Object.keys(items); };
    var s = {
      getItem: function (k) { k = String(k); return Object.prototype.hasOwnProperty.call(items, k) ? items[k] : null; },
      setItem: function (k, v) { items[String(k)] = String(v); },
      removeItem: function (k) { delete items[String(k)]; },
      clear: function () { items = {}; },
      key: function (i) { var k = keys(); return i >= 0 && i < k.length ? k[i] : null; }
    };
    Object.defineProperty(s, 'length', { get: function () { return keys().length; } });
    return recorded(name, s);
  }

  // ---- atob / btoa -------------------------------------------------------------------------------
  var alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  function invalid(message) {
    var e = new Error(message);
    e.name = 'InvalidCharacterError';
    return e;
  }
  function btoa(input) {
    var s = String(input), out = '';
    for (var i = 0; i < s.length; i += 3) {
      var a = s.charCodeAt(i), b = s.charCodeAt(i + 1), c = s.charCodeAt(i + 2);
      if (a > 255 || b > 255 || c > 255) throw invalid("Failed to execute 'btoa': the string contains characters outside of the Latin1 range.");
      var n = (a << 16) | ((b || 0) << 8) | (c || 0);
      out += alphabet.charAt(n >> 18) + alphabet.charAt((n >> 12) & 63) +
             (i + 1 < s.length ? alphabet.charAt((n >> 6) & 63) : '=') + (i + 2 < s.length ? alphabet.charAt(n & 63) : '=');
    }
    return out;
  }
  function atob(input) {
    var s = String(input).replace(/[\t\n\f\r ]+/g, '');
    if (s.length % 4 === 0) s = s.replace(/==?$/, '');
    if (s.length % 4 === 1 || /[^A-Za-z0-9+\/]/.test(s)) throw invalid("Failed to execute 'atob': the string to be decoded is not correctly encoded.");
    var out = '', bits = 0, value = 0;
    for (var i = 0; i < s.length; ++i) {
      value = (value << 6) | alphabet.indexOf(s.charAt(i));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += String.fromCharCode((value >> bits) & 255);
      }
    }
    return out;
  }

  // ---- timers: queued, run after the code and after the call -------------------------------------
  var timers = [];
  var nextTimer = 1;
  var clock = 0;
  var ranCallbacks = 0;
  var timerErrors = [];
  var kMaxCallbacks = 1000;
  function schedule(fn, delay, args, repeat) {
    var id = nextTimer++;
    var d = Math.max(0, Number(delay) || 0);
    timers.push({ id: id, fn: fn, due: clock + d, delay: d, args: args, repeat: repeat });
    return id;
  }
  function cancel(id) {
    for (var i = 0; i < timers.length; ++i) if (timers[i].id === id) { timers.splice(i, 1); return; }
  }
  function settle() {
    while (timers.length && ranCallbacks < kMaxCallbacks) {
      var at = 0;
      for (var i = 1; i < timers.length; ++i)
        if (timers[i].due < timers[at].due || (timers[i].due === timers[at].due && timers[i].id < timers[at].id)) at = i;
      var t = timers[at];
      timers.splice(at, 1);
      clock = Math.max(clock, t.due);
      if (t.repeat) timers.push({ id: t.id, fn: t.fn, due: clock + Math.max(1, t.delay), delay: t.delay, args: t.args, repeat: true });
      ++ranCallbacks;
      try {
        if (typeof t.fn === 'function') t.fn.apply(global, t.args);
        else (0, eval)(String(t.fn));
      } catch (e) {
        if (timerErrors.length < 20) timerErrors.push(String(e && e.name ? e.name + ': ' + e.message : e));
      }
    }
    return ranCallbacks;
  }
  var slice = Array.prototype.slice;
  var setTimeout = function (fn, delay) { return schedule(fn, delay, slice.call(arguments, 2), false); };
  var setInterval = function (fn, delay) { return schedule(fn, delay, slice.call(arguments, 2), true); };

  // ---- the global names --------------------------------------------------------------------------
  var windowProxy = recorded('window', global);
  var globals = {
    window: windowProxy, self: windowProxy, top: windowProxy, parent: windowProxy, frames: windowProxy,
    globalThis: windowProxy,
    navigator: navigator, location: location, document: document,
    localStorage: storage('localStorage'), sessionStorage: storage('sessionStorage'),
    screen: recorded('screen', {}), history: recorded('history', { length: 1, back: noop, forward: noop, go: noop,
      pushState: noop, replaceState: noop }),
    atob: atob, btoa: btoa,
    setTimeout: setTimeout, setInterval: setInterval, clearTimeout: cancel, clearInterval: cancel,
    addEventListener: noop, removeEventListener: noop, dispatchEvent: function () { return true; },
    console: { log: noop, info: noop, warn: noop, error: noop, debug: noop, trace: noop }
  };
  for (var name in globals) global[name] = globals[name];
  global.name = '';
  global.closed = false;
  global.innerWidth = 1920;
  global.innerHeight = 969;
  global.outerWidth = 1920;
  global.outerHeight = 1050;
  global.devicePixelRatio = 1;

  // Called after the code and after the call: runs the queued timers.
  defineHidden(global, '__mohengEnvSettle__', settle);
  // Called when a run is over: the timers still queued run, then everything missed since the
  // environment was made is reported (JSON, for the log).
  defineHidden(global, '__mohengEnvFinish__', function () {
    settle();
    return JSON.stringify({ missing: missing, errors: timerErrors, pending: timers.length });
  });
})(this, __MOHENG_ENV_CONFIG__);
