// Milliseconds the page's replay viewer takes to seek in a recording of a
// minute (tests/app/recordings/long.rec, 4200 frames), in Chromium: a
// second back from frame 4000, back to the middle, near the start, and on
// again.  Not among the checks:
//   node tests/web/bench_seek.mjs [ROUNDS]
import path from 'node:path';

import { launchChromium } from './browser.mjs';

import { config, RECORDINGS } from './scenarios.mjs';
import { serve } from './server.mjs';

const rounds = Number(process.argv[2] ?? 3);
const long = RECORDINGS.find((r) => r.name === 'long.rec');
// Each seek: where it goes, from where the last one left the replay.
const SEEKS = [3930, 2100, 70, 3500];

const site = await serve(config.site);
const browser = await launchChromium();
try {
  const times = new Map(SEEKS.map((k) => [k, []]));
  for (let round = 0; round < rounds; round++) {
    const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await page.goto(`${site.url}index.html?manual`);
    await page.evaluate(() => window.softbody.ready);
    await page.setInputFiles('#recording-file', path.resolve(long.file));
    await page.waitForFunction(() => window.softbody.verdict() !== null);
    await page.evaluate(() => window.softbody.step(4000));
    for (const frame of SEEKS) {
      const t0 = performance.now();
      await page.locator('#viewer-range').fill(String(frame));
      await page.waitForFunction((k) => window.softbody.frames === k
        && !/seeking/.test(document.getElementById('status').textContent), frame, { polling: 'raf' });
      times.get(frame).push(performance.now() - t0);
    }
    await page.close();
  }
  console.log(`seeks in ${long.name} (${long.end} frames), best of ${rounds}:`);
  let from = 4000;
  for (const frame of SEEKS) {
    console.log(`  ${String(from).padStart(4)} -> ${String(frame).padStart(4)}: ${Math.min(...times.get(frame)).toFixed(1)} ms`);
    from = frame;
  }
} finally {
  await browser.close();
  await site.close();
}
