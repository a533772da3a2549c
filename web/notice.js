// One line in the page about something it could not take (a parameter of
// the address, an input it turned away), over the top of the picture
// until dismissed or replaced; the page goes on as it was.

const box = () => document.getElementById('notice');

export function showNotice(text) {
  const notice = box();
  if (notice === null) return;
  document.getElementById('notice-text').textContent = text;
  notice.hidden = false;
}

export function clearNotice() {
  const notice = box();
  if (notice !== null) notice.hidden = true;
}

export function noticeText() {
  const notice = box();
  return notice === null || notice.hidden ? null : document.getElementById('notice-text').textContent;
}

document.getElementById('notice-close')?.addEventListener('click', (e) => {
  e.currentTarget.blur();
  clearNotice();
});
