// One line in the page about something it could not take (a parameter of
// the address, an input it turned away), over the top of the picture
// until dismissed or replaced; the page goes on as it was.  A line may
// offer an action too (a button beside it: { label, act }), as the offer
// to go on with the last run does.

const box = () => document.getElementById('notice');
let action = null;

export function showNotice(text, offer = null) {
  const notice = box();
  if (notice === null) return;
  document.getElementById('notice-text').textContent = text;
  const button = document.getElementById('notice-action');
  action = offer;
  button.hidden = offer === null;
  if (offer !== null) button.textContent = offer.label;
  notice.hidden = false;
}

export function clearNotice() {
  const notice = box();
  if (notice !== null) notice.hidden = true;
  action = null;
}

export function noticeText() {
  const notice = box();
  return notice === null || notice.hidden ? null : document.getElementById('notice-text').textContent;
}

document.getElementById('notice-close')?.addEventListener('click', (e) => {
  e.currentTarget.blur();
  clearNotice();
});

document.getElementById('notice-action')?.addEventListener('click', (e) => {
  e.currentTarget.blur();
  const taken = action;
  clearNotice();
  if (taken !== null) taken.act();
});
