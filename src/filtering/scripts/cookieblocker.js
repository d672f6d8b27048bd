(function () {
  'use strict';
  var SELECTORS = [
    '#onetrust-banner-sdk', '#onetrust-consent-sdk', '.onetrust-pc-dark-filter', '#CybotCookiebotDialog',
    '#CybotCookiebotDialogBodyUnderlay', '.gdpr-cookie-notice', '#gdpr-cookie-notice',
    '[id*="cookie-banner"]', '[class*="cookie-banner"]', '[id*="cookie-notice"]', '[class*="cookie-notice"]',
    '[id*="cookie-consent"]', '[class*="cookie-consent"]', '[id*="cookiebar"]', '[class*="cookiebar"]',
    '.cookie-bar', '#cookie-bar', '.newsletter-popup', '.email-popup',
    '[class*="newsletter-modal"]', '[class*="subscribe-popup"]', '[class*="signup-popup"]',
    '.push-notification-bar', '#sp-cc', '#privacy-consent',
    '[class*="consent-modal"]', '[id*="consent-modal"]', '[class*="consent-banner"]',
    '.fc-dialog-container', '.fc-ab-root', '#didomi-host', '#didomi-popup', '.qc-cmp2-container',
    '.qc-cmp-cleansheet-ui',
    '[id*="gdpr"]', '[class*="gdpr-"]'
  ].join(',');
  var LOCK_CLASSES = ['modal-open', 'overflow-hidden', 'no-scroll', 'noscroll', 'body-locked', 'scroll-locked',
                      'has-overlay'];

  function clean() {
    try {
      var found = document.querySelectorAll(SELECTORS);
      for (var i = 0; i < found.length; i++) found[i].remove();
      var body = document.body;
      if (body) {
        for (var j = 0; j < LOCK_CLASSES.length; j++) body.classList.remove(LOCK_CLASSES[j]);
        body.style.overflow = '';
        body.style.position = '';
        body.style.height = '';
      }
      if (document.documentElement) document.documentElement.style.overflow = '';
    } catch (e) {}
  }

  function start() {
    clean();
    try {
      new MutationObserver(function () { clean(); })
        .observe(document.documentElement, { childList: true, subtree: true });
    } catch (e) {}
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
