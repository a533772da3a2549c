// The native program's captures in Chromium (Debian's, headless, driven by
// playwright-core), served from 127.0.0.1: the animated PNG read by the
// browser's own decoder (WebCodecs' ImageDecoder), every frame of it, its
// durations adding up to the run's time within a millisecond and its
// pixels the native frames exactly; the WebM played in a video element,
// its duration the frame count / 70 within one frame, its first and last
// frames within a few levels of the native ones.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import pngjs from 'pngjs';

import { launchChromium } from './browser.mjs';
import { config } from './scenarios.mjs';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const RECORDING = path.resolve(here, '..', 'app', 'recordings', 'pushes.rec');
const FROM = 200;
const TO = 340;  // 140 frames: two seconds
const FRAMES = TO - FROM;
// The WebM's pixels against the native frame: the mean difference of a
// colour component, out of 255, at most this (VP9 at its quality, 4:2:0 at
// scale 2, so that each chroma sample covers one frame pixel).
const WEBM_TOLERANCE = 6;

let dir;
let site;
let browser;
const shots = new Map();  // frame -> RGBA of the native screenshot

function softbody(args) {
  const r = spawnSync(config.exe, ['--data', config.data, '--headless', '--replay', RECORDING, ...args],
    { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, r.stderr);
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-capture-'));
  softbody(['--video', path.join(dir, 'run.png'), '--from', String(FROM), '--to', String(TO)]);
  softbody(['--video', path.join(dir, 'run.webm'), '--from', String(FROM), '--to', String(TO), '--scale', '2']);
  const shotArgs = [];
  for (let k = FROM; k < TO; ++k) shotArgs.push('--screenshot', `${k}:${path.join(dir, `shot-${k}.png`)}`);
  softbody(['--to', String(TO), ...shotArgs]);
  for (let k = FROM; k < TO; ++k) {
    shots.set(k, new Uint8Array(pngjs.PNG.sync.read(fs.readFileSync(path.join(dir, `shot-${k}.png`))).data));
  }
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>captures</title><canvas></canvas>');
  site = await serve(dir);
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});

after(async () => {
  await browser?.close();
  await site?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function open() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${site.url}index.html`);
  return { page, close: () => context.close() };
}

const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

test('Chromium decodes every frame of the animated PNG, timed and coloured as the run', async () => {
  const { page, close } = await open();
  try {
    const decoded = await page.evaluate(async () => {
      const response = await fetch('run.png');
      const decoder = new ImageDecoder({ data: response.body, type: 'image/png' });
      await decoder.completed;
      const track = decoder.tracks.selectedTrack;
      const canvas = new OffscreenCanvas(320, 200);
      const g = canvas.getContext('2d', { willReadFrequently: true });
      const frames = [];
      for (let i = 0; i < track.frameCount; ++i) {
        const { image } = await decoder.decode({ frameIndex: i });
        g.drawImage(image, 0, 0);
        const pixels = g.getImageData(0, 0, 320, 200).data;
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
        frames.push({
          duration: image.duration,
          width: image.displayWidth,
          height: image.displayHeight,
          sha: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
        });
        image.close();
      }
      return { animated: track.animated, count: track.frameCount, frames };
    });
    assert.equal(decoded.animated, true);
    assert.equal(decoded.count, FRAMES);
    let micros = 0;
    decoded.frames.forEach((f, i) => {
      assert.equal(f.width, 320);
      assert.equal(f.height, 200);
      assert.equal(f.sha, sha(shots.get(FROM + i)), `frame ${FROM + i} differs from the native one`);
      micros += f.duration;
    });
    // Two seconds of frames, within a millisecond.
    assert.ok(Math.abs(micros - (FRAMES * 1e6) / 70) <= 1000, `the frames last ${micros} us in all`);
  } finally {
    await close();
  }
});

test('Chromium plays the WebM for frames / 70 seconds, its pixels close to the run', async () => {
  const { page, close } = await open();
  try {
    const seen = await page.evaluate(async ({ frames }) => {
      const video = document.createElement('video');
      video.muted = true;
      video.src = 'run.webm';
      document.body.append(video);
      await new Promise((resolve, reject) => {
        video.onloadeddata = resolve;
        video.onerror = () => reject(new Error(`the video does not load: ${video.error?.message}`));
      });
      const canvas = new OffscreenCanvas(640, 400);
      const g = canvas.getContext('2d', { willReadFrequently: true });
      const at = async (time) => {
        video.currentTime = time;
        await new Promise((resolve) => { video.onseeked = resolve; });
        g.drawImage(video, 0, 0);
        const rgba = g.getImageData(0, 0, 640, 400).data;
        // One sample per frame pixel (the top left of its 2x2 square).
        const out = new Uint8Array(320 * 200 * 4);
        for (let y = 0; y < 200; ++y) {
          for (let x = 0; x < 320; ++x) {
            for (let c = 0; c < 4; ++c) out[(y * 320 + x) * 4 + c] = rgba[(2 * y * 640 + 2 * x) * 4 + c];
          }
        }
        return Array.from(out);
      };
      const first = await at(0);
      const last = await at((frames - 0.5) / 70);
      return { duration: video.duration, width: video.videoWidth, height: video.videoHeight, first, last };
    }, { frames: FRAMES });
    assert.equal(seen.width, 640);
    assert.equal(seen.height, 400);
    assert.ok(Math.abs(seen.duration - FRAMES / 70) <= 1 / 70, `the video lasts ${seen.duration} s`);
    for (const [name, pixels, frame] of [['first', seen.first, FROM], ['last', seen.last, TO - 1]]) {
      const want = shots.get(frame);
      let sum = 0;
      let count = 0;
      for (let i = 0; i < want.length; i += 4) {
        for (let c = 0; c < 3; ++c, ++count) sum += Math.abs(want[i + c] - pixels[i + c]);
      }
      assert.ok(sum / count <= WEBM_TOLERANCE, `the ${name} frame is off by ${(sum / count).toFixed(2)} on average`);
    }
  } finally {
    await close();
  }
});
