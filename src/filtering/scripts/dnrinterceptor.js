// Request rules in the page: hooks the page's fetch, XMLHttpRequest and WebSocket and removes
// elements whose address is blocked. Runs in the page's own world and holds no channel. A second
// injection into the same document only swaps the rules.
(function () {
  'use strict';
  var RULES = __RULES__;
  var ALLOW = __ALLOW__;
  var HOSTS = __HOSTS__;
  // Addresses no block rule may match: a rule this broad would break ordinary pages.
  var CONTROL = [
    'https://example.com/', 'https://www.google.com/', 'https://m.youtube.com/', 'https://en.wikipedia.org/',
    'https://example.com/assets/css/main.min.css', 'https://example.com/static/js/app.bundle.js',
    'https://example.com/images/logo.png', 'https://example.com/lib/fonts/font.woff2',
    'https://cdn.example.com/code/player/index.html'
  ];
  var root = (typeof window !== 'undefined') ? window : this;
  var imul = Math.imul;
  var call = 0; // marks the buckets one scan has looked at
  // The buckets the words of the address being matched find, read once for both lists (readWords).
  var found = [], foundCount = 0;
  // The address being matched, whether it has a capital or any character past ASCII, and its lower
  // case once a rule has asked for it.
  var matching = '', cased = false, lowerText = null;
  var compiling = 0; // the time the current scan spent compiling expressions
  // When the current scan looked at its first rule (-1: not yet), and how many rules it looked at.
  var started = -1, visited = 0;
  // What the matcher calls on every address is looked up once, here.
  var clock = (typeof performance !== 'undefined' && performance && typeof performance.now === 'function') ? performance : null;
  var toText = String;
  var Address = (typeof URL === 'function') ? URL : null;
  function now() { return clock !== null ? clock.now() : Date.now(); }
  // Whether text[from, to) is the host entry or one of its subdomains.
  function coversRange(text, from, to, entry) {
    var n = to - from, m = entry.length;
    if (n < m || !text.startsWith(entry, to - m)) return false;
    return n === m || text.charCodeAt(to - m - 1) === 46;
  }
  function covers(host, entry) { return coversRange(host, 0, host.length, entry); }
  function lowered() {
    if (lowerText === null) lowerText = cased ? matching.toLowerCase() : matching;
    return lowerText;
  }

  // Rules are looked up by a word every match holds whole ("w", with the characters the rule spells
  // before and after it, "wb" and "wa"), else by a three-letter piece of it ("k"); the rest are looked
  // at for every address. A rule's expression is compiled on first use.
  // What every address looks at comes first.
  function Rec(src, types) {
    var t = listOrNull(src.t), xt = listOrNull(src.xt), text = (typeof src.s === 'string' && src.s) ? src.s : null;
    var pieces = listOrNull(src.p);
    this.dead = false; // an expression that does not compile, or a block rule too broad to keep
    // The types as bits of the request's type (0: any; -1: look in the list).
    this.tm = typeMask(types, t);
    this.xm = typeMask(types, xt);
    this.m = listOrNull(src.m);
    this.s = text; // text every match holds (lower case)
    // The text alone decides, when the expression is nothing but that text.
    this.onlyText = text !== null && pieces !== null && pieces.length === 1 && pieces[0] === text;
    this.pieces = pieces; // texts the expression is made of, joined by any text
    this.uses = 0;
    this.re = null;
    this.r = String(src.r);
    this.t = t;
    this.xt = xt;
  }
  function listOrNull(v) { return (v && v.length) ? v : null; }
  // Each type the rules name gets a bit, as long as there are bits.
  function typeMask(types, list) {
    if (list === null) return 0;
    var mask = 0;
    for (var k = 0; k < list.length; k++) {
      var bit = types.get(list[k]);
      if (bit === undefined) {
        if (types.size >= 30) return -1;
        bit = 1 << types.size;
        types.set(list[k], bit);
      }
      mask |= bit;
    }
    return mask;
  }
  // The rules of both lists under one key. A word's bucket holds the rules of the word alone, and a
  // bucket for each pair of characters its other rules spell before and after it ("sides": the pairs,
  // 0 where a side is not spelled).
  // "lists": which lists have rules here (allow 1, block 2), read without touching the lists.
  // Its lists are made when a rule first needs them (most buckets hold one list, a handful of rules).
  var none = [];
  function Bucket() { this.allow = none; this.block = none; this.lists = 0; this.sides = none; this.subs = none; this.seen = 0; }
  Bucket.prototype.add = function (rec, isAllow) {
    if (isAllow) {
      if (this.allow === none) this.allow = [];
      this.allow.push(rec);
      this.lists |= 1;
    } else {
      if (this.block === none) this.block = [];
      this.block.push(rec);
      this.lists |= 2;
    }
  };
  Bucket.prototype.sub = function (before, after) {
    for (var k = 0; k < this.sides.length; k += 2) {
      if (this.sides[k] === before && this.sides[k + 1] === after) return this.subs[k >> 1];
    }
    var bucket = new Bucket();
    if (this.sides === none) {
      this.sides = [];
      this.subs = [];
    }
    this.sides.push(before, after);
    this.subs.push(bucket);
    return bucket;
  };
  // An open-addressed table from a 32-bit key to a bucket, in a typed array the page cannot reach:
  // each entry is a key and the bucket's place (0: free), side by side.
  function Table() { this.entries = new Int32Array(32); this.buckets = [null]; }
  function spread(h) { h = imul(h ^ (h >>> 16), 0x45d9f3b); return h ^ (h >>> 16); }
  Table.prototype.find = function (key) {
    var entries = this.entries, mask = entries.length - 2;
    for (var at = (spread(key) << 1) & mask; ; at = (at + 2) & mask) {
      var slot = entries[at + 1];
      if (slot === 0) return null;
      if (entries[at] === key) return this.buckets[slot];
    }
  };
  Table.prototype.bucket = function (key) {
    var bucket = this.find(key);
    if (!bucket) {
      if (this.buckets.length * 4 > this.entries.length) this.grow();
      bucket = new Bucket();
      this.place(key, this.buckets.length);
      this.buckets.push(bucket);
    }
    return bucket;
  };
  Table.prototype.place = function (key, slot) {
    var entries = this.entries, mask = entries.length - 2;
    var at = (spread(key) << 1) & mask;
    while (entries[at + 1] !== 0) at = (at + 2) & mask;
    entries[at] = key;
    entries[at + 1] = slot;
  };
  Table.prototype.grow = function () {
    var old = this.entries;
    this.entries = new Int32Array(old.length * 2);
    for (var k = 0; k < old.length; k += 2) { if (old[k + 1] !== 0) this.place(old[k], old[k + 1]); }
  };
  // A bit for each key a table holds, so that most of what an address is made of, which no entry
  // is, is passed over without a look into the table (which is far larger).
  function KeyBits(count) {
    var size = 1024;
    while (size < count * 8) size *= 2;
    this.bits = new Int32Array(size >>> 5);
    this.shift = 32 - Math.round(Math.log2(size));
  }
  KeyBits.prototype.add = function (h) {
    var bit = spread(h ^ 0x5bd1e995) >>> this.shift;
    this.bits[bit >>> 5] |= 1 << (bit & 31);
  };
  // Letters and digits make words; a word's hash is of its lower case.
  function wordChar(c) { return (c >= 48 && c <= 57) || (c >= 97 && c <= 122) || (c >= 65 && c <= 90); }
  function lowerChar(c) { return (c >= 65 && c <= 90) ? c + 32 : c; }
  // What each ASCII character is to a word: 0 not a word's, else its lower case.
  var wordCode = new Uint8Array(128);
  (function () {
    for (var c = 48; c <= 57; c++) wordCode[c] = c;
    for (c = 97; c <= 122; c++) wordCode[c] = c;
    for (c = 65; c <= 90; c++) wordCode[c] = c + 32;
  })();
  function wordHash(text) {
    var h = 0;
    for (var p = 0; p < text.length; p++) h = ((h << 5) - h + lowerChar(text.charCodeAt(p))) | 0;
    return h;
  }
  function sideCode(text) { return (typeof text === 'string' && text.length === 1) ? text.charCodeAt(0) : 0; }
  function gramKey(a, b, c) { return (lowerChar(a) << 16) | (lowerChar(b) << 8) | lowerChar(c); }

  function List(isAllow) { this.isAllow = isAllow; this.bit = isAllow ? 1 : 2; this.grams = new Table(); this.gramCount = 0; this.rest = []; this.size = 0; }
  function addList(index, list, src) {
    var n, withGram = 0;
    for (n = 0; n < src.length; n++) {
      if (!(typeof src[n].w === 'string' && src[n].w) && typeof src[n].k === 'string') withGram++;
    }
    // A few rules are cheaper looked at one by one than through their pieces.
    var useGrams = withGram > 32;
    for (n = 0; n < src.length; n++) {
      list.size++;
      // The page's host is known: a rule for other pages is left out.
      var only = listOrNull(src[n].i), not = listOrNull(src[n].xi);
      if ((only !== null || not !== null) && !initiatorOk(only, not)) continue;
      var rec = new Rec(src[n], index.types);
      var word = src[n].w, gram = src[n].k, bucket;
      if (typeof word === 'string' && word) {
        var h = wordHash(word), before = sideCode(src[n].wb), after = sideCode(src[n].wa);
        bucket = index.words.bucket(h);
        if (before || after) bucket = bucket.sub(before, after);
        index.wordBits.add(h);
      } else if (useGrams && typeof gram === 'string' && gram.length === 3) {
        bucket = list.grams.bucket(gramKey(gram.charCodeAt(0), gram.charCodeAt(1), gram.charCodeAt(2)));
        list.gramCount++;
      } else {
        bucket = null;
        list.rest.push(rec);
      }
      if (bucket !== null) bucket.add(rec, list.isAllow);
    }
  }
  function compileRules(blockSrc, allowSrc) {
    var index = { words: new Table(), wordBits: new KeyBits(blockSrc.length + allowSrc.length), types: new Map(),
      allow: new List(true), block: new List(false) };
    addList(index, index.allow, allowSrc);
    addList(index, index.block, blockSrc);
    freezeWords(index);
    // Every rule that matches a control address is among its candidates.
    for (var c = 0; c < CONTROL.length; c++) {
      readWords(index, CONTROL[c]);
      scan(index.block, CONTROL[c], true, '', 0, '', true);
    }
    return index;
  }
  // Lays the words' buckets out for reading: each word's place in the table leads to its entry in
  // one typed array, the number of its buckets and, for each, the characters the bucket's rules
  // spell before and after the word (0: any) and the bucket's number in "buckets".
  function freezeWords(index) {
    var table = index.words, entries = table.entries, buckets = [];
    var size = 1, slot, k;
    for (slot = 1; slot < table.buckets.length; slot++) size += 1 + 3 * (table.buckets[slot].subs.length + 1);
    var layout = new Int32Array(size), places = new Int32Array(table.buckets.length), at = 1;
    for (slot = 1; slot < table.buckets.length; slot++) {
      var word = table.buckets[slot], count = 0, start = at++;
      places[slot] = start;
      var own = word.lists !== 0 ? [word] : [];
      var all = own.concat(word.subs);
      for (k = 0; k < all.length; k++) {
        layout[at++] = k < own.length ? 0 : word.sides[2 * (k - own.length)];
        layout[at++] = k < own.length ? 0 : word.sides[2 * (k - own.length) + 1];
        layout[at++] = buckets.length;
        buckets.push(all[k]);
        count++;
      }
      layout[start] = count;
    }
    for (k = 0; k < entries.length; k += 2) { if (entries[k + 1] !== 0) entries[k + 1] = places[entries[k + 1]]; }
    for (slot = 1; slot < table.buckets.length; slot++) {
      table.buckets[slot].sides = none;
      table.buckets[slot].subs = none;
    }
    table.buckets = [null];
    index.layout = layout;
    index.buckets = buckets;
  }
  // The blocked hosts by a hash read from the end, so that every parent of a host is hashed in the
  // same pass: an open-addressed table of hashes and places in the list (0: free) side by side, in
  // a typed array, with a bit for each hash.
  function hostHash(text, from, to) {
    var h = 0;
    for (var p = to - 1; p >= from; p--) h = ((h << 5) - h + text.charCodeAt(p)) | 0;
    return h;
  }
  function hostSet(list) {
    var size = 16;
    while (size < list.length * 2) size *= 2;
    var set = { names: [], entries: new Int32Array(size * 2), bits: new KeyBits(list.length) };
    var entries = set.entries, mask = size * 2 - 2;
    for (var i = 0; i < list.length; i++) {
      var name = toText(list[i]), h = hostHash(name, 0, name.length);
      var at = (spread(h) << 1) & mask;
      while (entries[at + 1] !== 0) at = (at + 2) & mask;
      set.names.push(name);
      entries[at] = h;
      entries[at + 1] = set.names.length;
      set.bits.add(h);
    }
    return set;
  }
  var pageHost = '';
  try { pageHost = String(location.hostname || '').toLowerCase(); } catch (e) {}
  var pageHref = '';
  try { pageHref = String(location.href || ''); } catch (e) {}
  var index = compileRules(RULES, ALLOW);
  var hosts = hostSet(HOSTS);
  var existing = root.__cvDnrV1;
  if (existing && typeof existing === 'object') {
    existing.index = index;
    existing.hosts = hosts;
    // Rules registered at document creation get their reporter from the first injection after load.
    if (typeof __cvDnrReport === 'function' && typeof existing.takeReporter === 'function') {
      try { existing.takeReporter(__cvDnrReport); } catch (e) {}
    }
    return;
  }
  var state = root.__cvDnrV1 = { index: index, hosts: hosts, blocked: 0 };
  // Takes the rules away; the hooks then let everything through.
  state.clear = function () {
    state.index = compileRules([], []);
    state.hosts = hostSet([]);
  };

  // Whether the page's host is among the hosts (when there are any) and not among the excluded ones.
  function initiatorOk(only, not) {
    var i;
    if (only !== null) {
      var hit = false;
      for (i = 0; i < only.length; i++) { if (covers(pageHost, only[i])) { hit = true; break; } }
      if (!hit) return false;
    }
    if (not !== null) {
      for (i = 0; i < not.length; i++) { if (covers(pageHost, not[i])) return false; }
    }
    return true;
  }
  function expression(rec) {
    if (rec.re === null) {
      try { rec.re = new RegExp(rec.r, 'i'); } catch (e) { rec.dead = true; }
    }
    return rec.re;
  }
  // Whether the address in lower case holds the pieces in their order.
  function holdsPieces(pieces, lower) {
    for (var k = 0, at = 0; k < pieces.length; k++) {
      at = lower.indexOf(pieces[k], at);
      if (at < 0) return false;
      at += pieces[k].length;
    }
    return true;
  }
  // ascii: the address has nothing but ASCII (and no line break), so a rule made of plain texts
  // needs no expression.
  function test(rec, url, ascii, type, typeBit, upper, control) {
    if (rec.dead) return false;
    if (control) {
      // A block rule that matches a control address is dropped, whatever its conditions.
      if (rec.s !== null && lowered().indexOf(rec.s) < 0) return false;
      if (rec.pieces !== null ? holdsPieces(rec.pieces, lowered()) : (expression(rec) !== null && rec.re.test(url))) rec.dead = true;
      return false;
    }
    if (rec.tm !== 0 && (rec.tm > 0 ? (rec.tm & typeBit) === 0 : rec.t.indexOf(type) < 0)) return false;
    if (rec.xm !== 0 && (rec.xm > 0 ? (rec.xm & typeBit) !== 0 : rec.xt.indexOf(type) >= 0)) return false;
    if (upper && rec.m !== null && rec.m.indexOf(upper) < 0) return false;
    if (rec.s !== null && lowered().indexOf(rec.s) < 0) return false;
    if (rec.pieces !== null && ascii) return rec.onlyText || holdsPieces(rec.pieces, lowered());
    if (rec.uses >= 2) return rec.re.test(url);
    // The engine compiles an expression on its first uses: that time is not matching time.
    var begun = now();
    var compiled = expression(rec);
    var hit = compiled !== null && compiled.test(url);
    rec.uses++;
    compiling += now() - begun;
    return hit;
  }
  // Reads the words of the address to be matched (once for both lists) and keeps the buckets they
  // find: the word's own, and those of the characters beside it in the address.
  function readWords(index, url) {
    var entries = index.words.entries, mask = entries.length - 2, layout = index.layout, buckets = index.buckets;
    var bits = index.wordBits.bits, shift = index.wordBits.shift;
    var n = url.length, p = 0, c = 0, w = 0;
    var capital = false;
    matching = url;
    lowerText = null;
    foundCount = 0;
    while (p < n) {
      c = url.charCodeAt(p);
      if (c >= 128 || (w = wordCode[c]) === 0) {
        if (c >= 128) capital = true;
        p++;
        continue;
      }
      var h = 0, before = p > 0 ? url.charCodeAt(p - 1) : 0;
      for (;;) {
        if (w !== c) capital = true;
        h = ((h << 5) - h + w) | 0;
        if (++p === n) break;
        c = url.charCodeAt(p);
        if (c >= 128 || (w = wordCode[c]) === 0) break;
      }
      var bit = spread(h ^ 0x5bd1e995) >>> shift;
      if ((bits[bit >>> 5] & (1 << (bit & 31))) === 0) continue;
      var slot = 0;
      for (var at = (spread(h) << 1) & mask; (slot = entries[at + 1]) !== 0; at = (at + 2) & mask) {
        if (entries[at] === h) break;
      }
      if (slot === 0) continue;
      var after = p < n ? c : 0;
      for (var k = slot + 1, end = k + 3 * layout[slot]; k < end; k += 3) {
        var b = layout[k], a = layout[k + 1];
        if ((b === 0 || b === before) && (a === 0 || a === after)) found[foundCount++] = buckets[layout[k + 2]];
      }
    }
    cased = capital;
  }
  // One list of candidates: 1 when a rule matches, -1 when the time is up, else 0.
  function visit(list, url, ascii, type, typeBit, upper, control) {
    if (started < 0) started = now();
    for (var b = 0; b < list.length; b++) {
      if ((++visited & 63) === 0 && !control && now() - started - compiling >= 4) return -1;
      if (test(list[b], url, ascii, type, typeBit, upper, control)) return 1;
    }
    return 0;
  }
  // Looks at the list's rules in the buckets readWords found, those whose piece the address holds,
  // then the rest; stops at the first match, and gives no answer after 4 ms of matching (the pass
  // over the control addresses looks at every candidate).
  function scan(list, url, ascii, type, typeBit, upper, control) {
    if (!list.size) return false;
    compiling = 0;
    visited = 0;
    started = -1;
    var mark = ++call, isAllow = list.isAllow, bit = list.bit;
    var bucket, result;
    for (var f = 0; f < foundCount; f++) {
      bucket = found[f];
      if ((bucket.lists & bit) === 0 || bucket.seen === mark) continue;
      bucket.seen = mark;
      result = visit(isAllow ? bucket.allow : bucket.block, url, ascii, type, typeBit, upper, control);
      if (result !== 0) return result > 0;
    }
    for (var p = 0; list.gramCount && p + 3 <= url.length; p++) {
      bucket = list.grams.find(gramKey(url.charCodeAt(p), url.charCodeAt(p + 1), url.charCodeAt(p + 2)));
      if (bucket === null || bucket.seen === mark) continue;
      bucket.seen = mark;
      result = visit(isAllow ? bucket.allow : bucket.block, url, ascii, type, typeBit, upper, control);
      if (result !== 0) return result > 0;
    }
    return list.rest.length !== 0 && visit(list.rest, url, ascii, type, typeBit, upper, control) > 0;
  }
  var lastMethod = '', lastUpper = '';
  function matchList(list, url, ascii, type, typeBit, method) {
    var upper;
    if (typeof method === 'string' && method === lastMethod) {
      upper = lastUpper;
    } else {
      upper = method ? toText(method).toUpperCase() : '';
      if (typeof method === 'string') { lastMethod = method; lastUpper = upper; }
    }
    return scan(list, url, ascii, type, typeBit, upper, false);
  }
  // The host text[from, to) and each of its parents of two labels or more, in the host list.
  function blockedByHost(text, from, to) {
    if (to <= from) return false;
    var set = state.hosts, entries = set.entries, mask = entries.length - 2;
    var bits = set.bits.bits, shift = set.bits.shift;
    var h = 0, dotted = false, place = 0;
    for (var p = to - 1; p >= from; p--) {
      var c = text.charCodeAt(p);
      h = ((h << 5) - h + c) | 0;
      if (c === 46) dotted = true;
      if (!dotted || (p > from && text.charCodeAt(p - 1) !== 46)) continue;
      var bit = spread(h ^ 0x5bd1e995) >>> shift;
      if ((bits[bit >>> 5] & (1 << (bit & 31))) === 0) continue;
      for (var at = (spread(h) << 1) & mask; (place = entries[at + 1]) !== 0; at = (at + 2) & mask) {
        if (entries[at] !== h) continue;
        var name = set.names[place - 1];
        if (name.length === to - p && text.startsWith(name, p)) return true;
      }
    }
    return false;
  }
  function inDomain(host, domain) { return covers(host, domain); }
  var videoPage = inDomain(pageHost, 'youtube.com') || inDomain(pageHost, 'youtu.be') ||
    inDomain(pageHost, 'youtube-nocookie.com');
  function videoSiteAllows(u) {
    var host = u.hostname.toLowerCase(), path = u.pathname.toLowerCase(), query = u.search.toLowerCase();
    if (inDomain(host, 'youtube.com') || inDomain(host, 'youtube-nocookie.com')) {
      var ads = ['/pagead/', '/api/stats/ads', '/api/stats/qoe', '/api/stats/atr', '/ptracking', '/pcs/activeview',
        '/error_204'];
      for (var i = 0; i < ads.length; i++) { if (path.indexOf(ads[i]) === 0) return false; }
      return true;
    }
    if (host === 'youtubei.googleapis.com' || inDomain(host, 'ytimg.com') || inDomain(host, 'ggpht.com')) return true;
    if (inDomain(host, 'googlevideo.com')) {
      return !(query.indexOf('oad=') >= 0 || query.indexOf('ctier=l') >= 0 || path.indexOf('/initplayback') === 0 ||
        path.indexOf('/videogoodput') >= 0);
    }
    return false;
  }
  // Characters after the host that the address parser keeps as they are.
  var keptChars = new Uint8Array(128);
  (function () {
    var kept = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&()*+,;=:@/?#%";
    for (var k = 0; k < kept.length; k++) keptChars[kept.charCodeAt(k)] = 1;
  })();
  // Where the host of an absolute http(s) address ends when the address parser would give the
  // address back unchanged: a lower-case host of plain labels that is no number, no port or user, a
  // path without dot segments, nothing it would escape. Else 0, and the address is parsed.
  function plainHostEnd(url) {
    if (url.charCodeAt(0) !== 104 || url.charCodeAt(1) !== 116 || url.charCodeAt(2) !== 116 ||
        url.charCodeAt(3) !== 112) return 0;
    var start = url.charCodeAt(4) === 115 ? 5 : 4;
    if (url.charCodeAt(start) !== 58 || url.charCodeAt(start + 1) !== 47 || url.charCodeAt(start + 2) !== 47) return 0;
    start += 3;
    var n = url.length, p = start, label = start, prev = 46, c = 0;
    for (; p < n; p++) {
      c = url.charCodeAt(p);
      if (c === 47) break;
      if (c === 46) {
        if (prev === 46) return 0;
        label = p + 1;
      } else if (!((c >= 97 && c <= 122) || (c >= 48 && c <= 57) || c === 45)) {
        return 0;
      } else if (p === label && c === 120 && url.charCodeAt(p + 1) === 110 && url.charCodeAt(p + 2) === 45 &&
                 url.charCodeAt(p + 3) === 45) {
        return 0; // "xn--": the parser checks the label
      }
      prev = c;
    }
    if (p === start || p >= n || prev === 46) return 0;
    c = url.charCodeAt(label);
    if (c >= 48 && c <= 57) return 0; // may be a number (an IPv4 address)
    var inPath = true;
    for (var q = p; q < n; q++) {
      c = url.charCodeAt(q);
      if (c >= 128 || keptChars[c] === 0) return 0;
      if (c === 63 || c === 35) inPath = false;
      else if (inPath && c === 46 && url.charCodeAt(q - 1) === 47) return 0;
      else if (inPath && c === 37 && url.charCodeAt(q + 1) === 50 && (url.charCodeAt(q + 2) | 32) === 101) return 0;
    }
    return p;
  }
  // The address a request goes to when the rules block it (resolved against the page), else ''.
  function blockedAddress(url, type, method) {
    try {
      if (url === undefined || url === null || url === '') return '';
      if (typeof url !== 'string') {
        try { url = toText(url); } catch (e) { return ''; }
      }
      // The host is read in place: host[hostFrom, hostTo).
      var host, hostFrom = 0, hostTo, address, u = null;
      var end = videoPage ? 0 : plainHostEnd(url);
      if (end > 0 && !url.startsWith('/cdn-cgi/', end)) {
        host = url;
        hostFrom = url.charCodeAt(4) === 115 ? 8 : 7;
        hostTo = end;
        if (coversRange(url, hostFrom, end, 'challenges.cloudflare.com')) return '';
        address = url;
      } else {
        try { u = new Address(url, pageHref || undefined); } catch (e) { u = null; }
        host = u ? toText(u.hostname).toLowerCase() : '';
        hostTo = host.length;
        address = u ? u.href : url;
      }
      if (u) {
        if (covers(host, 'challenges.cloudflare.com')) return '';
        var path = u.pathname;
        if (path.indexOf('/cdn-cgi/challenge-platform/') === 0 || path.indexOf('/cdn-cgi/challenge/') === 0) return '';
        if (videoPage && videoSiteAllows(u)) return '';
      }
      // A parsed address is written in ASCII; only one the parser refused may hold more.
      var ascii = end > 0 || u !== null;
      var index = state.index;
      var typeBit = index.types.get(type) || 0;
      readWords(index, address);
      if (matchList(index.allow, address, ascii, type, typeBit, method)) return '';
      if (blockedByHost(host, hostFrom, hostTo)) { state.blocked++; return address; }
      if (matchList(index.block, address, ascii, type, typeBit, method)) { state.blocked++; return address; }
      return '';
    } catch (e) {
      return '';
    }
  }
  function shouldBlock(url, type, method) { return blockedAddress(url, type, method) !== ''; }
  root.__cvDnrMatch = shouldBlock;

  // A request stopped here never reaches the network, so the app hears of it from the reporter the
  // app wraps this script in, or hands over later (the first one taken stays; none outside a browser
  // page). Blocks before it arrives wait for it, up to what the app counts of one document.
  var reportTo = (typeof __cvDnrReport === 'function') ? __cvDnrReport : null;
  var waiting = [];
  function send(block) {
    try { reportTo(block[0], block[1], block[2]); } catch (e) {}
  }
  state.takeReporter = function (fn) {
    if (reportTo || typeof fn !== 'function') return;
    reportTo = fn;
    var due = waiting;
    waiting = [];
    for (var i = 0; i < due.length; i++) send(due[i]);
  };
  function stopped(url, type, method) {
    var address = blockedAddress(url, type, method);
    if (!address) return false;
    var block = [address, type, method];
    if (reportTo) send(block);
    else if (waiting.length < 100) waiting.push(block);
    return true;
  }

  function applyHeaderRules(url, input, init) {
    var list = root.__cvHeaderRules;
    if (!list || !list.length) return init;
    var headers = null;
    for (var i = 0; i < list.length; i++) {
      var rule = list[i];
      if (!rule || !rule.re || !rule.re.test(url)) continue;
      if (!headers) {
        var base = (init && init.headers) || (input && typeof input !== 'string' && input.headers) || undefined;
        headers = new Headers(base);
      }
      var ops = rule.requestHeaders || [];
      for (var o = 0; o < ops.length; o++) {
        var op = ops[o];
        if (!op || !op.header) continue;
        var kind = op.operation || 'set';
        if (kind === 'remove') headers.delete(op.header);
        else if (kind === 'append') {
          var had = headers.get(op.header);
          headers.set(op.header, had !== null && had !== undefined ? had + ', ' + (op.value || '') : (op.value || ''));
        } else headers.set(op.header, op.value === undefined ? '' : op.value);
      }
    }
    if (!headers) return init;
    var next = {};
    if (init) { for (var k in init) next[k] = init[k]; }
    next.headers = headers;
    return next;
  }

  try {
    if (typeof root.fetch === 'function') {
      var originalFetch = root.fetch.bind(root);
      root.fetch = function (input, init) {
        var url = typeof input === 'string' ? input : (input && input.url);
        var method = (init && init.method) || (input && typeof input !== 'string' && input.method) || 'GET';
        if (stopped(url, 'xmlhttprequest', method)) {
          return Promise.reject(new TypeError('Blocked by Corvane DNR: ' + url));
        }
        var nextInit = init;
        try {
          var absolute = new URL(String(url), pageHref || undefined).href;
          nextInit = applyHeaderRules(absolute, input, init);
        } catch (e) { nextInit = init; }
        return nextInit === init ? originalFetch.apply(null, arguments) : originalFetch(input, nextInit);
      };
    }
  } catch (e) {}

  try {
    if (typeof root.XMLHttpRequest === 'function') {
      var proto = root.XMLHttpRequest.prototype;
      var originalOpen = proto.open;
      var originalSend = proto.send;
      proto.open = function (method, url) {
        if (stopped(url, 'xmlhttprequest', method)) {
          this.__cvBlocked = true;
          try { Object.defineProperty(this, 'readyState', { configurable: true, get: function () { return 4; } }); } catch (e) {}
          return originalOpen.call(this, method, 'data:text/plain,blocked', true);
        }
        this.__cvBlocked = false;
        return originalOpen.apply(this, arguments);
      };
      proto.send = function () {
        if (this.__cvBlocked) return;
        return originalSend.apply(this, arguments);
      };
    }
  } catch (e) {}

  try {
    if (typeof root.WebSocket === 'function') {
      var OriginalSocket = root.WebSocket;
      var Replacement = function (url, protocols) {
        if (stopped(url, 'websocket', 'CONNECT')) throw new Error('Blocked by Corvane DNR: ' + url);
        return arguments.length > 1 ? new OriginalSocket(url, protocols) : new OriginalSocket(url);
      };
      Replacement.prototype = OriginalSocket.prototype;
      ['OPEN', 'CLOSED', 'CONNECTING', 'CLOSING'].forEach(function (name) {
        try { Replacement[name] = OriginalSocket[name]; } catch (e) {}
      });
      root.WebSocket = Replacement;
    }
  } catch (e) {}

  try {
    if (typeof document !== 'undefined' && document && typeof MutationObserver === 'function') {
      var queue = [];
      var scheduled = false;
      var typeOf = function (el) {
        var tag = el.tagName;
        if (tag === 'SCRIPT') return 'script';
        if (tag === 'IMG') return 'image';
        if (tag === 'IFRAME' || tag === 'FRAME') return 'sub_frame';
        if (tag === 'VIDEO' || tag === 'AUDIO' || tag === 'SOURCE' || tag === 'TRACK') return 'media';
        if (tag === 'LINK') return String(el.getAttribute('rel') || '').toLowerCase().indexOf('stylesheet') >= 0 ? 'stylesheet' : 'other';
        if (tag === 'OBJECT' || tag === 'EMBED') return 'object';
        return 'other';
      };
      var scrub = function (el) {
        if (!el || el.nodeType !== 1 || !el.getAttribute) return;
        var address = el.getAttribute('src') || el.getAttribute('href') || el.getAttribute('data-src');
        if (!address) return;
        var resolved;
        try { resolved = new URL(address, document.baseURI).href; } catch (e) { return; }
        if (shouldBlock(resolved, typeOf(el), 'GET') && el.parentNode) el.parentNode.removeChild(el);
      };
      var enqueue = function (node) {
        if (queue.length >= 4096) return;
        queue.push(node);
        if (!scheduled) { scheduled = true; setTimeout(drain, 0); }
      };
      var drain = function () {
        scheduled = false;
        var started = now();
        for (var visits = 0; visits < 192 && queue.length; visits++) {
          if (visits && (visits & 31) === 0 && now() - started >= 6) break;
          var el = queue.shift();
          scrub(el);
          var children = el && el.children;
          if (children) {
            for (var c = 0; c < children.length && queue.length < 4096; c++) queue.push(children[c]);
          }
        }
        if (queue.length && !scheduled) { scheduled = true; setTimeout(drain, 0); }
      };
      var target = document.documentElement || document;
      if (document.documentElement) enqueue(document.documentElement);
      new MutationObserver(function (records) {
        for (var r = 0; r < records.length; r++) {
          var added = records[r].addedNodes;
          for (var a = 0; a < added.length; a++) { if (added[a].nodeType === 1) enqueue(added[a]); }
        }
      }).observe(target, { childList: true, subtree: true });
    }
  } catch (e) {}
})();
