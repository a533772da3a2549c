// The page in Chromium (Debian's, headless, driven by playwright-core),
// served on 127.0.0.1: scripted runs against the native headless run, the
// committed recordings replayed with every check equal, pacing, the mouse,
// the keyboard, the program's text and its ends, memory running out among
// them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import pngjs from 'pngjs';

import { launchChromium } from './browser.mjs';
import { dataWithout, firstDifference, nativeReplay, nativeRun } from './native.mjs';
import { config, ENDED, PLANTED, RECORDINGS, SCRIPTED } from './scenarios.mjs';
import { serve } from './server.mjs';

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

// A fresh page at index.html?QUERY, with what it reports to the console;
// the automation interface ready.
async function open(query = '', { viewport = { width: 1280, height: 800 }, block = [], init = null } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  if (init !== null) await page.addInitScript(init);
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  for (const name of block) {
    await page.route(`**/data/${name}`, (route) => route.fulfill({ status: 404, body: 'not found' }));
  }
  await page.goto(`${site.url}index.html${query ? `?${query}` : ''}`);
  await page.evaluate(() => window.softbody.ready);
  return { page, problems, close: () => context.close() };
}

async function pixels(page) {
  const base64 = await page.evaluate(() => {
    const p = window.softbody.pixels();
    let s = '';
    for (let i = 0; i < p.length; i += 0x8000) s += String.fromCharCode(...p.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

const dump = (page) => page.evaluate(() => window.softbody.dump());
const step = (page, n) => page.evaluate((k) => window.softbody.step(k), n);
const input = (page, text) => page.evaluate((t) => window.softbody.input(t), text);

test('the page loads and runs with no console error', async () => {
  const { page, problems, close } = await open();
  try {
    await page.waitForFunction(() => window.softbody.frames >= 30);
    assert.equal(await page.evaluate(() => window.softbody.running), true);
    assert.match(await page.locator('#text').textContent(), /Calling Initialize\.\.\./);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

for (const s of SCRIPTED) {
  test(`scripted run in the page: ${s.name}`, async () => {
    const last = Math.max(...s.checks);
    const native = nativeRun({
      exe: config.exe, data: config.data, startTicks: s.startTicks, script: s.script, frames: last + 1,
      dumps: s.checks.map((k) => k - 1), shots: s.checks.map((k) => k - 1),
    });
    assert.equal(native.status, 0, native.stderr);
    const { page, problems, close } = await open(`manual&start-ticks=${s.startTicks}`);
    try {
      await input(page, s.script);
      let done = 0;
      for (const k of s.checks) {
        assert.equal(await step(page, k - done), k - done);
        done = k;
        assert.equal(await dump(page), native.dumps.get(k - 1), `dump after ${k} frames`);
        assert.equal(firstDifference(await pixels(page), native.shots.get(k - 1)), -1, `pixels after ${k} frames`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

// A step that ran Infinity or 1e12 frames would hold the tab: the time limit
// fails the case instead.
test('step(n) takes a whole number of frames up to its stated most, and throws anything else back', { timeout: 60000 }, async () => {
  const { page, problems, close } = await open('manual&start-ticks=0');
  try {
    const refused = [2.7, -1, NaN, Infinity, -Infinity, 1e12, 10001, '5', null];
    const said = await page.evaluate((values) => values.map((n) => {
      try {
        window.softbody.step(n);
        return 'ran';
      } catch (e) {
        return `${e.name}: ${e.message}`;
      }
    }), refused);
    said.forEach((line, i) => {
      assert.match(line, /^RangeError: softbody\.step\(.*\): expected a whole number of frames from 0 to 10000$/,
        String(refused[i]));
    });
    assert.equal(await page.evaluate(() => window.softbody.frames), 0);
    assert.equal(await step(page, 0), 0);
    assert.equal(await step(page, 3), 3);
    assert.equal(await page.evaluate(() => window.softbody.step()), 1);
    assert.equal(await page.evaluate(() => window.softbody.frames), 4);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('manual: nothing runs by itself', async () => {
  const { page, close } = await open('manual&start-ticks=0');
  try {
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.softbody.frames), 0);
  } finally {
    await close();
  }
});

test('in real time the page paces 70 frames a second', async () => {
  const { page, problems, close } = await open();
  try {
    await page.waitForFunction(() => window.softbody.frames >= 20);
    const rate = await page.evaluate(async () => {
      const t0 = performance.now();
      const f0 = window.softbody.frames;
      await new Promise((resolve) => setTimeout(resolve, 5000));
      return ((window.softbody.frames - f0) * 1000) / (performance.now() - t0);
    });
    assert.ok(Math.abs(rate - 70) <= 2, `${rate.toFixed(2)} frames a second`);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a hidden tab runs no frames, and none are caught up on its return', async () => {
  const { page, close } = await open();
  try {
    await page.waitForFunction(() => window.softbody.frames >= 20);
    const counts = await page.evaluate(async () => {
      const frames = () => window.softbody.frames;
      const animationFrames = async (n) => {
        for (let i = 0; i < n; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
      };
      // Headless Chromium never hides a page: the page is told it is.
      let hidden = true;
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
      await animationFrames(1);
      const hiddenFrom = frames();
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const hiddenTo = frames();
      hidden = false;
      document.dispatchEvent(new Event('visibilitychange'));
      await animationFrames(3);
      return { whileHidden: hiddenTo - hiddenFrom, afterReturn: frames() - hiddenTo };
    });
    assert.equal(counts.whileHidden, 0);
    // Three animation frames at most 60 ms apart: a few frames, not the
    // second that passed.
    assert.ok(counts.afterReturn <= 5, JSON.stringify(counts));
  } finally {
    await close();
  }
});

test('the frame is scaled by a whole number, and 4:3 makes it 1.2 times as tall', async () => {
  const { page, close } = await open('manual', { viewport: { width: 1500, height: 900 } });
  try {
    const size = () => page.evaluate(() => {
      const r = document.getElementById('frame').getBoundingClientRect();
      return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio };
    });
    const plain = await size();
    assert.ok(plain.w >= 640 && plain.w % 320 === 0 && plain.h * 320 === plain.w * 200, JSON.stringify(plain));
    await page.click('#aspect');
    const tall = await size();
    assert.ok(tall.w % 320 === 0 && tall.h * 320 === tall.w * 240, JSON.stringify(tall));
    await page.click('#aspect');
    assert.deepEqual(await size(), plain);
  } finally {
    await close();
  }
});

test('a click takes the pointer lock, and mouse motion pushes the cube as mickeys', async () => {
  const moved = await open('manual&start-ticks=0');
  const still = await open('manual&start-ticks=0');
  try {
    const { page } = moved;
    await page.mouse.move(400, 300);
    await page.click('#frame');
    await page.waitForFunction(() => document.pointerLockElement === document.getElementById('frame'));
    const seen = await page.evaluate(() => {
      window.motion = [0, 0];
      document.addEventListener('mousemove', (e) => {
        window.motion[0] += e.movementX;
        window.motion[1] += e.movementY;
      });
    });
    assert.equal(seen, undefined);
    await page.mouse.move(460, 270, { steps: 6 });
    const [dx, dy] = await page.evaluate(() => window.motion);
    assert.ok(dx !== 0 || dy !== 0, 'the motion arrives as movementX and movementY');
    await step(page, 20);
    await step(still.page, 20);
    const pushed = await dump(page);
    assert.notEqual(pushed, await dump(still.page));
    // The same mickeys in a script give the same frame.
    const native = nativeRun({ exe: config.exe, data: config.data, script: `0 mouse ${dx} ${dy}\n`, frames: 20, dumps: [19] });
    assert.equal(pushed, native.dumps.get(19));
    assert.deepEqual(moved.problems, []);
  } finally {
    await moved.close();
    await still.close();
  }
});

test('a held key moves the camera', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0');
  try {
    const before = await dump(page);
    await page.keyboard.down('ArrowUp');
    await step(page, 10);
    await page.keyboard.up('ArrowUp');
    await step(page, 5);
    const native = nativeRun({
      exe: config.exe, data: config.data, script: '0 key grey_up down\n10 key grey_up up\n', frames: 15, dumps: [14],
    });
    const plain = nativeRun({ exe: config.exe, data: config.data, frames: 15, dumps: [14] });
    const camera = (text) => text.split('\n').find((line) => line.startsWith('camera'));
    const moved = await dump(page);
    assert.equal(moved, native.dumps.get(14));
    assert.notEqual(camera(moved), camera(plain.dumps.get(14)));
    assert.notEqual(moved, before);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a press and release between two frames still reaches the program', async () => {
  const { page, close } = await open('manual&start-ticks=0');
  try {
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('NumpadAdd');
    await step(page, 4);
    // Both keys are down for the first frame and up from the second, as
    // the window holds a tap (frontend/common/tap_rule.h): the second press
    // does not wait behind the first release.
    const native = nativeRun({
      exe: config.exe, data: config.data,
      script: '0 key grey_up down\n0 key kp_plus down\n1 key grey_up up\n1 key kp_plus up\n', frames: 4, dumps: [3],
    });
    assert.equal(await dump(page), native.dumps.get(3));
  } finally {
    await close();
  }
});

test('Esc with the mouse captured only releases it; the next Esc ends the run and shows the statistics', async () => {
  const { page, problems, close } = await open(`manual&start-ticks=${ENDED.startTicks}`);
  try {
    await page.click('#frame');
    await page.waitForFunction(() => document.pointerLockElement !== null);
    await input(page, ENDED.script.split('\n').filter((l) => !l.includes('esc')).join('\n'));
    assert.equal(await step(page, ENDED.lastFrame - 1), ENDED.lastFrame - 1);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.pointerLockElement === null);
    // The program did not see that Esc: the next frame runs.
    assert.equal(await step(page, 1), 1);
    assert.equal(await page.evaluate(() => window.softbody.running), true);
    await page.keyboard.press('Escape');
    assert.equal(await step(page, 10), 0);
    assert.equal(await page.evaluate(() => window.softbody.running), false);
    const native = nativeRun({ exe: config.exe, data: config.data, startTicks: ENDED.startTicks, script: ENDED.script, frames: ENDED.frames });
    const text = await page.evaluate(() => window.softbody.text());
    assert.equal(text, native.stdout);
    assert.match(await page.locator('#text').textContent(), /Frames: 500\nClicks: \d+\nFrames Per Second: /);
    assert.equal(await page.evaluate(() => window.softbody.exitStatus), 0);
    assert.equal(await page.locator('#restart.ended').count(), 1);
    assert.equal(await page.locator('#frame.ended').count(), 1);
    // Restart: a fresh instance from the start.
    await page.click('#restart');
    assert.equal(await page.evaluate(() => window.softbody.running), true);
    assert.equal(await page.evaluate(() => window.softbody.frames), 0);
    assert.equal(await page.locator('#restart.ended').count(), 0);
    assert.equal(await page.locator('#frame.ended').count(), 0);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a missing data file shows "Bailing! ..." and leaves the page ended', async () => {
  const data = dataWithout(config.data, ['world.dat']);
  const { page, problems, close } = await open('manual', { block: ['world.dat'] });
  try {
    const native = nativeRun({ exe: config.exe, data, frames: 5 });
    assert.match(native.stdout, /Bailing! /);
    assert.equal(await page.evaluate(() => window.softbody.running), false);
    assert.equal(await page.evaluate(() => window.softbody.exitStatus), native.status);
    assert.equal(await page.evaluate(() => window.softbody.text()), native.stdout);
    assert.match(await page.locator('#text').textContent(), /Bailing! couldn't open world\.dat/);
    assert.equal(await page.locator('#restart.ended').count(), 1);
    assert.equal(await page.locator('#screenshot').isDisabled(), true);
    await assert.rejects(page.evaluate(() => window.softbody.dump()), /ended through its exit/);
    // The only complaint is the browser's about the file it could not fetch.
    assert.ok(problems.length > 0 && problems.every((p) => /404/.test(p)), problems.join('\n'));
  } finally {
    await close();
    fs.rmSync(data, { recursive: true, force: true });
  }
});

test('the screenshot button saves the frame as a paletted PNG, numbered from 0001 as the window numbers', async () => {
  const { page, close } = await open('manual&start-ticks=99');
  try {
    await step(page, 120);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
    assert.equal(download.suggestedFilename(), 'softbody-0001.png');
    const bytes = fs.readFileSync(await download.path());
    assert.equal(bytes[24], 8, 'bit depth');
    assert.equal(bytes[25], 3, 'paletted');
    const png = pngjs.PNG.sync.read(bytes);
    assert.equal(firstDifference(new Uint8Array(png.data), await pixels(page)), -1);
    const [second] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
    assert.equal(second.suggestedFilename(), 'softbody-0002.png');
  } finally {
    await close();
  }
});

test('Alt+Enter and the button toggle fullscreen', async () => {
  const { page, close } = await open('manual');
  try {
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('screen'));
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
  } finally {
    await close();
  }
});

const status = (page) => page.locator('#status').textContent();

for (const r of RECORDINGS) {
  test(`the recording ${r.name} replays in the page with every check equal`, async () => {
    const native = nativeReplay({ exe: config.exe, data: config.data, file: r.file });
    assert.equal(native.status, 0, native.stderr);
    const { page, problems, close } = await open(`manual&start-ticks=${r.startTicks}`);
    try {
      assert.equal(await page.evaluate((t) => window.softbody.replay(t), r.text), r.checks.length);
      assert.deepEqual(await page.evaluate(() => window.softbody.verdict()),
        { checks: r.checks.length, equal: 0, diverged: null, ended: false, allEqual: false });
      assert.equal(await step(page, r.end + 100), r.end);
      assert.deepEqual(await page.evaluate(() => window.softbody.verdict()),
        { checks: r.checks.length, equal: r.checks.length, diverged: null, ended: true, allEqual: true });
      assert.equal(await page.evaluate(() => window.softbody.exitStatus), 0);
      assert.equal(await page.evaluate(() => window.softbody.text()),
        `${native.stdout}replay: ${r.end} frames, ${r.checks.length} checks, all equal\n`);
      assert.match(await status(page), new RegExp(`^ended after ${r.end} frames, status 0 · replay: all ${r.checks.length} checks equal$`));
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

test('a recording one bit off: the page shows where it diverges, with both hashes, and ends with status 1', async () => {
  const native = nativeReplay({ exe: config.exe, data: config.data, file: PLANTED.file });
  const said = /the run diverges at frame (\d+): the recording has state ([0-9a-f]{16}), this run ([0-9a-f]{16})\n$/.exec(native.stderr);
  assert.ok(said, native.stderr);
  const { page, problems, close } = await open(`manual&start-ticks=${PLANTED.startTicks}`);
  try {
    await page.evaluate((t) => window.softbody.replay(t), PLANTED.text);
    // The frame whose check differs runs, and the run is over at once.
    assert.equal(await step(page, PLANTED.divergesAt), PLANTED.divergesAt);
    assert.equal(await page.evaluate(() => window.softbody.running), false);
    assert.deepEqual(await page.evaluate(() => window.softbody.verdict()), {
      checks: PLANTED.checks.length, equal: 0, ended: true, allEqual: false,
      diverged: { frame: PLANTED.divergesAt, recorded: said[2], run: said[3] },
    });
    assert.equal(await page.evaluate(() => window.softbody.exitStatus), 1);
    assert.equal(await status(page), `ended after ${PLANTED.divergesAt} frames, status 1 · replay diverges at frame ${PLANTED.divergesAt}`);
    assert.ok((await page.locator('#text').textContent()).includes(
      `replay: the run diverges at frame ${said[1]}: the recording has state ${said[2]}, this run ${said[3]}`));
    assert.equal(await step(page, 10), 0);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('replay() refuses a page from other start ticks, and a run that has begun', async () => {
  const r = RECORDINGS[0];
  const { page, close } = await open(`manual&start-ticks=${r.startTicks + 5}`);
  try {
    await assert.rejects(page.evaluate((t) => window.softbody.replay(t), r.text), new RegExp(
      `replay: the recording starts at tick ${r.startTicks}, this run at tick ${r.startTicks + 5} \\(load the page with \\?start-ticks=${r.startTicks}\\)`));
    await step(page, 1);
    await assert.rejects(page.evaluate((t) => window.softbody.replay(t), r.text),
      /replay: 1 frame has run: a recording replays from the start \(restart first\)/);
    assert.equal(await page.evaluate(() => window.softbody.verdict()), null);
  } finally {
    await close();
  }
});

// The page's calls into the module as it makes them, but sb_buffer asks
// for more than the module's memory can hold once window.askTooMuch is
// set: the allocation fails inside the module, as it would on a machine
// out of memory.
function outOfMemoryOnAsk() {
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = function (module, imports) {
    const instance = new Instance(module, imports);
    const exports = { ...instance.exports };
    exports.sb_buffer = (size) => instance.exports.sb_buffer(window.askTooMuch ? 0xfff00000 : size);
    return { exports };
  };
}

test('memory that runs out ends the run with "out of memory" shown, and Restart starts afresh', async () => {
  const { page, problems, close } = await open('manual&start-ticks=0', { init: outOfMemoryOnAsk });
  try {
    assert.equal(await step(page, 30), 30);
    await page.evaluate(() => {
      window.askTooMuch = true;
    });
    await assert.rejects(page.evaluate(() => window.softbody.input('40 mouse 1 1\n')), /softbody\.input: the program ended/);
    assert.equal(await page.evaluate(() => window.softbody.running), false);
    assert.equal(await page.evaluate(() => window.softbody.exitStatus), 1);
    assert.match(await page.locator('#text').textContent(), /softbody: out of memory\n$/);
    assert.equal(await status(page), 'ended after 30 frames, status 1');
    assert.equal(await page.locator('#restart.ended').count(), 1);
    await page.evaluate(() => {
      window.askTooMuch = false;
    });
    await page.click('#restart');
    assert.equal(await page.evaluate(() => window.softbody.running), true);
    assert.equal(await page.evaluate(() => window.softbody.input('2 mouse 40 0\n')), 1);
    assert.equal(await step(page, 20), 20);
    const native = nativeRun({ exe: config.exe, data: config.data, script: '2 mouse 40 0\n', frames: 20, dumps: [19] });
    assert.equal(await dump(page), native.dumps.get(19));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
