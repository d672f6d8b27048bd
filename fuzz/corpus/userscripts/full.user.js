// ==UserScript==
// @name         Fuzz Script
// @namespace    https://example.org/
// @version      1.2.3
// @description  A script with every key
// @author       Someone
// @match        *://*.example.com/*
// @match        https://www.example.org/path?*
// @include      /^https?:\/\/(www\.)?example\.(com|org)\/.*$/
// @include      http://m.example.org:8080/a/*
// @exclude      *://*/private/*
// @exclude-match file:///*
// @require      https://cdn.example.net/lib.js#sha256=abcdef
// @require      //cdn.example.net/other.js
// @require      lib/relative.js
// @resource     css https://cdn.example.net/style.css
// @resource     icon    ../icon.png
// @grant        GM_getValue
// @grant        GM.xmlHttpRequest
// @connect      api.example.com
// @run-at       document_start
// ==/UserScript==
(function () { console.log('hi'); })();
