// ==UserScript==
// @name x
// @match <all_urls>
// @include *
// @run-at document-end
// ==/UserScript==
