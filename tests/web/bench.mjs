// Milliseconds a demo frame takes: the module in Chromium (the page's
// step(), manual mode) and under Node's WASI, beside the native headless
// program on the same machine.  Not among the checks:
//   node tests/web/bench.mjs [FRAMES]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

import { launchChromium } from './browser.mjs';

import { config } from './scenarios.mjs';
import { serve } from './server.mjs';
import { WasiRun } from './wasi_run.mjs';

const frames = Number(process.argv[2] ?? 5000);
const WARM = 200;

async function inChromium() {
  const site = await serve(config.site);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`${site.url}index.html?manual&start-ticks=0`);
    await page.evaluate(() => window.softbody.ready);
    return await page.evaluate(([warm, n]) => {
      window.softbody.step(warm);
      const t0 = performance.now();
      // In calls of at most the page's own limit on one step.
      let ran = 0;
      for (let left = n; left > 0; left -= 10000) ran += window.softbody.step(Math.min(left, 10000));
      const ms = performance.now() - t0;
      // One frame as the live page runs it: the frame, then the picture
      // through the DAC onto the canvas.
      const t1 = performance.now();
      for (let i = 0; i < 500; i++) window.softbody.step(1);
      const drawn = (performance.now() - t1) / 500;
      return { perFrame: ms / ran, drawn };
    }, [WARM, frames]);
  } finally {
    await browser.close();
    await site.close();
  }
}

function inNode() {
  const run = new WasiRun(new WebAssembly.Module(fs.readFileSync(config.module)), config.data);
  try {
    run.start(0);
    run.step(WARM);
    const t0 = performance.now();
    const ran = run.step(frames);
    return (performance.now() - t0) / ran;
  } finally {
    run.close();
  }
}

// The native program's frames: the difference between two runs that differ
// only in their number of frames, so start-up and shutdown cancel.
function native() {
  const time = (n) => {
    const t0 = process.hrtime.bigint();
    const r = spawnSync(config.exe, ['--headless', '--data', config.data, '--frames', String(n)], { stdio: 'ignore' });
    if (r.status !== 0) throw new Error(`${config.exe} failed`);
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  const best = (n) => Math.min(time(n), time(n), time(n));
  return (best(WARM + frames) - best(WARM)) / frames;
}

const chromiumMs = await inChromium();
const nodeMs = inNode();
const nativeMs = native();
console.log(`frames timed: ${frames} (after ${WARM})`);
console.log(`chromium, step():           ${chromiumMs.perFrame.toFixed(4)} ms a frame`);
console.log(`chromium, frame and canvas: ${chromiumMs.drawn.toFixed(4)} ms a frame`);
console.log(`node:wasi:                  ${nodeMs.toFixed(4)} ms a frame`);
console.log(`native (${config.exe}): ${nativeMs.toFixed(4)} ms a frame`);
