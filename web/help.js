// The help: a dialog opened by the ? buttons and F1, closed by its button,
// Esc or F1 again.  While it is open the keys are its own: none reaches the
// program (their releases still do, so that no key stays held).

export function attachHelp({ dialog, openers, close }) {
  const isOpen = () => dialog.open;
  const open = () => {
    if (isOpen()) return;
    if (document.pointerLockElement !== null) document.exitPointerLock();
    dialog.showModal();
  };
  const shut = () => {
    if (isOpen()) dialog.close();
  };
  for (const button of openers) {
    button.addEventListener('click', () => {
      button.blur();
      open();
    });
  }
  close.addEventListener('click', (e) => {
    e.preventDefault();
    shut();
  });
  // Before the page's own key handler (this one captures at the window).
  window.addEventListener('keydown', (e) => {
    if (e.code === 'F1') {
      e.preventDefault();
      e.stopPropagation();
      if (!e.repeat) {
        if (isOpen()) shut();
        else open();
      }
      return;
    }
    if (isOpen()) e.stopPropagation();
  }, { capture: true });
  // The browser's own help key, on some systems.
  window.addEventListener('help', (e) => e.preventDefault());
  return { open, close: shut, isOpen };
}
