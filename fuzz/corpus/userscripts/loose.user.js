//==UserScript==
//@match http*://*.example.*/*?x=*
//  @MATCH   ftp://*/
// @include *example*
// ==/userscript==
