// A page's touch screen, through the DevTools protocol (one session a page,
// so that a touch begun is ended in the same): what playwright's touch
// emulation gives a page, as a finger gives it.
const sessions = new WeakMap();

export async function touches(page) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  return sessions.get(page);
}

// A finger down at (x, y), moved by (dx, dy) in steps, lifted.
export async function drag(page, x, y, dx, dy, steps = 6) {
  const cdp = await touches(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let i = 1; i <= steps; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + (dx * i) / steps, y: y + (dy * i) / steps }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A finger put on the middle of an element (touchStart), or lifted
// (touchEnd).
export async function touchAt(page, selector, type) {
  const b = await page.locator(selector).boundingBox();
  const cdp = await touches(page);
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: b.x + b.width / 2, y: b.y + b.height / 2 }],
  });
}
