// The native headless run the web module is held to: build/softbody
// --headless with the same start ticks and input script, its dumps and
// screenshots read back (the PNGs decoded to RGBA with pngjs).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import pngjs from 'pngjs';

// { exe, data, startTicks, script, frames, dumps: [frame...], shots: [frame...], record }
// -> { status, stdout, stderr, dumps: Map frame -> text, shots: Map frame -> RGBA bytes,
//      recording: the --record file's text when record is true }
export function nativeRun({ exe, data, startTicks = 0, script = '', frames, dumps = [], shots = [], record = false }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-native-'));
  try {
    const args = ['--headless', '--data', data, '--start-ticks', String(startTicks)];
    if (frames !== undefined) args.push('--frames', String(frames));
    const scriptPath = path.join(dir, 'input.txt');
    fs.writeFileSync(scriptPath, script);
    args.push('--input', scriptPath);
    for (const k of dumps) args.push('--dump', `${k}:${path.join(dir, `dump-${k}.txt`)}`);
    for (const k of shots) args.push('--screenshot', `${k}:${path.join(dir, `shot-${k}.png`)}`);
    const recordPath = path.join(dir, 'recording.txt');
    if (record) args.push('--record', recordPath);
    const result = spawnSync(exe, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
    if (result.error) throw result.error;
    const out = { status: result.status, stdout: result.stdout, stderr: result.stderr, dumps: new Map(), shots: new Map() };
    if (record && fs.existsSync(recordPath)) out.recording = fs.readFileSync(recordPath, 'utf8');
    for (const k of dumps) {
      const file = path.join(dir, `dump-${k}.txt`);
      if (fs.existsSync(file)) out.dumps.set(k, fs.readFileSync(file, 'utf8'));
    }
    for (const k of shots) {
      const file = path.join(dir, `shot-${k}.png`);
      if (fs.existsSync(file)) out.shots.set(k, new Uint8Array(pngjs.PNG.sync.read(fs.readFileSync(file)).data));
    }
    return out;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// build/softbody --headless --replay FILE: { status, stdout, stderr }.
export function nativeReplay({ exe, data, file }) {
  const result = spawnSync(exe, ['--headless', '--data', data, '--replay', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The text of the fault the native program reports for a script, with the
// file's name left out: what the module's input() reports after "input".
export function nativeScriptFault({ exe, data, script }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-native-'));
  try {
    const scriptPath = path.join(dir, 'input.txt');
    fs.writeFileSync(scriptPath, script);
    const result = spawnSync(exe, ['--headless', '--data', data, '--frames', '1', '--input', scriptPath], { encoding: 'utf8' });
    const prefix = `softbody: ${scriptPath}`;
    const line = result.stderr.split('\n')[0];
    if (result.status !== 2 || !line.startsWith(prefix)) {
      throw new Error(`the native program took the script (status ${result.status}): ${result.stderr}`);
    }
    return line.slice(prefix.length);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A data directory holding the demo's files but the ones named.
export function dataWithout(data, missing) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-data-'));
  for (const name of fs.readdirSync(data)) {
    if (!missing.includes(name)) fs.copyFileSync(path.join(data, name), path.join(dir, name));
  }
  return dir;
}

// Where two byte arrays first differ (-1: equal).
export function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}
