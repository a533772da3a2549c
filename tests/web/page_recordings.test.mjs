// Recordings in the page, in Chromium: the page's own recording of a run
// (keys, a captured mouse and its buttons, touch) verified by the native
// --replay, ended by Esc or saved midway; the committed recordings
// (tests/app/recordings, made by the native program) opened by the file
// picker and dropped on the picture replay with every check equal, the
// visitor's keys left out; a replay link carries the recording byte for
// byte, a minute's in under 32 KB, and replays it verified; files that are
// not recordings, recordings of other data and links cut or altered are
// said in one line, and the page runs on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { launchChromium } from './browser.mjs';
import { firstDifference, nativeReplay, nativeRun } from './native.mjs';
import { config, PLANTED, RECORDINGS } from './scenarios.mjs';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const byName = (name) => RECORDINGS.find((r) => r.name === name);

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

async function open(address, { touch = false, init = null } = {}) {
  const context = await browser.newContext(touch
    ? { viewport: { width: 390, height: 844 }, screen: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, acceptDownloads: true }
    : { viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  const page = await context.newPage();
  if (init !== null) await page.addInitScript(init);
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(`${site.url}${address}`);
  await page.evaluate(() => window.softbody.ready);
  return { page, problems, close: () => context.close() };
}

const step = (page, n) => page.evaluate((k) => window.softbody.step(k), n);
const verdict = (page) => page.evaluate(() => window.softbody.verdict());
const notice = async (page) => ((await page.locator('#notice').isVisible()) ? page.locator('#notice-text').textContent() : null);

// Files dropped on the picture, as a DataTransfer the page receives; it
// settles once the page has taken the file (a replay set up from frame 0)
// or said why not.
async function drop(page, files) {
  await page.evaluate(() => {
    document.getElementById('notice').hidden = true;
  });
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const f of list) t.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name));
    return t;
  }, files.map((f) => ({ name: f.name, base64: Buffer.from(f.bytes).toString('base64') })));
  await page.dispatchEvent('#stage', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
  await taken(page);
}

const taken = (page) => page.waitForFunction(() => !document.getElementById('notice').hidden
  || (window.softbody.verdict() !== null && !window.softbody.verdict().ended && window.softbody.frames === 0));

// A file chosen in the Open button's picker.
async function pick(page, file) {
  await page.setInputFiles('#recording-file', file);
  await taken(page);
}

async function playsThrough(page, r) {
  assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: 0, diverged: null, ended: false, allEqual: false });
  assert.equal(await step(page, r.end + 100), r.end);
  assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: r.checks.length, diverged: null, ended: true, allEqual: true });
  assert.match(await page.locator('#status').textContent(), new RegExp(`replay: all ${r.checks.length} checks equal$`));
}

// The page's recording, replayed by the native program: its status and
// what it said.
function replayedNatively(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-page-rec-'));
  try {
    const file = path.join(dir, 'page.rec');
    fs.writeFileSync(file, text);
    return nativeReplay({ exe: config.exe, data: config.data, file });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const checksOf = (text) => [...text.matchAll(/^check (\d+) [0-9a-f]{16}$/gm)].map((m) => Number(m[1]));

test('FNV-1a as the native program hashes', async () => {
  const source = fs.readFileSync(path.join(root, 'web', 'recorder.js'), 'utf8');
  const { fnv1a, hashText } = await import(`data:text/javascript,${encodeURIComponent(source)}`);
  const hash = (s) => hashText(fnv1a([Buffer.from(s)]));
  assert.equal(hash(''), 'cbf29ce484222325');
  assert.equal(hash('a'), 'af63dc4c8601ec8c');
  assert.equal(hash('foobar'), '85944171f73967e8');
  // In pieces as in one.
  assert.equal(hashText(fnv1a([Buffer.from('foo'), Buffer.from('bar')])), '85944171f73967e8');
});

test('a recording that fills its room ends at the frame it filled, whole, and takes no more', async () => {
  const source = fs.readFileSync(path.join(root, 'web', 'recorder.js'), 'utf8');
  const { createRecorder } = await import(`data:text/javascript,${encodeURIComponent(source)}`);
  const full = [];
  const recorder = createRecorder(['', 'esc'], { maxBytes: 4096, onFull: (frame) => full.push(frame) });
  recorder.begin(5, [['cubeh.ent', Buffer.from('x')]], 'test', 'software');
  for (let f = 0; f < 1000; f++) {
    recorder.mouse(3, -2, f);
    recorder.frameRan(f + 1, () => '0123456789abcdef');
  }
  assert.equal(full.length, 1);
  const text = recorder.text(1000, () => 'ffffffffffffffff', false);
  assert.ok(text.length <= 4096, `${text.length} bytes`);
  assert.ok(text.endsWith(`check ${full[0]} 0123456789abcdef\nend ${full[0]}\n`), text.slice(-60));
  assert.equal((text.match(/ mouse /g) ?? []).length, full[0]);
  assert.match(text, /^check 70 0123456789abcdef$/m);
});

test('the page records a run of keys, touch and End as the program\'s Esc; softbody --replay verifies every check', async () => {
  const { page, problems, close } = await open('index.html?manual&start-ticks=777', { touch: true });
  try {
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    const frame = await page.locator('#frame').boundingBox();
    await step(page, 10);
    await touch('touchStart', frame.x + 100, frame.y + 100);
    await touch('touchMove', frame.x + 160, frame.y + 80);
    await step(page, 3);
    await touch('touchMove', frame.x + 120, frame.y + 140);
    await touch('touchEnd');
    await step(page, 50);
    // A key tapped between two frames, one held, a touch button held.
    await page.keyboard.press('ArrowUp');
    await page.keyboard.down('NumpadAdd');
    await step(page, 20);
    await page.keyboard.up('NumpadAdd');
    const up = await page.locator('#touchpad [data-key="ArrowDown"]').boundingBox();
    await touch('touchStart', up.x + 10, up.y + 10);
    await step(page, 12);
    await touch('touchEnd');
    await page.keyboard.press('KeyQ');
    await step(page, 37);
    // Pressed, let go and pressed again before a frame ran: held.
    await page.keyboard.press('ArrowUp');
    await page.keyboard.down('ArrowUp');
    await step(page, 3);
    await page.keyboard.up('ArrowUp');
    await page.tap('#touchpad .end');
    assert.equal(await step(page, 5), 0);
    const text = await page.evaluate(() => window.softbody.recording());
    assert.match(text, /^softbody-recording 1\nprogram softbody \(the web page\)\narithmetic software\nstart-ticks 777\n(data \S+ [0-9a-f]{16}\n){4}/);
    assert.match(text, /^\d+ mouse -?\d+ -?\d+$/m);
    assert.match(text, /^135 key esc down\ncheck 135 [0-9a-f]{16}\nend 135\n$/m);
    assert.deepEqual(checksOf(text), [70, 135]);
    const native = replayedNatively(text);
    assert.equal(native.status, 0, native.stderr);
    assert.match(native.stderr, /replay: 135 frames, 2 checks, all equal|135 frames, 2 checks, all equal/);
    // Save downloads the same.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.equal(download.suggestedFilename(), 'softbody-777-135.rec');
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), text);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a recording saved midway, with the mouse captured and its buttons, verifies natively to where it was saved', async () => {
  const { page, problems, close } = await open('index.html?manual&start-ticks=4242');
  try {
    await page.mouse.move(400, 300);
    await page.click('#frame');
    await page.waitForFunction(() => document.pointerLockElement !== null);
    await step(page, 5);
    await page.mouse.down();
    await page.mouse.move(460, 270, { steps: 4 });
    await step(page, 30);
    await page.mouse.up();
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(380, 330, { steps: 3 });
    await step(page, 80);
    await page.mouse.up({ button: 'right' });
    await page.keyboard.press('Escape');  // lets the mouse go; not the program's
    await page.keyboard.down('ArrowDown');
    await step(page, 35);
    const text = await page.evaluate(() => window.softbody.recording());
    assert.match(text, /^\d+ buttons 1$/m);
    assert.match(text, /^\d+ buttons 2$/m);
    assert.doesNotMatch(text, /key esc/);
    assert.match(text, /check 150 [0-9a-f]{16}\nend 150\n$/);
    assert.deepEqual(checksOf(text), [70, 140, 150]);
    const native = replayedNatively(text);
    assert.equal(native.status, 0, native.stderr);
    assert.match(native.stderr, /150 frames, 3 checks, all equal/);
    // The run goes on, and its recording with it.
    await page.keyboard.up('ArrowDown');
    await step(page, 60);
    const later = await page.evaluate(() => window.softbody.recording());
    assert.ok(later.startsWith(text.slice(0, text.indexOf('check 150'))));
    assert.equal(replayedNatively(later).status, 0);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('Share of a live run: the link replays the page\'s recording, every check equal, in another page', async () => {
  const first = await open('index.html?manual&start-ticks=31337');
  let text;
  let link;
  try {
    await first.page.keyboard.down('NumpadSubtract');
    await step(first.page, 40);
    await first.page.keyboard.up('NumpadSubtract');
    await step(first.page, 60);
    text = await first.page.evaluate(() => window.softbody.recording());
    await first.page.click('#share');
    await first.page.waitForFunction(() => location.hash.startsWith('#r='));
    link = await first.page.evaluate(() => location.href);
  } finally {
    await first.close();
  }
  const fragment = new URL(link).hash;
  assert.equal(zlib.inflateSync(Buffer.from(fragment.slice(3), 'base64url')).toString('utf8'), text);
  const second = await open(`index.html?manual${fragment}`);
  try {
    await playsThrough(second.page, { end: 100, checks: checksOf(text) });
    assert.deepEqual(second.problems, []);
  } finally {
    await second.close();
  }
});

test('a run given input by softbody.input has no recording of the page\'s: said, Save and Share turned away', async () => {
  const { page, problems, close } = await open('index.html?manual');
  try {
    assert.equal(await page.locator('#save').isDisabled(), false);
    await page.evaluate(() => window.softbody.input('3 mouse 5 5\n'));
    await assert.rejects(page.evaluate(() => window.softbody.recording()), /took input from softbody\.input, which the page does not record/);
    assert.equal(await page.locator('#save').isDisabled(), true);
    assert.equal(await page.locator('#share').isDisabled(), true);
    await page.click('#restart');
    assert.equal(await page.locator('#save').isDisabled(), false);
    assert.match(await page.evaluate(() => window.softbody.recording()), /^end 0$/m);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a recording opened by the file picker replays from its own start ticks with every check equal, the visitor\'s keys left out', async () => {
  const r = byName('pushes.rec');
  const { page, problems, close } = await open('index.html?manual&start-ticks=5');
  try {
    await pick(page, r.file);
    assert.equal(await notice(page), null);
    assert.equal(await page.locator('#share').isDisabled(), false);
    assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: 0, diverged: null, ended: false, allEqual: false });
    // Keys and the mouse, while it replays, are not the program's.
    await page.keyboard.down('ArrowUp');
    await step(page, 30);
    await page.keyboard.up('ArrowUp');
    await page.keyboard.press('NumpadAdd');
    await page.click('#frame');
    assert.equal(await page.evaluate(() => document.pointerLockElement), null);
    assert.equal(await step(page, r.end), r.end - 30);
    assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: r.checks.length, diverged: null, ended: true, allEqual: true });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a recording dropped on the picture replays with every check equal; the planted one shows where it diverges', async () => {
  const r = byName('midnight.rec');
  const { page, problems, close } = await open('index.html?manual');
  try {
    await drop(page, [{ name: r.name, bytes: fs.readFileSync(r.file) }]);
    assert.equal(await notice(page), null);
    await playsThrough(page, r);
    await drop(page, [{ name: 'planted.rec', bytes: fs.readFileSync(PLANTED.file) }]);
    assert.equal(await step(page, PLANTED.end), PLANTED.divergesAt);
    const v = await verdict(page);
    assert.equal(v.diverged.frame, PLANTED.divergesAt);
    assert.match(await page.locator('#status').textContent(), new RegExp(`replay diverges at frame ${PLANTED.divergesAt}$`));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('what cannot be replayed is said in one line, and the page runs on', async () => {
  const good = fs.readFileSync(byName('pushes.rec').file, 'utf8');
  const cubeHash = /^data cubeh\.ent ([0-9a-f]{16})$/m.exec(good)[1];
  const otherHash = cubeHash.replace(/^./, (c) => (c === '0' ? '1' : '0'));
  const cases = [
    { name: 'softbody-32.png', bytes: fs.readFileSync(path.join(root, 'packaging', 'icons', 'softbody-32.png')),
      said: 'softbody-32.png is not a recording of softbody (a recording begins "softbody-recording 1")' },
    { name: 'notes.txt', bytes: Buffer.from('a shopping list\n'),
      said: 'notes.txt is not a recording of softbody (a recording begins "softbody-recording 1")' },
    { name: 'no-ticks.rec', bytes: Buffer.from(good.replace(/^start-ticks .*\n/m, '')),
      said: 'no-ticks.rec is not a recording of softbody: it names no start ticks' },
    { name: 'other-data.rec', bytes: Buffer.from(good.replace(`data cubeh.ent ${cubeHash}`, `data cubeh.ent ${otherHash}`)),
      said: `other-data.rec: replay: cubeh.ent differs from the one recorded (hash ${cubeHash}, recorded ${otherHash})` },
    { name: 'bad-line.rec', bytes: Buffer.from(good.replace(/^2 mouse 32767 0$/m, '2 mouse sideways')), said: /^bad-line\.rec: replay:\d+: / },
  ];
  const { page, problems, close } = await open('index.html?manual');
  try {
    for (const c of cases) {
      await drop(page, [c]);
      const said = await notice(page);
      if (typeof c.said === 'string') assert.equal(said, c.said, c.name);
      else assert.match(said, c.said, c.name);
      assert.equal(await verdict(page), null, c.name);
      assert.equal(await step(page, 5), 5, c.name);
      await page.click('#notice-close');
    }
    await drop(page, [cases[0], cases[1]]);
    assert.equal(await notice(page), '2 files dropped: drop one recording');
    // After all that, a good one still plays.
    await pick(page, byName('pushes.rec').file);
    await playsThrough(page, byName('pushes.rec'));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a replay link: the recording byte for byte, a minute\'s under 32 KB, replayed and verified where it is opened', async () => {
  const r = byName('long.rec');
  assert.equal(r.end, 60 * 70, 'long.rec is a minute');
  const first = await open('index.html?manual');
  let link;
  try {
    await pick(first.page, r.file);
    await first.page.click('#share');
    await first.page.waitForFunction(() => !document.getElementById('notice').hidden);
    link = await first.page.evaluate(() => location.href);
    assert.match(await notice(first.page), new RegExp(`^The replay's link \\(${link.length} characters\\) is in the address bar`));
  } finally {
    await first.close();
  }
  const fragment = new URL(link).hash;
  assert.match(fragment, /^#r=[A-Za-z0-9_-]+$/);
  console.log(`# the link of long.rec (${r.text.length} bytes, ${r.end} frames): ${link.length} characters`);
  assert.ok(link.length < 32 * 1024, `${link.length} characters`);
  const carried = zlib.inflateSync(Buffer.from(fragment.slice(3).replaceAll('-', '+').replaceAll('_', '/'), 'base64')).toString('utf8');
  assert.equal(carried, r.text);
  const second = await open(`index.html?manual${fragment}`);
  try {
    await playsThrough(second.page, r);
    assert.deepEqual(second.problems, []);
  } finally {
    await second.close();
  }
});

test('a link cut short, altered or not a replay link is said in one line, and the page runs on', async () => {
  const r = byName('pushes.rec');
  const deflated = zlib.deflateSync(Buffer.from(r.text)).toString('base64url');
  const altered = `${deflated.slice(0, 200)}${deflated[200] === 'A' ? 'B' : 'A'}${deflated.slice(201)}`;
  const cases = [
    { fragment: `r=${deflated.slice(0, Math.floor(deflated.length / 2))}`, said: /^The replay link: the link's recording (does not decode|is not base64url): the link was cut or altered\.$/ },
    { fragment: `r=${altered}`, said: /^The replay link: the link's recording does not decode: the link was cut or altered\.$/ },
    { fragment: 'r=not*base64', said: /^The replay link: the link's recording is not base64url: the link was cut or altered\.$/ },
    { fragment: 'replay', said: /^The address's fragment "#replay" is not a replay link \(those begin #r=\)$/ },
  ];
  for (const c of cases) {
    const { page, problems, close } = await open(`index.html?manual#${c.fragment}`);
    try {
      assert.match(await notice(page), c.said, c.fragment.slice(0, 20));
      assert.equal(await verdict(page), null);
      assert.equal(await step(page, 5), 5);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  }
  // The whole link, for contrast, plays.
  const { page, close } = await open(`index.html?manual#r=${deflated}`);
  try {
    await playsThrough(page, r);
  } finally {
    await close();
  }
});

// --- going on: after a reload, and taking over a replay ------------------------

// The page told its tab is hidden (headless Chromium never hides one), as
// when the visitor leaves it: it keeps the run then.
const hide = (page) => page.evaluate(() => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  document.dispatchEvent(new Event('visibilitychange'));
  delete document.hidden;
});

const eventsBefore = (text, k) => text.split('\n').filter((l) => /^\d+ /.test(l) && Number(l.split(' ')[0]) < k).map((l) => `${l}\n`).join('');

test('after a reload the last run goes on from where it stopped, held keys and buttons let go, its recording whole', async () => {
  const { page, problems, close } = await open('index.html?manual&start-ticks=2024');
  try {
    await page.mouse.move(500, 300);
    await page.click('#frame');
    await page.waitForFunction(() => document.pointerLockElement !== null);
    await page.mouse.down();
    await page.mouse.move(560, 280, { steps: 3 });
    await step(page, 50);
    await page.keyboard.down('ArrowUp');
    await step(page, 40);
    await hide(page);
    const kept = await page.evaluate(() => localStorage.getItem('softbody-last-run'));
    assert.match(kept, /^end 90$/m);
    await page.keyboard.up('ArrowUp');
    await page.mouse.up();
    await page.reload();
    await page.evaluate(() => window.softbody.ready);
    assert.equal(await notice(page), 'The last run stopped at frame 90 (1.3 s in).');
    await page.click('#notice-action');
    await page.waitForFunction(() => window.softbody.frames === 90 && !/going on/.test(document.getElementById('status').textContent));
    const native = nativeRun({ exe: config.exe, data: config.data, startTicks: 2024, script: eventsBefore(kept, 90), frames: 90, dumps: [89] });
    assert.equal(await page.evaluate(() => window.softbody.dump()), native.dumps.get(89));
    // On from there, live: its recording holds the last run's first 90 frames.
    await page.keyboard.press('NumpadSubtract');
    await step(page, 60);
    const text = await page.evaluate(() => window.softbody.recording());
    assert.match(text, /^90 key grey_up up$/m);
    assert.match(text, /^90 buttons 0$/m);
    assert.equal(eventsBefore(text, 90), eventsBefore(kept, 90));
    const replayed = replayedNatively(text);
    assert.equal(replayed.status, 0, replayed.stderr);
    // The checks: the last run's at 70 and at 90, where it was kept, then this one's.
    assert.deepEqual(checksOf(text), [70, 90, 140, 150]);
    assert.match(replayed.stderr, /150 frames, 4 checks, all equal/);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('Take over: the replay ends where it stands and the run goes on live, its recording verified natively', async () => {
  const r = byName('pushes.rec');
  const { page, problems, close } = await open('index.html?manual');
  try {
    assert.equal(await page.locator('#takeover').isVisible(), false);
    await pick(page, r.file);
    await step(page, 100);
    assert.equal(await page.locator('#takeover').isVisible(), true);
    await page.click('#takeover');
    await page.waitForFunction(() => window.softbody.frames === 100 && window.softbody.verdict() === null
      && !/going on/.test(document.getElementById('status').textContent));
    assert.equal(await page.locator('#takeover').isVisible(), false);
    await page.keyboard.down('ArrowDown');
    await step(page, 30);
    const text = await page.evaluate(() => window.softbody.recording());
    assert.equal(eventsBefore(text, 100), eventsBefore(r.text, 100));
    const replayed = replayedNatively(text);
    assert.equal(replayed.status, 0, replayed.stderr);
    assert.match(replayed.stderr, /130 frames, 2 checks, all equal/);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('storage that is full, a kept run of other data or unreadable: one line each, and the page runs on', async () => {
  const full = await browser.newContext();
  try {
    const page = await full.newPage();
    await page.addInitScript(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException('the quota is spent', 'QuotaExceededError');
      };
    });
    await page.goto(`${site.url}index.html?manual`);
    await page.evaluate(() => window.softbody.ready);
    await step(page, 10);
    await hide(page);
    assert.equal(await notice(page), 'The browser\'s storage is full: if the page is reloaded, this run cannot go on where it left off');
    assert.equal(await step(page, 10), 10);
  } finally {
    await full.close();
  }
  const good = fs.readFileSync(byName('midnight.rec').file, 'utf8');
  const hash = /^data world\.dat ([0-9a-f]{16})$/m.exec(good)[1];
  const cases = [
    { kept: good.replace(hash, hash.replace(/^./, (c) => (c === 'f' ? 'e' : 'f'))), act: true,
      said: 'the last run was made with other data files than this page\'s: it cannot go on here' },
    { kept: 'a note left here by something else', act: false, said: 'The last run kept in the browser\'s storage could not be read back' },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(`${site.url}index.html?manual`);
      await page.evaluate(() => window.softbody.ready);
      await page.evaluate((t) => localStorage.setItem('softbody-last-run', t), c.kept);
      await page.reload();
      await page.evaluate(() => window.softbody.ready);
      if (c.act) await page.click('#notice-action');
      assert.equal(await notice(page), c.said);
      assert.equal(await step(page, 5), 5);
      assert.equal(await page.evaluate(() => window.softbody.frames), 5);
    } finally {
      await context.close();
    }
  }
});

// --- the replay viewer ----------------------------------------------------------

test('the viewer: its timeline with the checks, seeks on and back (the state as the native run\'s), steps, speeds, its verdict, Take over by T', async () => {
  const r = byName('pushes.rec');
  const { page, problems, close } = await open('index.html?manual');
  try {
    const settled = () => page.waitForFunction(() => !/seeking|going on/.test(document.getElementById('status').textContent));
    const where = () => page.locator('#viewer-where').textContent();
    assert.equal(await page.locator('#viewer').isVisible(), false);
    await pick(page, r.file);
    assert.equal(await page.locator('#viewer').isVisible(), true);
    // The bar fits with the picture.
    const frame = await page.locator('#frame').boundingBox();
    const bar = await page.locator('#viewer').boundingBox();
    assert.ok(frame.y + frame.height <= bar.y + 0.5 && bar.y + bar.height <= 768, JSON.stringify({ frame, bar }));
    assert.equal(await page.getAttribute('#viewer-range', 'max'), String(r.end));
    const ticks = await page.evaluate(() => document.getElementById('viewer-ticks').style.backgroundImage.match(/linear-gradient/g).length);
    assert.equal(ticks, r.checks.length);
    await step(page, 200);
    assert.equal(await where(), 'frame 200 of 1400 · 2.86 s · 1×');
    assert.equal(await page.locator('#viewer-verdict').textContent(), `2 of ${r.checks.length} checks equal`);
    // End: on to the end, every check verified.
    await page.keyboard.press('End');
    await settled();
    assert.equal(await page.evaluate(() => window.softbody.frames), r.end);
    assert.equal(await page.locator('#viewer-verdict').textContent(), `verified: all ${r.checks.length} checks equal`);
    // Left: a second back, from a snapshot before it; the state the native run's.
    await page.keyboard.press('ArrowLeft');
    await settled();
    assert.equal(await page.evaluate(() => window.softbody.frames), r.end - 70);
    const script = r.text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => `${l}\n`).join('');
    const native = nativeRun({ exe: config.exe, data: config.data, startTicks: r.startTicks, script, frames: r.end - 70, dumps: [r.end - 71] });
    assert.equal(await page.evaluate(() => window.softbody.dump()), native.dumps.get(r.end - 71));
    // Paused, one frame back and one on.
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.softbody.paused), true);
    await page.keyboard.press('Comma');
    await settled();
    assert.equal(await page.evaluate(() => window.softbody.frames), r.end - 71);
    assert.equal(await page.evaluate(() => window.softbody.paused), true);
    await page.keyboard.press('Period');
    assert.equal(await page.evaluate(() => window.softbody.frames), r.end - 70);
    // The timeline itself.
    await page.locator('#viewer-range').fill('700');
    await settled();
    assert.equal(await page.evaluate(() => window.softbody.frames), 700);
    // Speeds from 1/8 to 8.
    for (let i = 0; i < 5; i++) await page.keyboard.press('BracketRight');
    assert.match(await where(), / · 8×$/);
    for (let i = 0; i < 8; i++) await page.keyboard.press('BracketLeft');
    assert.match(await where(), / · 1\/8×$/);
    await page.click('#viewer-faster');
    assert.match(await where(), / · 1\/4×$/);
    // T: take over.
    await page.keyboard.press('KeyT');
    await settled();
    await page.waitForFunction(() => window.softbody.verdict() === null);
    assert.equal(await page.evaluate(() => window.softbody.frames), 700);
    assert.equal(await page.locator('#viewer').isVisible(), false);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// The picture on the page's canvas, RGBA (through a canvas of its own, so
// that the page's is never read back).
async function shown(page) {
  const base64 = await page.evaluate(() => {
    const copy = document.createElement('canvas');
    copy.width = 320;
    copy.height = 200;
    const g = copy.getContext('2d', { willReadFrequently: true });
    g.drawImage(document.getElementById('frame'), 0, 0);
    const p = g.getImageData(0, 0, 320, 200).data;
    let s = '';
    for (let i = 0; i < p.length; i += 0x8000) s += String.fromCharCode(...p.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

// The instances of the module the page makes, counted in window.instances.
function countInstances() {
  const Instance = WebAssembly.Instance;
  window.instances = 0;
  WebAssembly.Instance = function (module, imports) {
    window.instances++;
    return new Instance(module, imports);
  };
}

const eventsOf = (text) => text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => `${l}\n`).join('');

test('the viewer seeks back and on in the module, from its snapshots: at every frame the dump and the picture are the straight run\'s', async () => {
  const r = byName('pushes.rec');
  // Each seek, and how: the timeline, the keys, after the end too.
  const seeks = [
    { how: 'range', to: 300 }, { how: 'ArrowRight', to: 370 }, { how: 'range', to: 1200 }, { how: 'Home', to: 0 },
    { how: 'range', to: 650 }, { how: 'ArrowLeft', to: 580 }, { how: 'End', to: r.end }, { how: 'range', to: 700 },
  ];
  const frames = [...new Set(seeks.map((s) => s.to).filter((k) => k > 0 && k < r.end)), 1000];
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: r.startTicks, script: eventsOf(r.text),
    frames: r.end, dumps: frames.map((k) => k - 1), shots: frames.map((k) => k - 1) });
  assert.equal(native.status, 0, native.stderr);
  const { page, problems, close } = await open('index.html?manual', { init: countInstances });
  try {
    const settled = () => page.waitForFunction(() => !/seeking/.test(document.getElementById('status').textContent));
    const same = async (k, how) => {
      assert.equal(await page.evaluate(() => window.softbody.frames), k, how);
      assert.equal(await page.evaluate(() => window.softbody.dump()), native.dumps.get(k - 1), `dump at ${k} (${how})`);
      assert.equal(firstDifference(await shown(page), native.shots.get(k - 1)), -1, `picture at ${k} (${how})`);
    };
    await pick(page, r.file);
    const instances = await page.evaluate(() => window.instances);
    assert.equal(await step(page, 1000), 1000);
    await same(1000, 'played');
    for (const s of seeks) {
      if (s.how === 'range') await page.locator('#viewer-range').fill(String(s.to));
      else {
        // The viewer's keys, not the timeline's own while it has the focus.
        await page.evaluate(() => document.activeElement?.blur());
        await page.keyboard.press(s.how);
      }
      await settled();
      const how = `${s.how} to ${s.to}`;
      if (s.to === r.end) {
        assert.equal(await page.evaluate(() => window.softbody.frames), r.end, how);
        assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: r.checks.length, diverged: null, ended: true, allEqual: true });
      } else if (s.to > 0) {
        await same(s.to, how);
        assert.equal(await page.evaluate(() => window.softbody.running), true, how);
        assert.equal((await verdict(page)).equal, r.checks.filter((c) => c.frame <= s.to).length, how);
      } else {
        assert.equal(await page.evaluate(() => window.softbody.frames), 0, how);
      }
    }
    // Every seek was the module's, in the run the recording was opened in.
    assert.equal(await page.evaluate(() => window.instances), instances);
    // From 700, after the end and back, it plays to its end verified again.
    assert.equal(await step(page, r.end), r.end - 700);
    assert.deepEqual(await verdict(page), { checks: r.checks.length, equal: r.checks.length, diverged: null, ended: true, allEqual: true });
    assert.match(await page.locator('#status').textContent(), new RegExp(`replay: all ${r.checks.length} checks equal$`));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a replay that diverges keeps the frame it diverged at on the picture, the divergence said; back from it the run before plays', async () => {
  const at = PLANTED.divergesAt;
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: PLANTED.startTicks, script: eventsOf(PLANTED.text),
    frames: at, dumps: [34, at - 1], shots: [34, at - 1] });
  const { page, problems, close } = await open('index.html?manual');
  try {
    const settled = () => page.waitForFunction(() => !/seeking/.test(document.getElementById('status').textContent));
    await pick(page, PLANTED.file);
    assert.equal(await step(page, PLANTED.end), at);
    assert.equal(firstDifference(await shown(page), native.shots.get(at - 1)), -1, 'the picture is the frame it diverged at');
    assert.match(await page.locator('#status').textContent(), new RegExp(`replay diverges at frame ${at}$`));
    assert.equal(await page.locator('#viewer-verdict').textContent(), `diverged at frame ${at}`);
    assert.equal(await page.locator('#frame.ended').count(), 1);
    // Back into the run before the divergence, and on to it again.
    await page.locator('#viewer-range').fill('35');
    await settled();
    assert.equal(await page.evaluate(() => window.softbody.running), true);
    assert.equal(await page.evaluate(() => window.softbody.dump()), native.dumps.get(34));
    assert.equal(firstDifference(await shown(page), native.shots.get(34)), -1, 'the picture at frame 35');
    assert.equal(await page.locator('#frame.ended').count(), 0);
    assert.equal(await step(page, PLANTED.end), at - 35);
    assert.equal(firstDifference(await shown(page), native.shots.get(at - 1)), -1, 'the picture at the divergence, again');
    assert.equal((await verdict(page)).diverged.frame, at);
    assert.match(await page.locator('#status').textContent(), /^ended after 70 frames, status 1 · replay diverges at frame 70$/);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the viewer marks where the planted recording diverges, in red', async () => {
  const { page, close } = await open('index.html?manual');
  try {
    await pick(page, PLANTED.file);
    await page.keyboard.press('End');
    await page.waitForFunction(() => !/seeking/.test(document.getElementById('status').textContent));
    assert.equal(await page.locator('#viewer-verdict').textContent(), `diverged at frame ${PLANTED.divergesAt}`);
    assert.equal(await page.locator('#viewer-verdict.diverged').count(), 1);
    assert.match(await page.evaluate(() => document.getElementById('viewer-ticks').style.backgroundImage), /rgb\(255, 85, 85\)/);
  } finally {
    await close();
  }
});

// --- APNG ------------------------------------------------------------------------

// An animated PNG's frames: { frames: [{ delay: [num, den], rgb }], plays }.
function readApng(bytes, width, height) {
  const out = { frames: [], plays: null, count: null };
  let at = 8;
  let current = null;
  const finish = () => {
    if (current === null) return;
    const rows = zlib.inflateSync(Buffer.concat(current.data));
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y++) {
      assert.equal(rows[y * (width * 3 + 1)], 0, 'filter none');
      rows.copy(rgb, y * width * 3, y * (width * 3 + 1) + 1, (y + 1) * (width * 3 + 1));
    }
    out.frames.push({ delay: current.delay, rgb });
    current = null;
  };
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'acTL') {
      out.count = body.readUInt32BE(0);
      out.plays = body.readUInt32BE(4);
    } else if (type === 'fcTL') {
      finish();
      current = { delay: [body.readUInt16BE(20), body.readUInt16BE(22)], data: [] };
    } else if (type === 'IDAT') {
      current.data.push(body);
    } else if (type === 'fdAT') {
      current.data.push(body.subarray(4));
    }
    at += 12 + length;
  }
  finish();
  return out;
}

const rgbOf = (rgba) => {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
};

test('APNG: a replayed recording rendered at exactly 70 frames a second, its frames the native run\'s', async () => {
  const r = byName('pushes.rec');
  const { page, problems, close } = await open('index.html?manual');
  try {
    await pick(page, r.file);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('#apng')]);
    assert.equal(download.suggestedFilename(), `softbody-${r.startTicks}-${r.end}.png`);
    const apng = readApng(fs.readFileSync(await download.path()), 320, 200);
    assert.equal(apng.count, r.end);
    assert.equal(apng.frames.length, r.end);
    assert.equal(apng.plays, 0);
    assert.ok(apng.frames.every((f) => f.delay[0] === 1 && f.delay[1] === 70));
    const script = r.text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => `${l}\n`).join('');
    const at = [1, 71, 700, r.end];
    const native = nativeRun({ exe: config.exe, data: config.data, startTicks: r.startTicks, script, frames: r.end, shots: at.map((k) => k - 1) });
    for (const k of at) assert.ok(apng.frames[k - 1].rgb.equals(rgbOf(native.shots.get(k - 1))), `frame ${k}`);
    // The replay on screen went on as it was.
    assert.equal(await page.evaluate(() => window.softbody.frames), 0);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('APNG of a live run: its frames to the one on screen', async () => {
  const { page, problems, close } = await open('index.html?manual&start-ticks=99');
  try {
    await page.keyboard.down('NumpadAdd');
    await step(page, 25);
    await page.keyboard.up('NumpadAdd');
    await step(page, 15);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#apng')]);
    const apng = readApng(fs.readFileSync(await download.path()), 320, 200);
    assert.equal(apng.frames.length, 40);
    const pixels = Buffer.from(await page.evaluate(() => {
      const p = window.softbody.pixels();
      let s = '';
      for (let i = 0; i < p.length; i += 0x8000) s += String.fromCharCode(...p.subarray(i, i + 0x8000));
      return btoa(s);
    }), 'base64');
    assert.ok(apng.frames[39].rgb.equals(rgbOf(pixels)));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('a link of a minute of the page\'s own run, the mouse moving every frame, stays under 32 KB and replays verified', async () => {
  const first = await open('index.html?manual&start-ticks=60');
  let link;
  let text;
  try {
    await first.page.mouse.move(500, 300);
    await first.page.click('#frame');
    await first.page.waitForFunction(() => document.pointerLockElement !== null);
    // The pointer's motion every frame for 4200 frames, as a hand on a
    // mouse gives it: a slow sweep with a tremor.
    await first.page.evaluate(() => {
      let seed = 1;
      const tremor = () => {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        return Math.round(((seed / 0x7fffffff) - 0.5) * 6);
      };
      for (let k = 0; k < 4200; k++) {
        const movementX = Math.round(Math.sin(k / 30) * 12) + tremor();
        const movementY = Math.round(Math.cos(k / 45) * 8) + tremor();
        document.dispatchEvent(new MouseEvent('mousemove', { movementX, movementY }));
        window.softbody.step(1);
      }
    });
    text = await first.page.evaluate(() => window.softbody.recording());
    assert.ok((text.match(/ mouse /g) ?? []).length > 4000);
    await first.page.keyboard.press('Escape');
    await first.page.click('#share');
    await first.page.waitForFunction(() => location.hash.startsWith('#r='));
    link = await first.page.evaluate(() => location.href);
  } finally {
    await first.close();
  }
  console.log(`# the link of a minute of the page's run, mouse every frame (${text.length} bytes): ${link.length} characters`);
  assert.ok(link.length < 32 * 1024, `${link.length} characters`);
  const second = await open(`index.html?manual${new URL(link).hash}`);
  try {
    await playsThrough(second.page, { end: 4200, checks: checksOf(text) });
  } finally {
    await second.close();
  }
});
