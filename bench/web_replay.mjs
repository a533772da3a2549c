// How long the page takes to re-simulate a recording: the recording handed
// to the page's softbody.replay() in Chromium (manual mode, at its start
// ticks), then every frame of it run by softbody.step() at once, each
// check held to the run, and the time from the first frame to the verdict.
// A benchmark, not a check (tests/web has those):
//   node bench/web_replay.mjs RECORDING [SITE]
// RECORDING from softbody --headless --frames 42000 --record FILE (ten
// minutes at 70 frames a second); SITE defaults to build-web/site
// (scripts/build-web.sh).  Uses tests/web's playwright-core (npm ci there).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const [recording, siteArgument] = process.argv.slice(2);
const site = path.resolve(siteArgument ?? path.join(root, 'build-web', 'site'));
if (recording === undefined) {
  console.error('usage: node bench/web_replay.mjs RECORDING [SITE]');
  process.exit(2);
}
const text = fs.readFileSync(recording, 'utf8');
const startTicks = /^start-ticks (\d+)$/m.exec(text)?.[1] ?? '0';
const endFrame = Number(/^end (\d+)$/m.exec(text)?.[1] ?? NaN);
if (!Number.isInteger(endFrame)) {
  console.error(`web_replay: ${recording} has no end line`);
  process.exit(2);
}

const server = await serve(site);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(`${server.url}index.html?manual&start-ticks=${startTicks}`);
  await page.evaluate(() => window.softbody.ready);
  const result = await page.evaluate(([t, frames]) => {
    const checks = window.softbody.replay(t);
    // step() takes at most so many frames a call; the run ends by itself
    // at the recording's end.
    const most = 10000;
    const t0 = performance.now();
    let ran = 0;
    for (let left = frames + 1; left > 0; left -= most) ran += window.softbody.step(Math.min(left, most));
    const ms = performance.now() - t0;
    return { checks, ran, ms, verdict: window.softbody.verdict() };
  }, [text, endFrame]);
  const v = result.verdict;
  console.log(`recording: ${endFrame} frames (${(endFrame / 70 / 60).toFixed(1)} minutes), ${result.checks} checks`);
  console.log(`re-simulated in the page: ${(result.ms / 1000).toFixed(2)} s, ${(result.ms / result.ran).toFixed(4)} ms a frame`);
  console.log(`verdict: ${v === null ? 'none' : `${v.equal} of ${v.checks} checks equal${v.diverged ? `, diverges at frame ${v.diverged.frame}` : ''}${v.ended ? ', ended' : ''}`}`);
  if (v === null || !v.allEqual) process.exitCode = 1;
} finally {
  await browser.close();
  await server.close();
}
