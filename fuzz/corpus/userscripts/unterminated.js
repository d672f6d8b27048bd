/* no block */
alert(1)
// ==UserScript==
// @name unterminated
