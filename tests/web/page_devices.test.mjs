// The page on the devices it meets, in Chromium (Debian's, headless, driven
// by playwright-core): its layout at a phone's two sizes, a tablet's and a
// laptop's (a screenshot of each into SOFTBODY_SHOTS, default the system's
// temporary folder); touch and a gamepad held to the native headless run's
// mickeys and keys; Esc that only lets the mouse go, Pause, the help;
// axe-core's accessibility check; the page offline after one visit;
// ?embed, the address's faults, and run-web.sh's port.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { launchChromium } from './browser.mjs';
import { nativeRun } from './native.mjs';
import { config } from './scenarios.mjs';
import { serve } from './server.mjs';
import { drag, touchAt } from './touches.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
// The page's layout rules, web/layout.js, as the page has them (a module
// of the page's, outside this package: loaded from its text).
const layoutSource = fs.readFileSync(path.join(root, 'web', 'layout.js'), 'utf8');
const { fitPicture, planLayout, textOpenAtFirst } = await import(`data:text/javascript,${encodeURIComponent(layoutSource)}`);
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const SHOTS = process.env.SOFTBODY_SHOTS ?? os.tmpdir();

// The four sizes, and what the page should make of each: the text screen
// open at first or not, the picture filling the room or at a whole scale.
const SIZES = [
  { name: 'phone upright', file: 'phone-390x844', width: 390, height: 844, dpr: 3, touch: true, textOpen: false, fill: true },
  { name: 'phone on its side', file: 'phone-844x390', width: 844, height: 390, dpr: 3, touch: true, textOpen: false, fill: true },
  { name: 'tablet', file: 'tablet-768x1024', width: 768, height: 1024, dpr: 2, touch: true, textOpen: true, fill: false },
  { name: 'laptop', file: 'laptop-1366x768', width: 1366, height: 768, dpr: 1, touch: false, textOpen: true, fill: false },
];
const PHONE = SIZES[0];
const LAPTOP = SIZES[3];

let browser;
let site;

before(async () => {
  site = await serve(config.site);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

function contextFor(size, extra = {}) {
  return browser.newContext({
    viewport: { width: size.width, height: size.height },
    // A phone's screen is its viewport; anything else is on a laptop's.
    screen: size.touch && Math.min(size.width, size.height) < 600
      ? { width: size.width, height: size.height } : { width: 1366, height: 768 },
    deviceScaleFactor: size.dpr,
    hasTouch: size.touch,
    isMobile: size.touch,
    ...extra,
  });
}

// A fresh page at index.html?QUERY in a browser of the size, with what it
// reports to the console; the automation interface ready.
async function open(query, size = LAPTOP, { init = null, url = site.url } = {}) {
  const context = await contextFor(size);
  const page = await context.newPage();
  if (init !== null) await page.addInitScript(init);
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(`${url}index.html${query ? `?${query}` : ''}`);
  await page.evaluate(() => window.softbody.ready);
  return { page, context, problems, close: () => context.close() };
}

const dump = (page) => page.evaluate(() => window.softbody.dump());
const step = (page, n) => page.evaluate((k) => window.softbody.step(k), n);
const running = (page) => page.evaluate(() => window.softbody.running);
const native = (script, frames) => nativeRun({ exe: config.exe, data: config.data, script, frames, dumps: [frames - 1] })
  .dumps.get(frames - 1);
const animationFrames = (page, n) => page.evaluate(async (count) => {
  for (let i = 0; i < count; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
}, n);

// The boxes of an element, in CSS pixels, or null when it is not shown.
const box = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  if (e === null || e.getClientRects().length === 0) return null;
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}, selector);

// --- the layout's rules, without a browser -----------------------------------

test('the layout: the picture first at a whole scale or filling, the text screen in what is left', () => {
  const cases = [
    // a laptop: 3x, and 406 pixels beside it for the text
    { room: { width: 1366, height: 620 }, picture: [960, 600], text: { place: 'beside', width: 406, height: 620 } },
    // too narrow and too low for the text beside or below 3x: the picture makes way, beside
    { room: { width: 1000, height: 620 }, picture: [640, 400], text: { place: 'beside', width: 360, height: 620 } },
    // a tablet at two device pixels a CSS pixel: 4 device pixels a frame pixel, the text below
    { room: { width: 768, height: 860, dpr: 2 }, picture: [640, 400], text: { place: 'below', width: 768, height: 460 } },
    // a phone filling its width
    { room: { width: 390, height: 500, dpr: 3, fill: true, textOpen: false }, picture: [390, 243.75], text: null },
    // less room than one device pixel a frame pixel: the largest fit, nothing overflows
    { room: { width: 200, height: 100, textOpen: false }, picture: [160, 100], text: null },
    // 4:3 at 3x
    { room: { width: 1366, height: 740, frameHeight: 240, textOpen: false }, picture: [960, 720], text: null },
  ];
  for (const c of cases) {
    const plan = planLayout({ textOpen: true, ...c.room });
    assert.deepEqual([plan.picture.width, plan.picture.height], c.picture, JSON.stringify(c.room));
    assert.deepEqual(plan.text, c.text, JSON.stringify(c.room));
  }
  assert.deepEqual(fitPicture(0, 0, 200, 1, false), { width: 0, height: 0, scale: 0 });
  // Open at first: not on a phone; not where it costs the picture a step.
  assert.equal(textOpenAtFirst({ width: 390, height: 500, viewportWidth: 390, viewportHeight: 844, dpr: 3 }), false);
  assert.equal(textOpenAtFirst({ width: 1366, height: 620, viewportWidth: 1366, viewportHeight: 768 }), true);
  assert.equal(textOpenAtFirst({ width: 1000, height: 620, viewportWidth: 1000, viewportHeight: 768 }), false);
});

// --- the page at four sizes ---------------------------------------------------

for (const size of SIZES) {
  test(`${size.name} (${size.width}x${size.height}): no sideways scroll, every control on screen, the picture as large as fits`, async () => {
    const { page, problems, close } = await open('manual&start-ticks=1000', size);
    try {
      assert.equal(await step(page, 120), 120);
      const shot = path.join(SHOTS, `softbody-${size.file}.png`);
      await page.screenshot({ path: shot });
      const view = await page.evaluate(() => ({
        width: window.innerWidth, height: window.innerHeight,
        scrollWidth: document.documentElement.scrollWidth, bodyScrollWidth: document.body.scrollWidth,
      }));
      assert.ok(view.scrollWidth <= view.width && view.bodyScrollWidth <= view.width, JSON.stringify(view));
      // Every control shown lies wholly in the viewport.
      const controls = await page.evaluate(() => [...document.querySelectorAll('button, a[href], #status')]
        .filter((e) => e.getClientRects().length > 0 && !e.closest('dialog'))
        .map((e) => {
          const r = e.getBoundingClientRect();
          return { what: e.id || e.textContent.trim(), left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        }));
      const expected = ['pause', 'restart', 'screenshot', 'aspect', 'fill', 'fullscreen', 'text-toggle', 'help-button', 'status'];
      for (const id of expected) assert.ok(controls.some((c) => c.what === id), `${id} is shown`);
      for (const c of controls) {
        assert.ok(c.left >= 0 && c.top >= 0 && c.right <= view.width + 0.5 && c.bottom <= view.height + 0.5, JSON.stringify(c));
      }
      // The touch buttons on a touch screen only.
      const touchButtons = await page.locator('#touchpad button').evaluateAll((bs) => bs.filter((b) => b.getClientRects().length > 0).length);
      assert.equal(touchButtons, size.touch ? 5 : 0);
      assert.match(await page.locator('#hint').textContent(), size.touch ? /Drag on the picture/ : /Esc then lets the mouse go/);
      // The text screen: open at first or not, and its button says which.
      assert.equal(await box(page, '#text') !== null, size.textOpen);
      assert.equal(await page.getAttribute('#text-toggle', 'aria-expanded'), String(size.textOpen));
      assert.equal(await page.getAttribute('#fill', 'aria-pressed'), String(size.fill));

      // The picture: at a whole number of device pixels a frame pixel, the
      // largest that fits the stage; or, filling, touching its edges.
      const picture = async () => {
        const frame = await box(page, '#frame');
        const stage = await box(page, '#stage');
        return { frame, stage };
      };
      const check = async (fill, label) => {
        const { frame, stage } = await picture();
        assert.ok(frame.width <= stage.width + 0.01 && frame.height <= stage.height + 0.01, `${label}: ${JSON.stringify({ frame, stage })}`);
        assert.ok(Math.abs(frame.height * 320 - frame.width * 200) < 320, label);
        if (fill) {
          assert.ok(stage.width - frame.width < 1 || stage.height - frame.height < 1, `${label}: ${JSON.stringify({ frame, stage })}`);
        } else {
          // Whole device pixels, to the 1/64 pixel a layout keeps.
          const scale = Math.round((frame.width * size.dpr) / 320);
          assert.ok(Math.abs(frame.width * size.dpr - scale * 320) < 0.1, `${label}: a whole scale, not ${(frame.width * size.dpr) / 320}`);
          assert.ok((scale + 1) * 320 > stage.width * size.dpr || (scale + 1) * 200 > stage.height * size.dpr,
            `${label}: ${scale + 1} would fit`);
        }
        return frame;
      };
      const first = await check(size.fill, 'at first');
      if (size === LAPTOP) assert.equal(first.width, 960, 'three times on a 1366x768 screen, the text screen beside it');
      await page.click('#fill');
      await check(!size.fill, 'Fill pressed');
      await page.click('#fill');
      assert.deepEqual((await picture()).frame, first);

      // What the program prints never sizes the picture.
      await page.evaluate(() => {
        document.getElementById('text').textContent = `${'a long line of the listing '.repeat(12)}\n`.repeat(5000);
        window.dispatchEvent(new Event('resize'));
      });
      await animationFrames(page, 3);
      assert.deepEqual((await picture()).frame, first);

      // The text screen opens and folds; open, it is on screen and the
      // picture still fits.
      await page.click('#text-toggle');
      assert.equal(await page.getAttribute('#text-toggle', 'aria-expanded'), String(!size.textOpen));
      assert.equal(await box(page, '#text') !== null, !size.textOpen);
      const text = await box(page, '#text') ?? (await page.click('#text-toggle'), await box(page, '#text'));
      assert.ok(text.width >= 200 && text.height >= 100 && text.x + text.width <= view.width + 0.5
        && text.y + text.height <= view.height + 0.5, JSON.stringify(text));
      await check(size.fill, 'with the text screen open');
      assert.equal((await page.evaluate(() => document.documentElement.scrollWidth)) <= view.width, true);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

// --- touch ---------------------------------------------------------------------

for (const fill of [true, false]) {
  test(`a drag over half the picture pushes the cube as 320 mickeys do natively (${fill ? 'filling the phone' : 'at a whole scale'})`, async () => {
    const { page, problems, close } = await open('manual&start-ticks=0', PHONE);
    try {
      if (!fill) await page.click('#fill');
      const frame = await box(page, '#frame');
      assert.equal(frame.width, fill ? 390 : 320);
      // Half the picture's width across and a quarter of it up.
      await drag(page, frame.x + frame.width / 4, frame.y + frame.height / 2, frame.width / 2, -frame.width / 4);
      assert.equal(await step(page, 20), 20);
      const pushed = await dump(page);
      assert.equal(pushed, native('0 mouse 320 -160\n', 20));
      assert.notEqual(pushed, native('', 20));
      // A drag takes no pointer lock.
      assert.equal(await page.evaluate(() => document.pointerLockElement), null);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

test('the touch buttons: Up held moves the camera as the key held does, a tap on Lower as a tap of keypad −, End as Esc', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0', PHONE);
  try {
    await touchAt(page, '#touchpad [data-key="ArrowUp"]', 'touchStart');
    assert.equal(await page.locator('#touchpad [data-key="ArrowUp"].held').count(), 1);
    await step(page, 10);
    await touchAt(page, '#touchpad [data-key="ArrowUp"]', 'touchEnd');
    await step(page, 5);
    const moved = await dump(page);
    const camera = (text) => text.split('\n').find((line) => line.startsWith('camera'));
    assert.equal(moved, native('0 key grey_up down\n10 key grey_up up\n', 15));
    assert.notEqual(camera(moved), camera(native('', 15)));

    await page.tap('#touchpad [data-key="NumpadSubtract"]');
    await step(page, 5);
    assert.equal(await dump(page), native('0 key grey_up down\n10 key grey_up up\n15 key kp_minus down\n16 key kp_minus up\n', 20));

    await page.tap('#touchpad .end');
    assert.equal(await step(page, 5), 0);
    assert.equal(await running(page), false);
    const ended = nativeRun({ exe: config.exe, data: config.data, script: '0 key grey_up down\n10 key grey_up up\n15 key kp_minus down\n16 key kp_minus up\n20 key esc down\n', frames: 30 });
    assert.equal(await page.evaluate(() => window.softbody.text()), ended.stdout);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// --- a gamepad --------------------------------------------------------------------

// navigator.getGamepads gives one standard pad whose state the test sets in
// window.pad: { axes, pressed: the buttons held }.
function fakeGamepad() {
  window.pad = { axes: [0, 0, 0, 0], pressed: [] };
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => [{
      id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: window.pad.axes.slice(),
      buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: window.pad.pressed.includes(i), touched: false, value: window.pad.pressed.includes(i) ? 1 : 0 })),
    }, null],
  });
}

test('a gamepad: the left stick pushes as mickeys each frame, the D-pad moves the camera, values that are not numbers count as rest', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0', LAPTOP, { init: fakeGamepad });
  try {
    const pad = (axes, pressed) => page.evaluate(([a, p]) => {
      window.pad = { axes: a, pressed: p };
    }, [axes, pressed]);
    await pad([0.5, -0.25, 0, 0], []);
    await step(page, 10);
    await pad([NaN, -Infinity, 0, 0], []);
    await step(page, 2);
    await pad([null, 'x', 0, 0], []);
    await step(page, 1);
    await pad([0.1, -0.14, 0, 0], []);
    await step(page, 2);
    await pad([0, 0, 0, 0], [12]);
    await step(page, 5);
    await pad([0, 0, 0, 0], []);
    await step(page, 5);
    await pad([0, 0, 0, 0], [15]);
    await step(page, 3);
    await pad([0, 0, 0, 0], []);
    await step(page, 2);
    let script = '';
    for (let k = 0; k < 10; k++) script += `${k} mouse 6 -3\n`;
    script += '15 key grey_up down\n20 key grey_up up\n25 key kp_plus down\n28 key kp_plus up\n';
    assert.equal(await dump(page), native(script, 30));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// --- Esc, Pause, help --------------------------------------------------------------

test('Esc just after the browser let the mouse go is still not the program\'s; a later Esc is', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0');
  try {
    await page.click('#frame');
    await page.waitForFunction(() => document.pointerLockElement !== null);
    assert.match(await page.locator('#status').textContent(), /mouse captured \(Esc releases it\)/);
    // The browser's own release (as on its Esc), the key event after it.
    await page.evaluate(() => document.exitPointerLock());
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.pointerLockElement === null);
    assert.equal(await step(page, 1), 1);
    await page.waitForTimeout(400);
    await page.keyboard.press('Escape');
    assert.equal(await step(page, 1), 0);
    assert.equal(await running(page), false);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('Pause and the button: no frames while paused, the clock stopped (nothing caught up), and on again', async () => {
  const { page, problems, close } = await open('start-ticks=0');
  try {
    const frames = () => page.evaluate(() => window.softbody.frames);
    await page.waitForFunction(() => window.softbody.frames >= 10);
    // What a screen reader hears: the state, not each frame's number.
    const announced = () => page.locator('#announce').textContent();
    assert.equal(await announced(), 'running');
    for (const how of ['key', 'button']) {
      if (how === 'key') await page.keyboard.press('Pause');
      else await page.click('#pause');
      assert.equal(await page.evaluate(() => window.softbody.paused), true, how);
      assert.equal(await page.getAttribute('#pause', 'aria-pressed'), 'true');
      assert.match(await page.locator('#status').textContent(), /^paused · frame \d+ \(Pause goes on\)$/);
      assert.equal(await announced(), 'paused (Pause goes on)');
      const at = await frames();
      await page.waitForTimeout(600);
      assert.equal(await frames(), at, `${how}: no frames while paused`);
      if (how === 'key') await page.keyboard.press('Pause');
      else await page.click('#pause');
      assert.equal(await page.evaluate(() => window.softbody.paused), false);
      await animationFrames(page, 3);
      // Three animation frames on: a few frames, not the 0.6 s that passed.
      assert.ok((await frames()) - at <= 6, `${how}: ${(await frames()) - at} frames`);
      await page.waitForFunction((f) => window.softbody.frames >= f + 20, at);
    }
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('paused, a key pressed is dropped, and Esc goes on and ends the run as the window does', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0');
  try {
    await page.keyboard.press('Pause');
    await page.keyboard.down('ArrowUp');
    await page.keyboard.press('Pause');
    await step(page, 10);
    await page.keyboard.up('ArrowUp');
    await step(page, 5);
    assert.equal(await dump(page), native('', 15));
    await page.click('#pause');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.softbody.paused), false);
    assert.equal(await step(page, 1), 0);
    assert.equal(await page.locator('#pause').isDisabled(), true);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the help: ? and F1 open it, its keys are its own (Esc closes it, the run goes on), F1 again closes it', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0');
  try {
    const open = () => page.evaluate(() => document.getElementById('help').open);
    await page.click('#help-button');
    assert.equal(await open(), true);
    assert.match(await page.locator('#help').textContent(), /Esc/);
    await page.keyboard.down('ArrowUp');
    await step(page, 5);
    await page.keyboard.up('ArrowUp');
    await page.keyboard.press('Escape');
    assert.equal(await open(), false);
    assert.equal(await step(page, 5), 5);
    assert.equal(await dump(page), native('', 10));
    await page.keyboard.press('F1');
    assert.equal(await open(), true);
    await page.keyboard.press('F1');
    assert.equal(await open(), false);
    await page.click('#help-button');
    await page.click('#help-close');
    assert.equal(await open(), false);
    assert.equal(await step(page, 1), 1);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// --- accessibility ----------------------------------------------------------------

async function seriousViolations(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

for (const size of SIZES) {
  test(`axe-core finds no serious violation at ${size.width}x${size.height}, the help open or not`, async () => {
    const { page, close } = await open('manual&start-ticks=0', size);
    try {
      await step(page, 70);
      assert.deepEqual(await seriousViolations(page), []);
      await page.click('#help-button');
      assert.deepEqual(await seriousViolations(page), []);
    } finally {
      await close();
    }
  });
}

test('axe-core finds no serious violation in ?embed', async () => {
  const { page, close } = await open('embed&manual', { width: 660, height: 420, dpr: 1, touch: false });
  try {
    assert.deepEqual(await seriousViolations(page), []);
  } finally {
    await close();
  }
});

// --- offline, installing ---------------------------------------------------------

test('after one visit the page runs offline: the site gone, the browser offline, a reload runs as natively', async () => {
  const own = await serve(config.site);
  let closed = false;
  const { page, context, problems, close } = await open('manual&start-ticks=0', LAPTOP, { url: own.url });
  try {
    // Installed: every file of the site kept.
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      const worker = registration.active;
      if (worker.state !== 'activated') {
        await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve()));
      }
    });
    await own.close();
    closed = true;
    await context.setOffline(true);
    await page.reload();
    await page.evaluate(() => window.softbody.ready);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    assert.equal(await step(page, 40), 40);
    assert.equal(await dump(page), native('', 40));
    assert.deepEqual(problems, []);
  } finally {
    await close();
    if (!closed) await own.close();
  }
});

test('the manifest: a name, a start in its scope, and icons of 192 and 512 pixels the site has', async () => {
  const { page, close } = await open('manual');
  try {
    const manifest = await page.evaluate(async () => {
      const href = document.querySelector('link[rel="manifest"]').href;
      const m = await (await fetch(href)).json();
      const icons = [];
      for (const icon of m.icons) {
        const bytes = new Uint8Array(await (await fetch(new URL(icon.src, href))).arrayBuffer());
        const view = new DataView(bytes.buffer);
        icons.push({ sizes: icon.sizes, type: icon.type, png: `${view.getUint32(16)}x${view.getUint32(20)}` });
      }
      return { name: m.name, short: m.short_name, start: new URL(m.start_url, href).href, scope: new URL(m.scope, href).href, display: m.display, icons };
    });
    assert.ok(manifest.name.length > 0 && manifest.short.length > 0);
    assert.ok(manifest.start.startsWith(manifest.scope), JSON.stringify(manifest));
    assert.equal(manifest.display, 'standalone');
    assert.deepEqual(manifest.icons.map((i) => i.sizes).sort(), ['192x192', '512x512']);
    for (const icon of manifest.icons) assert.equal(icon.png, icon.sizes);
  } finally {
    await close();
  }
});

// --- ?embed --------------------------------------------------------------------------

test('?embed: the picture alone at its whole scale, the overlay\'s controls working, in a frame of another page too', async () => {
  const size = { width: 660, height: 420, dpr: 1, touch: false };
  const { page, problems, close } = await open('embed&manual&start-ticks=0', size);
  try {
    for (const hidden of ['#bar', '#text', '#hint']) assert.equal(await box(page, hidden), null, hidden);
    const frame = await box(page, '#frame');
    assert.deepEqual([frame.width, frame.height], [640, 400]);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
    await page.click('#overlay [data-action="pause"]');
    assert.equal(await page.evaluate(() => window.softbody.paused), true);
    await page.click('#overlay [data-action="pause"]');
    assert.equal(await page.evaluate(() => window.softbody.paused), false);
    assert.equal(await page.getAttribute('#full-page', 'href'), 'index.html?manual&start-ticks=0');
    await step(page, 5);
    await page.click('#overlay [data-action="restart"]');
    assert.equal(await page.evaluate(() => window.softbody.frames), 0);
    await page.click('#overlay [data-action="help"]');
    assert.equal(await page.evaluate(() => document.getElementById('help').open), true);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
  const context = await contextFor(LAPTOP);
  try {
    const host = await context.newPage();
    await host.setContent(`<iframe title="softbody" src="${site.url}index.html?embed&manual" width="500" height="340"></iframe>`);
    const inner = host.frames().find((f) => f.url().includes('embed'));
    await inner.waitForFunction(() => window.softbody !== undefined);
    await inner.evaluate(() => window.softbody.ready);
    assert.equal(await inner.evaluate(() => window.softbody.step(3)), 3);
    const inFrame = await inner.evaluate(() => {
      const r = document.getElementById('frame').getBoundingClientRect();
      return [r.width, r.height];
    });
    assert.deepEqual(inFrame, [320, 200]);
  } finally {
    await context.close();
  }
});

// --- faults -------------------------------------------------------------------------

test('a parameter the page does not know, or a value where none is taken: one line in the page, which runs on', async () => {
  const cases = [
    { query: 'embded&manual', said: 'The address: "embded" is not a parameter of this page (it takes start-ticks, manual, embed).' },
    { query: 'manual=yes', said: 'The address: manual takes no value (not "yes").' },
    { query: 'manual&embed=1&zoom=2', said: 'The address: embed takes no value (not "1"); "zoom" is not a parameter of this page (it takes start-ticks, manual, embed).' },
  ];
  for (const c of cases) {
    const { page, problems, close } = await open(c.query);
    try {
      assert.equal(await page.locator('#notice-text').textContent(), c.said, c.query);
      assert.equal(await page.locator('#notice').isVisible(), true);
      assert.equal(await step(page, 5), 5);
      await page.click('#notice-close');
      assert.equal(await page.locator('#notice').isVisible(), false);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  }
  // Start ticks the page cannot take: said in the page as well as on the text screen.
  const context = await contextFor(PHONE);
  try {
    const page = await context.newPage();
    await page.goto(`${site.url}index.html?start-ticks=12x`);
    assert.match(await page.evaluate(() => window.softbody.ready.then(() => 'started', (e) => e.message)), /start-ticks=12x: expected a whole number/);
    assert.equal(await page.locator('#notice-text').textContent(),
      'The page could not start: start-ticks=12x: expected a whole number from 0 to 4294967295');
    assert.equal(await page.locator('#notice').isVisible(), true);
  } finally {
    await context.close();
  }
});

test('run-web.sh: --port takes a port from 1 to 65535, and says so before it builds or installs anything', () => {
  const cases = [
    { args: ['--port', '0'], said: "run-web: --port takes a port number from 1 to 65535, not '0'" },
    { args: ['--port', '65536'], said: "run-web: --port takes a port number from 1 to 65535, not '65536'" },
    { args: ['--port=80a'], said: "run-web: --port takes a port number from 1 to 65535, not '80a'" },
    { args: ['--port', ''], said: "run-web: --port takes a port number from 1 to 65535, not ''" },
    { args: ['--port'], said: 'run-web: --port needs a number (usage: bash scripts/run-web.sh [--port N] [OUT])' },
    { args: ['--prot', '8080'], said: "run-web: unknown option '--prot' (usage: bash scripts/run-web.sh [--port N] [OUT])" },
    { args: ['out-a', 'out-b'], said: "run-web: one build folder only, not 'out-a' and 'out-b' (usage: bash scripts/run-web.sh [--port N] [OUT])" },
  ];
  for (const c of cases) {
    const result = spawnSync('bash', [path.join(root, 'scripts', 'run-web.sh'), ...c.args], { encoding: 'utf8', timeout: 10000 });
    assert.equal(result.status, 2, `${c.args.join(' ')}: ${result.stdout}${result.stderr}`);
    assert.equal(result.stdout, `${c.said}\n`);
    assert.equal(result.stderr, '');
  }
  const help = spawnSync('bash', [path.join(root, 'scripts', 'run-web.sh'), '--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  assert.equal(help.stdout, 'usage: bash scripts/run-web.sh [--port N] [OUT]\n');
});
