// The service worker (sw.js) that keeps the site for offline use; a
// browser without one, or a page opened from a file, runs as before.
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch(() => {
    // Only the offline copy is lost: the page itself runs on.
  });
}
