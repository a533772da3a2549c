// The toolkit's examples as web pages (softkit_add_web_page), in Debian's
// Chromium: each page's frame after n frames is the native headless run's
// frame n - 1 (`--headless --frames n --screenshot`), pixel for pixel; the
// page prints what the program prints; Esc, pressed on the keyboard or
// given as input, ends the run as it ends the native one.
//   SOFTKIT_EXAMPLES  the native build's examples/ (picture/picture_example, ...)
//   SOFTBODY_SITE     the built site (examples/ under it)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import pngjs from 'pngjs';

import { launchChromium } from './browser.mjs';
import { firstDifference } from './native.mjs';
import { serve } from './server.mjs';
import { drag, touches, touchAt } from './touches.mjs';

const EXAMPLES = process.env.SOFTKIT_EXAMPLES;
const SITE = process.env.SOFTBODY_SITE;
const SOURCE = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

// Each example: its program, the files its run needs beside it, its
// arguments (as the page gives them), and the frame counts compared.
const CASES = [
  {
    name: 'picture_example',
    exe: 'picture/picture_example',
    files: [path.join(SOURCE, 'examples/data/landscape.pcx')],
    args: ['landscape.pcx'],
    frames: [1, 3],
  },
  { name: 'sprites_example', exe: 'sprites/sprites_example', files: [], args: [], frames: [1, 37, 90] },
];

// The native headless run of n frames: { status, stdout, stderr, pixels (RGBA) }.
function nativeRun(c, n) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softkit-example-'));
  try {
    for (const f of c.files) fs.copyFileSync(f, path.join(dir, path.basename(f)));
    const result = spawnSync(path.join(EXAMPLES, c.exe), ['--headless', '--frames', String(n), '--screenshot', 'shot.png', ...c.args],
      { cwd: dir, encoding: 'utf8' });
    if (result.error) throw result.error;
    const shot = path.join(dir, 'shot.png');
    const pixels = fs.existsSync(shot) ? new Uint8Array(pngjs.PNG.sync.read(fs.readFileSync(shot)).data) : null;
    return { status: result.status, stdout: result.stdout, stderr: result.stderr, pixels };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

let browser;
let site;

before(async () => {
  assert.ok(EXAMPLES && SITE, 'SOFTKIT_EXAMPLES and SOFTBODY_SITE name the native examples and the site');
  site = await serve(SITE);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// A phone held upright: its touch screen and its size.
const PHONE = { viewport: { width: 390, height: 844 }, screen: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

async function open(name, query = 'manual', { device = { viewport: { width: 1280, height: 800 } }, init = null } = {}) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  if (init !== null) await page.addInitScript(init);
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  await page.goto(`${site.url}examples/${name}/index.html?${query}`);
  await page.evaluate(() => window.softkit.ready);
  return { page, problems, close: () => context.close() };
}

async function pixels(page) {
  const base64 = await page.evaluate(() => {
    const p = window.softkit.pixels();
    let s = '';
    for (let i = 0; i < p.length; i += 0x8000) s += String.fromCharCode(...p.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

const step = (page, n) => page.evaluate((k) => window.softkit.step(k), n);

for (const c of CASES) {
  test(`${c.name}: the page's frames are the native headless run's`, async () => {
    const { page, problems, close } = await open(c.name);
    try {
      let done = 0;
      for (const n of c.frames) {
        const native = nativeRun(c, n);
        assert.equal(native.status, 0, native.stderr);
        assert.equal(await step(page, n - done), n - done);
        done = n;
        assert.equal(firstDifference(await pixels(page), native.pixels), -1, `pixels after ${n} frames`);
      }
      // The text so far is the native run's up to its end.
      const text = await page.evaluate(() => window.softkit.text());
      assert.equal(text, '\nCalling Initialize...');
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });

  test(`${c.name}: Esc given as input ends the run as natively`, async () => {
    const native = nativeRun(c, 1000);  // ends at the Esc below only in the page; the text's end is the same
    const { page, problems, close } = await open(c.name);
    try {
      assert.equal(await page.evaluate(() => window.softkit.input('2 key esc down')), 1);
      assert.equal(await step(page, 10), 2);
      assert.equal(await page.evaluate(() => window.softkit.running), false);
      assert.equal(await page.evaluate(() => window.softkit.exitStatus), 0);
      assert.equal(await page.evaluate(() => window.softkit.text()), native.stdout);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

test('a key pressed on the page reaches the program: Esc ends the run', async () => {
  const { page, problems, close } = await open('sprites_example');
  try {
    assert.equal(await step(page, 3), 3);
    await page.keyboard.down('Escape');
    assert.equal(await step(page, 5), 0);
    assert.equal(await page.evaluate(() => window.softkit.frames), 3);
    assert.equal(await page.evaluate(() => window.softkit.exitStatus), 0);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// The page's calls of the module's input exports, in window.calls as
// [export, ...its arguments, the frames run before it].
function logInput() {
  const Instance = WebAssembly.Instance;
  window.calls = [];
  WebAssembly.Instance = function (module, imports) {
    const instance = new Instance(module, imports);
    const exports = { ...instance.exports };
    let frames = 0;
    exports.sb_step = () => {
      const drawn = instance.exports.sb_step();
      if (drawn === 1) frames++;
      return drawn;
    };
    for (const name of ['sb_mouse', 'sb_buttons', 'sb_kit_key']) {
      exports[name] = (...args) => {
        window.calls.push([name, ...args, frames]);
        return instance.exports[name](...args);
      };
    }
    return { exports };
  };
}

test('sprites_example on a phone: a drag moves the mouse as on the demo\'s page, a tap clicks the left button, End is Esc', async () => {
  const native = nativeRun(CASES[1], 1000);
  const { page, problems, close } = await open('sprites_example', 'manual', { device: PHONE, init: logInput });
  const calls = () => page.evaluate(() => window.calls.splice(0));
  try {
    assert.equal(await page.locator('#touchpad .end').isVisible(), true);
    assert.equal(await page.locator('.touch-hint').isVisible(), true);
    const frame = await page.locator('#frame').boundingBox();
    assert.equal(frame.width, 320);
    // Half the picture's width across and a quarter of it up: 320 and
    // -160 mickeys, as touch.js gives the demo's page (2 a frame pixel).
    await drag(page, frame.x + frame.width / 4, frame.y + frame.height / 2, frame.width / 2, -frame.width / 4);
    assert.equal(await step(page, 1), 1);
    assert.deepEqual(await calls(), [['sb_mouse', 320, -160, 0]]);
    // A tap: the left button down for a frame, then up.
    const cdp = await touches(page);
    const middle = { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [middle] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: middle.x + 3, y: middle.y - 2 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.equal(await step(page, 3), 3);
    assert.deepEqual(await calls(), [['sb_mouse', 6, -4, 1], ['sb_buttons', 1, 1], ['sb_buttons', 0, 2]]);
    // A finger that went further and came back is a drag, not a tap.
    for (const [type, dx] of [['touchStart', 0], ['touchMove', 15], ['touchMove', 30], ['touchMove', 0]]) {
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: [{ x: middle.x + dx, y: middle.y }] });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.equal(await step(page, 2), 2);
    assert.deepEqual(await calls(), []);
    // End: Esc, held while touched; the run ends as Esc ends it natively.
    await touchAt(page, '#touchpad .end', 'touchStart');
    assert.equal(await step(page, 1), 0);
    await touchAt(page, '#touchpad .end', 'touchEnd');
    assert.deepEqual((await calls()).map(([name, key, down]) => [name, down]), [['sb_kit_key', 1]]);
    assert.equal(await page.evaluate(() => window.softkit.running), false);
    assert.equal(await page.evaluate(() => window.softkit.exitStatus), 0);
    assert.equal(await page.evaluate(() => window.softkit.text()), native.stdout);
    // No touch took the pointer's lock.
    assert.equal(await page.evaluate(() => document.pointerLockElement), null);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('without ?manual the page runs by itself, paced', async () => {
  const { page, problems, close } = await open('sprites_example', '');
  try {
    await page.waitForFunction(() => window.softkit.frames >= 20);
    assert.equal(await page.evaluate(() => window.softkit.running), true);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the examples index and the documents are in the site', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(`${site.url}examples/index.html`);
    for (const href of ['picture_example/index.html', 'sprites_example/index.html', '../docs/TUTORIAL.html']) {
      assert.equal(await page.locator(`a[href="${href}"]`).count(), 1, href);
    }
    const response = await page.goto(`${site.url}docs/TUTORIAL.html`);
    assert.equal(response.status(), 200);
    assert.equal(await page.locator('img[src="img/tutorial_window.png"]').count(), 1);
    const image = await page.request.get(`${site.url}docs/img/tutorial_window.png`);
    assert.equal(image.status(), 200);
    assert.deepEqual([...(await image.body()).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
  } finally {
    await context.close();
  }
});
