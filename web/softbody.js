// The page: softbody-web.wasm driven one frame at a time on the virtual
// clock of the headless run (frame k at k / 70 seconds), paced to 70 frames
// a second of real time; the keyboard as set-1 bytes, the captured mouse as
// mickeys, the frame drawn through the DAC, and the program's text on an
// 80x25 text screen.  Touch and gamepads (touch.js) stand for the mouse and
// the camera keys, the layout (layout.js) sizes the picture, help.js is the
// help, and Pause stops the frames.  Every run is recorded as it goes
// (recorder.js); recordings are opened, saved and shared (recordings.js),
// viewed (viewer.js), gone on with (resume.js) and rendered as animated
// PNGs (apng.js).  window.softbody is the automation interface (see
// README.md: "The web page").

import { createWasi, ExitStatus } from './wasi.js';
import { HOST_ACTION, HOST_ALT, HOST_CTRL, KEY_NAMES, pcKey } from './keymap.js';
import { encodePalettedPng } from './png.js';
import { createLayout } from './layout.js';
import { attachTouch, createGamepads } from './touch.js';
import { attachHelp } from './help.js';
import { showNotice } from './notice.js';
import { attachRecordings } from './recordings.js';
import { createRecorder, fnv1a, hashText } from './recorder.js';
import { createContinuation } from './resume.js';
import { attachViewer } from './viewer.js';
import { createApng } from './apng.js';

const WIDTH = 320;
const HEIGHT = 200;
const FPS = 70;
const FRAME_MS = 1000 / FPS;
// After a stall (a slow frame, a busy machine) at most this many frames
// run at once; a hidden tab runs none and starts afresh on its return.
const MAX_CATCH_UP = 8;
const DATA_FILES = ['cubeh.ent', 'flagpole.ent', 'world.dat', 'da.PAL'];
const TICKS_PER_DAY = 0x1800b0;
const SCRIPT_MAX_BYTES = 16 << 20;  // as frontend/headless/script.h

const params = new URLSearchParams(location.search);
const manual = params.has('manual');
// Only the picture, with the overlay's controls: for a frame in another page.
const embed = params.has('embed');
const PARAMETERS = ['start-ticks', 'manual', 'embed'];

const el = {
  screen: document.getElementById('screen'),
  canvas: document.getElementById('frame'),
  hint: document.getElementById('hint'),
  pause: document.getElementById('pause'),
  announce: document.getElementById('announce'),
  text: document.getElementById('text'),
  status: document.getElementById('status'),
  restart: document.getElementById('restart'),
  screenshot: document.getElementById('screenshot'),
  aspect: document.getElementById('aspect'),
  fill: document.getElementById('fill'),
  fullscreen: document.getElementById('fullscreen'),
  textToggle: document.getElementById('text-toggle'),
  main: document.getElementById('main'),
  stage: document.getElementById('stage'),
  touchpad: document.getElementById('touchpad'),
  open: document.getElementById('open'),
  share: document.getElementById('share'),
  save: document.getElementById('save'),
  takeover: document.getElementById('takeover'),
  apng: document.getElementById('apng'),
  recordingFile: document.getElementById('recording-file'),
};
const ctx = el.canvas.getContext('2d');

let wasmModule = null;
let files = null;
let startTicks = null;  // from the address; null: midnight ticks (live) or 0 (manual)
let run = null;  // the current instance and what is known of its run
let printed = '';
let decoders = {};
let textShown = 0;
let screenshots = 0;
// Paused: no frames run and the virtual clock stands, as in the window.
let paused = false;
// While a run goes on from another's frame (resume.js) it runs there
// quietly: the status says how far, the pacing and the input wait.
let holding = null;
// A replay's speed (viewer.js): frames of the recording a frame of real time.
let speed = 1;

// --- the run ---------------------------------------------------------------------

function parseStartTicks() {
  const value = params.get('start-ticks');
  if (value === null) return null;
  if (!/^[0-9]{1,10}$/.test(value) || Number(value) > 0xffffffff) {
    throw new Error(`start-ticks=${value}: expected a whole number from 0 to 4294967295`);
  }
  return Number(value);
}

// A parameter the page does not know, or a value for one that takes none:
// said in the page, which runs on without it.
function checkParameters() {
  const faults = [];
  for (const [name, value] of params) {
    if (!PARAMETERS.includes(name)) faults.push(`"${name}" is not a parameter of this page (it takes ${PARAMETERS.join(', ')})`);
    else if ((name === 'manual' || name === 'embed') && value !== '') faults.push(`${name} takes no value (not "${value}")`);
  }
  if (faults.length > 0) showNotice(`The address: ${faults.join('; ')}.`);
}

// The BIOS count at this moment of the local day, 1193182 / 65536 ticks a
// second, as the window's clock starts it.
function ticksSinceMidnight() {
  const now = new Date();
  const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + Math.min(now.getSeconds(), 59);
  const nanos = BigInt(seconds) * 1000000000n + BigInt(now.getMilliseconds()) * 1000000n;
  return Number(((nanos * 1193182n) / (65536n * 1000000000n)) % BigInt(TICKS_PER_DAY));
}

function output(fd, bytes) {
  printed += decoders[fd].decode(bytes, { stream: true });
}

function startRun() {
  printed = '';
  textShown = -1;
  decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
  resetInput();
  paused = false;
  ctx.clearRect(0, 0, WIDTH, HEIGHT);
  const wasi = createWasi({ files, output });
  const instance = new WebAssembly.Instance(wasmModule, wasi.imports);
  wasi.setMemory(instance.exports.memory);
  run = { ex: instance.exports, alive: true, running: true, exitStatus: null, frames: 0, verdict: null };
  const ticks = startTicks ?? (manual ? 0 : ticksSinceMidnight());
  run.startTicks = ticks;
  recorder.begin(ticks, DATA_FILES.filter((name) => files.has(name)).map((name) => [name, files.get(name)]),
    PROGRAM, ARITHMETIC);
  enter(() => {
    run.ex._initialize();
    run.ex.sb_start(ticks);
  });
  draw();
  showText();
  showState();
}

// Every call into the module goes through here.  The program's end through
// the platform's exit arrives as ExitStatus thrown by proc_exit: the
// instance is finished with.  Anything else thrown is a fault in the
// module (a trap), and ends the instance too.
function enter(call) {
  if (run === null || !run.alive) return undefined;
  try {
    return call();
  } catch (e) {
    run.alive = false;
    run.running = false;
    releaseInput();
    if (e instanceof ExitStatus) {
      run.exitStatus = e.code;
      showText();
      showState();
      return undefined;
    }
    printed += `\n[the module stopped: ${e}]\n`;
    showText();
    showState();
    throw e;
  }
}

// The most frames one softbody.step(n) runs: 10,000, some two and a half
// minutes of the demo's time and about eight seconds of the page's (0.8 ms
// a frame under V8), so that no call holds the tab for long.
const STEP_MAX_FRAMES = 10000;

// Runs up to n frames; the number run (fewer once the program has ended).
function stepFrames(n) {
  let ran = 0;
  while (ran < n && run !== null && run.running) {
    const result = enter(() => {
      deliverInput();
      const ran = run.ex.sb_step();
      if (ran === 1) run.ex.sb_kit_frame_end();
      return ran;
    });
    if (result === 1) {
      run.frames++;
      ran++;
      if (recorder.whole && run.alive) enter(() => recorder.frameRan(run.frames, stateHash));
    }
    // Esc was down at the frame's test (no frame ran), or a replay's check
    // differed after the frame: shutdown has run.
    if (run.alive && (result !== 1 || run.ex.sb_running() === 0)) {
      run.running = false;
      run.exitStatus = run.ex.sb_status();
      releaseInput();
    }
    if (result !== 1) break;
  }
  if (run !== null && run.verdict !== null) run.verdict = enter(readVerdict) ?? run.verdict;
  // Once the program has ended the screen is in text mode: the picture
  // keeps the last frame it presented.
  if (ran > 0) draw();
  showText();
  showState();
  return ran;
}

function requireInstance(what) {
  if (run === null) throw new Error(`softbody.${what}: the module is not loaded`);
  if (!run.alive) throw new Error(`softbody.${what}: the program ended through its exit (status ${run.exitStatus})`);
}

function resultText(ptr) {
  const length = run.ex.sb_result_length();
  return new TextDecoder().decode(new Uint8Array(run.ex.memory.buffer, ptr, length).slice());
}

// Hands text to the module's sb_input or sb_replay (what: 'input' or
// 'replay'); the count it gives, or the fault thrown.
function sendText(what, text) {
  requireInstance(what);
  const bytes = new TextEncoder().encode(String(text));
  if (bytes.length > SCRIPT_MAX_BYTES) {
    throw new Error(`${what}: too large (${bytes.length} bytes, at most ${SCRIPT_MAX_BYTES})`);
  }
  const count = enter(() => {
    const ptr = run.ex.sb_buffer(bytes.length);
    new Uint8Array(run.ex.memory.buffer, ptr, bytes.length).set(bytes);
    return what === 'replay' ? run.ex.sb_replay(bytes.length) : run.ex.sb_input(bytes.length);
  });
  if (count === undefined) throw new Error(`softbody.${what}: the program ended`);
  if (count < 0) throw new Error(resultText(run.ex.sb_result()));
  return count;
}

// Input the page did not send itself is not in its recording.
function queueInput(text) {
  const count = sendText('input', text);
  recorder.spoil();
  showState();
  return count;
}

function replayRecording(text) {
  const checks = sendText('replay', text);
  recorder.spoil();
  run.verdict = enter(readVerdict) ?? null;
  showState();
  return checks;
}

// The module's word on the replay (exports.cpp, sb_verdict), as an object.
function readVerdict() {
  const text = resultText(run.ex.sb_verdict());
  const m = /^checks (\d+) equal (\d+)(?: diverged (\d+) ([0-9a-f]{16}) ([0-9a-f]{16}))?$/.exec(text);
  if (m === null) return null;
  const diverged = m[3] === undefined ? null : { frame: Number(m[3]), recorded: m[4], run: m[5] };
  return { checks: Number(m[1]), equal: Number(m[2]), diverged };
}

function replayVerdict() {
  if (run === null || run.verdict === null) return null;
  const v = run.verdict;
  return { ...v, ended: !run.running, allEqual: !run.running && v.diverged === null && v.equal === v.checks };
}

// The state's hash as a recording's checks take it
// (frontend/session/state_hash.cpp): the dump's text, the frame memory,
// the DAC.
function stateHash() {
  const dump = new TextEncoder().encode(resultText(run.ex.sb_dump()));
  const memory = run.ex.memory.buffer;
  const frame = new Uint8Array(memory, run.ex.sb_frame_memory(), WIDTH * HEIGHT);
  const dac = new Uint8Array(memory, run.ex.sb_dac(), 768);
  return hashText(fnv1a([dump, frame, dac]));
}

// The recording (text) rendered as an animated PNG at 70 frames a second
// by an instance of its own, as --replay runs it: a promise of the file (a
// Blob); progress(done, of) as it goes.
async function recordingApng(text, progress = () => {}) {
  const ticks = /^start-ticks (\d+)$/m.exec(text);
  const end = /^end (\d+)$/m.exec(text);
  if (ticks === null || end === null) throw new Error('APNG: the recording names no start ticks or no end');
  const wasi = createWasi({ files, output: () => {} });
  const instance = new WebAssembly.Instance(wasmModule, wasi.imports);
  wasi.setMemory(instance.exports.memory);
  const ex = instance.exports;
  const apng = createApng(WIDTH, HEIGHT, FPS);
  try {
    ex._initialize();
    ex.sb_start(Number(ticks[1]));
    const bytes = new TextEncoder().encode(text);
    const at = ex.sb_buffer(bytes.length);
    new Uint8Array(ex.memory.buffer, at, bytes.length).set(bytes);
    if (ex.sb_replay(bytes.length) < 0) {
      const fault = new Uint8Array(ex.memory.buffer, ex.sb_result(), ex.sb_result_length()).slice();
      throw new Error(`APNG: ${new TextDecoder().decode(fault)}`);
    }
    while (ex.sb_step() === 1) {
      await apng.add(new Uint8Array(ex.memory.buffer, ex.sb_pixels(), WIDTH * HEIGHT * 4).slice());
      if (apng.count % 70 === 0) progress(apng.count, Number(end[1]));
      if (ex.sb_running() === 0) break;
    }
  } catch (e) {
    // The program's end through its exit closes the run as the end does.
    if (!(e instanceof ExitStatus)) throw e;
  }
  return apng.finish();
}

// The page's recording of this run so far, in the format --record writes;
// an Error saying why there is none.
function runRecording() {
  if (run === null) throw new Error('softbody.recording: the module is not loaded');
  if (run.verdict !== null) throw new Error('softbody.recording: this run replays a recording (save that one)');
  if (!recorder.whole) throw new Error('softbody.recording: this run took input from softbody.input, which the page does not record');
  const text = run.alive && run.running ? enter(() => recorder.text(run.frames, stateHash, false))
    : recorder.text(run.frames, null, true);
  if (text === null || text === undefined) throw new Error('softbody.recording: the run ended other than by Esc, and its last state is gone');
  return text;
}

function stateDump() {
  requireInstance('dump');
  return resultText(enter(() => run.ex.sb_dump()));
}

function framePixels() {
  requireInstance('pixels');
  const ptr = enter(() => run.ex.sb_pixels());
  return new Uint8Array(run.ex.memory.buffer, ptr, WIDTH * HEIGHT * 4).slice();
}

// The name of the next screenshot, numbered from softbody-0001.png over
// every run of the page, as the window numbers its own (the module names
// it: frontend/common/output_names.h).
function screenshotName() {
  const ptr = run.ex.sb_kit_screenshot_name(screenshots++);
  return new TextDecoder().decode(new Uint8Array(run.ex.memory.buffer, ptr, run.ex.sb_kit_text_length()).slice());
}

async function framePng() {
  requireInstance('screenshot');
  const indexAt = run.ex.sb_kit_shown_frame();
  const memory = run.ex.memory.buffer;
  const index = new Uint8Array(memory, indexAt, WIDTH * HEIGHT).slice();
  const palette = new Uint8Array(memory, run.ex.sb_kit_shown_colours(), 768).slice();
  return encodePalettedPng(index, palette, WIDTH, HEIGHT);
}

// --- input -----------------------------------------------------------------------

// Key presses and releases wait here for the next frame, and go to the
// module by their PC key numbers (keymap.js): the module sends the bytes,
// and holds a release back until a frame has run with its key down, so
// that the quickest tap still reaches the program's key table (the window's
// rule, frontend/common/tap_rule.h).
let keyQueue = [];
let held = new Set();  // codes pressed and not yet released
let swallowed = new Set();  // presses the page kept (Alt+Enter): their releases too
let mouseX = 0;
let mouseY = 0;
let buttons = 0;
let buttonsSent = 0;
let locked = false;
// The page let the pointer go itself (Esc, the run's end, a pause); when
// the browser let it go on its own, lockLostAt is when, so that an Esc
// arriving just after that release is still the page's.
let releaseAsked = false;
let lockLostAt = -Infinity;
const ESC_AFTER_RELEASE_MS = 250;

// Every run's recording, from its start (recorder.js): what the page's
// own recordings say made them.
const recorder = createRecorder(KEY_NAMES, {
  onFull: (frame) => showNotice(`The run's recording is full (16 MiB) and ends at frame ${frame}: Save and Share give it to there, and the rest of the run goes unrecorded`),
});
const PROGRAM = 'softbody (the web page)';
const ARITHMETIC = 'software';
const ESC = pcKey('Escape');

function resetInput() {
  keyQueue = [];
  held = new Set();
  swallowed = new Set();
  mouseX = 0;
  mouseY = 0;
  buttons = 0;
  buttonsSent = 0;
  gamepads.forget();
}

// A key by its KeyboardEvent.code, pressed or let go, for the next frame:
// the keyboard's, the touch buttons' and the gamepads' keys come here.
function pressKey(code, repeat = false) {
  const key = pcKey(code);
  if (key === 0 || run === null || !run.running) return;
  keyQueue.push({ key, down: true, repeat });
  held.add(code);
}

function releaseKey(code) {
  if (held.delete(code)) keyQueue.push({ key: pcKey(code), down: false });
}

function releasePointer() {
  if (document.pointerLockElement !== el.canvas) return;
  releaseAsked = true;
  document.exitPointerLock();
}

// Whether the program takes input now: not while paused, nor while a
// recording replays (its events are the input then).
const replaying = () => run !== null && run.verdict !== null;
const live = () => run !== null && run.running && !paused && !replaying() && holding === null;

const gamepads = createGamepads({
  live,
  press: (code) => pressKey(code),
  release: releaseKey,
  move: (dx, dy) => {
    mouseX += dx;
    mouseY += dy;
  },
});

function deliverInput() {
  gamepads.poll();
  const frame = run.frames;
  // Esc ends the program at this frame's test: the state its recording
  // ends in is this one.
  if (recorder.whole && keyQueue.some((k) => k.down && k.key === ESC)) recorder.aboutToEnd(stateHash());
  for (const k of keyQueue) {
    run.ex.sb_kit_key(k.key, k.down ? 1 : 0, k.repeat ? 1 : 0);
    recorder.key(k.key, k.down, k.repeat === true, frame);
  }
  keyQueue = [];
  const dx = Math.max(-32768, Math.min(32767, Math.trunc(mouseX)));
  const dy = Math.max(-32768, Math.min(32767, Math.trunc(mouseY)));
  if (dx !== 0 || dy !== 0) {
    run.ex.sb_mouse(dx, dy);
    recorder.mouse(dx, dy, frame);
    mouseX -= dx;
    mouseY -= dy;
  }
  if (buttons !== buttonsSent) {
    run.ex.sb_buttons(buttons);
    recorder.buttons(buttons, frame);
    buttonsSent = buttons;
  }
}

// The keys held are let go and the buttons released (the page lost the
// keyboard, or the run ended).
function releaseInput() {
  touch.releaseAll();
  for (const code of held) keyQueue.push({ key: pcKey(code), down: false });
  held.clear();
  buttons = 0;
  releasePointer();
}

// Enter and Space on a control of the page work the control, and the keys
// that scroll the text screen scroll it while it has the focus: those are
// the page's, not the program's.
const SCROLL_KEYS = ['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End'];
function pageKey(e) {
  if (!(e.target instanceof Element) || locked) return false;
  if (e.target === el.text) return SCROLL_KEYS.includes(e.code);
  const control = e.target.closest('button, a[href], input, select, textarea');
  return control !== null && (e.code === 'Enter' || e.code === 'NumpadEnter' || e.code === 'Space');
}

// Keys the browser keeps for itself keep working: reload, fullscreen,
// developer tools, and every Ctrl or Meta combination.
function browserKey(e) {
  return e.ctrlKey || e.metaKey || e.code === 'F5' || e.code === 'F11' || e.code === 'F12';
}

// The host key's action (frontend/common/host_keys.h, through the module);
// none while the module is loading.
function hostAction(key, e) {
  if (run === null) return HOST_ACTION.none;
  return run.ex.sb_kit_host_action(key, (e.altKey ? HOST_ALT : 0) | (e.ctrlKey ? HOST_CTRL : 0));
}

window.addEventListener('keydown', (e) => {
  const key = pcKey(e.code);
  // Of the host keys the page takes fullscreen and Pause: the browser keeps
  // F5, F12 and the Ctrl combinations, and the others reach the program.
  const action = key === 0 ? HOST_ACTION.none : hostAction(key, e);
  if (action === HOST_ACTION.fullscreen || action === HOST_ACTION.pause) {
    e.preventDefault();
    if (!e.repeat) {
      if (action === HOST_ACTION.fullscreen) toggleFullscreen();
      else togglePause();
    }
    swallowed.add(e.code);
    return;
  }
  // Esc with the mouse captured lets it go and goes no further, as the
  // browser's own Esc does; with the mouse free it is the program's.
  if (e.code === 'Escape' && (locked || performance.now() - lockLostAt < ESC_AFTER_RELEASE_MS)) {
    e.preventDefault();
    releasePointer();
    lockLostAt = -Infinity;
    swallowed.add(e.code);
    return;
  }
  if (key === 0 || pageKey(e)) return;
  // Tab moves the focus over the page's controls while the mouse is free.
  if (!browserKey(e) && !(e.code === 'Tab' && !locked)) e.preventDefault();
  // A replay's keys are the viewer's, as in the window.
  if (replaying() && holding === null && viewer.key(e)) {
    swallowed.add(e.code);
    return;
  }
  if (run === null || !run.running) return;
  if (paused) {
    // As in the window: Esc goes on with the run and reaches the program;
    // any other key pressed while paused is dropped, its release with it.
    if (e.code !== 'Escape' || e.repeat) {
      if (!e.repeat) swallowed.add(e.code);
      return;
    }
    setPaused(false);
  }
  // A replay hears none of the keys but Esc, which ends it.
  if (replaying() && e.code !== 'Escape') return;
  pressKey(e.code, e.repeat);
});

window.addEventListener('keyup', (e) => {
  if (swallowed.delete(e.code)) {
    e.preventDefault();
    return;
  }
  if (!held.has(e.code)) return;
  if (!browserKey(e)) e.preventDefault();
  releaseKey(e.code);
});

window.addEventListener('blur', () => {
  for (const code of held) keyQueue.push({ key: pcKey(code), down: false });
  held.clear();
  swallowed.clear();
  buttons = 0;
});

el.canvas.addEventListener('click', (e) => {
  // A tap on a touch screen pushes by dragging (touch.js), and takes no lock.
  if (e.pointerType !== undefined && e.pointerType !== '' && e.pointerType !== 'mouse') return;
  if (live() && document.pointerLockElement !== el.canvas) {
    const asked = el.canvas.requestPointerLock();
    if (asked && typeof asked.catch === 'function') asked.catch(() => {});
  }
});

el.canvas.addEventListener('contextmenu', (e) => e.preventDefault());

document.addEventListener('pointerlockchange', () => {
  const was = locked;
  locked = document.pointerLockElement === el.canvas;
  if (!locked) buttons = 0;
  if (was && !locked) {
    lockLostAt = releaseAsked ? -Infinity : performance.now();
    releaseAsked = false;
  }
  showState();
});

document.addEventListener('mousemove', (e) => {
  if (locked && live()) {
    mouseX += e.movementX;
    mouseY += e.movementY;
  }
});

const BUTTON_BITS = [1, 4, 2];  // left, middle, right as the driver's bits 0, 2, 1

document.addEventListener('mousedown', (e) => {
  if (locked) {
    buttons |= BUTTON_BITS[e.button] ?? 0;
    e.preventDefault();
  }
});

document.addEventListener('mouseup', (e) => {
  if (locked) buttons &= ~(BUTTON_BITS[e.button] ?? 0);
});

// --- pacing --------------------------------------------------------------------------

let last = null;
let owed = 0;

function animate(now) {
  requestAnimationFrame(animate);
  if (manual || paused || holding !== null || run === null || !run.running || document.hidden) {
    last = null;
    return;
  }
  if (last === null) {
    last = now;
    return;
  }
  owed += Math.min(now - last, MAX_CATCH_UP * FRAME_MS) * (replaying() ? speed : 1);
  last = now;
  const frames = Math.floor(owed / FRAME_MS);
  if (frames > 0) {
    owed -= frames * FRAME_MS;
    stepFrames(frames);
  }
}

document.addEventListener('visibilitychange', () => {
  last = null;
  owed = 0;
});

// --- the screen --------------------------------------------------------------------

// The picture: the frame as it stands, or once the run has ended the last
// frame it ran (the module keeps it: the shutdown clears the screen).
function draw() {
  if (run === null || !run.alive) return;
  const ptr = enter(() => run.ex.sb_picture());
  if (ptr === undefined) return;
  const pixels = new Uint8ClampedArray(run.ex.memory.buffer, ptr, WIDTH * HEIGHT * 4);
  ctx.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
}

const layout = createLayout({
  main: el.main, screen: el.screen, stage: el.stage, canvas: el.canvas, text: el.text,
  textToggle: el.textToggle, fillToggle: el.fill,
}, { embed });
const fit = () => layout.apply();

// Pause: no frames and the clock stopped; the mouse let go, the touch
// buttons released.  Only a running program pauses.
function setPaused(on) {
  const now = on && run !== null && run.running;
  if (now === paused) return;
  paused = now;
  if (paused) {
    touch.releaseAll();
    releasePointer();
  }
  showState();
}

const togglePause = () => setPaused(!paused);

function toggleFullscreen() {
  const done = document.fullscreenElement ? document.exitFullscreen() : el.screen.requestFullscreen();
  if (done && typeof done.catch === 'function') done.catch(() => {});
}

function showText() {
  if (textShown === printed.length) return;
  textShown = printed.length;
  el.text.textContent = printed;
  el.text.scrollTop = el.text.scrollHeight;
}

function showState() {
  let state;
  if (run === null) state = 'loading';
  else if (holding !== null) state = holding;
  else if (run.running && paused) state = `paused · frame ${run.frames} (Pause goes on)`;
  else if (run.running) state = `${manual ? 'manual' : 'running'} · frame ${run.frames}${locked ? ' · mouse captured (Esc releases it)' : ''}`;
  else state = `ended after ${run.frames} frames, status ${run.exitStatus}`;
  const v = replayVerdict();
  if (v !== null) {
    if (v.diverged !== null) state += ` · replay diverges at frame ${v.diverged.frame}`;
    else if (v.allEqual) state += ` · replay: all ${v.checks} checks equal`;
    else state += ` · replay: ${v.equal} of ${v.checks} checks equal`;
  }
  el.status.textContent = state;
  // A screen reader hears the state when it changes, not each frame.
  const said = state.replace(/ · frame \d+/g, '').replace(/ frame \d+/g, '').replace(/\d+ of \d+ checks equal/, 'checking');
  if (el.announce.textContent !== said) el.announce.textContent = said;
  const ended = run !== null && !run.running;
  el.restart.classList.toggle('ended', ended);
  el.canvas.classList.toggle('ended', ended);
  el.canvas.classList.toggle('paused', paused);
  el.screenshot.disabled = run === null || !run.alive;
  for (const button of document.querySelectorAll('[data-action="pause"]')) {
    button.setAttribute('aria-pressed', String(paused));
    button.disabled = run === null || !run.running;
  }
  el.pause.textContent = paused ? 'Go on' : 'Pause';
  // Save and Share while there is a recording to give.
  const recorded = run !== null && (replaying() || recorder.whole);
  el.share.disabled = !recorded;
  el.save.disabled = !recorded;
  if (!rendering) el.apng.disabled = !recorded;
  el.takeover.hidden = !(replaying() && run.running);
  if (viewer.update()) fit();
}

// The hint under the picture: for the mouse and keys, or for touch.
function showHint() {
  el.hint.textContent = document.body.classList.contains('touch')
    ? 'Drag on the picture to push the cube. The buttons move the camera (Up, Down, Raise, Lower); End ends the run, as Esc does. Pause pauses; ? for help.'
    : 'Click the picture to capture the mouse and push the cube; Esc then lets the mouse go, and the program does not see it. With the mouse free, Esc ends the run. Up and Down move the camera, keypad + and − raise and lower it; Pause pauses; F1 or ? for help.';
}

function touchSeen() {
  if (document.body.classList.contains('touch')) return;
  document.body.classList.add('touch');
  showHint();
  fit();
}

const touch = attachTouch({ canvas: el.canvas, touchpad: el.touchpad, onTouch: touchSeen }, {
  live,
  press: (code) => pressKey(code),
  release: releaseKey,
  move: (dx, dy) => {
    mouseX += dx;
    mouseY += dy;
  },
});

// A fresh run from other start ticks (a recording's); Restart keeps them.
function restartAt(ticks) {
  startTicks = ticks;
  startRun();
}

const recordings = attachRecordings({
  openButton: el.open, fileInput: el.recordingFile, stage: el.stage, saveButton: el.save, shareButton: el.share,
}, {
  restartAt,
  replay: replayRecording,
  replaying,
  recording: runRecording,
  loaded: () => wasmModule !== null,
  notice: showNotice,
});

const continuation = createContinuation({
  restartAt,
  feed: (text) => sendText('input', text),
  stepQuietly: (n) => {
    recorder.spoil();  // adopt() gives the run its recording back
    return stepFrames(n);
  },
  hold: (text) => {
    holding = text;
    showState();
  },
  adopt: (lines) => {
    recorder.adopt(lines);
    showState();
  },
  dataLines: () => recorder.dataLines(),
  recording: () => {
    if (run === null || !run.running || holding !== null || replaying() || !recorder.whole) return null;
    return runRecording();
  },
  frames: () => (run === null ? 0 : run.frames),
  notice: showNotice,
});

function takeOver() {
  const text = recordings.current();
  if (text !== null && replaying() && run.running && holding === null) continuation.goOn(text, run.frames, 'the replay');
}

// APNG: the run's recording (or the one replaying) as an animated PNG.
let rendering = false;
el.apng.addEventListener('click', async () => {
  el.apng.blur();
  if (rendering) return;
  let text;
  try {
    text = replaying() ? recordings.current() : runRecording();
    if (text === null) throw new Error('this replay did not come from a file or a link');
  } catch (e) {
    showNotice(`APNG: ${e.message.replace(/^softbody\.recording: /, '')}`);
    return;
  }
  rendering = true;
  el.apng.disabled = true;
  try {
    const blob = await recordingApng(text, (done, of) => {
      el.apng.textContent = `APNG ${Math.floor((100 * done) / Math.max(1, of))}%`;
    });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    const ticks = /^start-ticks (\d+)$/m.exec(text)[1];
    link.download = `softbody-${ticks}-${/^end (\d+)$/m.exec(text)[1]}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  } catch (e) {
    showNotice(e.message);
  } finally {
    rendering = false;
    el.apng.textContent = 'APNG';
    showState();
  }
});

el.takeover.addEventListener('click', () => {
  el.takeover.blur();
  takeOver();
});

// The most frames a seek runs in one call of the module's: the tab is
// kept answering between them, the status saying how far the seek is.
const SEEK_TURN_FRAMES = 250;

// A replay to the frame, from the snapshot the module keeps nearest before
// it (exports.cpp, sb_seek), quietly; a replay that had ended (at its end,
// its divergence, by Esc) is running again from there.  At its end (toEnd)
// the step after the last frame ends the run, as the recording's did.
async function seekTo(frame, toEnd = false) {
  if (!replaying() || holding !== null || !run.alive || frame === run.frames) return;
  const wasPaused = paused;
  for (;;) {
    const at = enter(() => run.ex.sb_seek(frame, SEEK_TURN_FRAMES));
    if (at === undefined) break;  // the program ended through its exit
    const moved = at !== run.frames;
    const going = run.ex.sb_running() === 1;
    run.frames = at;
    if (going !== run.running) {
      run.running = going;
      run.exitStatus = going ? null : run.ex.sb_status();
      if (!going) releaseInput();
    }
    run.verdict = enter(readVerdict) ?? run.verdict;
    draw();
    if (at === frame || !going || !moved) break;
    holding = `seeking: frame ${at} of ${frame}`;
    showState();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  showText();
  if (toEnd && run.running && run.frames === frame) stepFrames(1);
  holding = null;
  paused = wasPaused && run.running;
  showState();
}

const viewer = attachViewer({
  bar: document.getElementById('viewer'),
  start: document.getElementById('viewer-start'),
  back: document.getElementById('viewer-back'),
  pause: document.getElementById('viewer-pause'),
  step: document.getElementById('viewer-step'),
  slower: document.getElementById('viewer-slower'),
  faster: document.getElementById('viewer-faster'),
  range: document.getElementById('viewer-range'),
  ticks: document.getElementById('viewer-ticks'),
  where: document.getElementById('viewer-where'),
  verdict: document.getElementById('viewer-verdict'),
}, {
  text: () => (replaying() ? recordings.current() : null),
  replaying,
  frames: () => (run === null ? 0 : run.frames),
  paused: () => paused,
  setPaused,
  speed: () => speed,
  setSpeed: (s) => {
    speed = s;
  },
  stepFrames: (n) => stepFrames(n),
  seekTo,
  takeOver,
  verdict: replayVerdict,
});

attachHelp({
  dialog: document.getElementById('help'),
  openers: document.querySelectorAll('[data-action="help"]'),
  close: document.getElementById('help-close'),
});

// The buttons of the bar and of the overlay over the picture.
for (const button of document.querySelectorAll('button[data-action]')) {
  const action = button.dataset.action;
  button.addEventListener('click', () => {
    button.blur();
    if (action === 'pause') togglePause();
    else if (action === 'restart' && wasmModule !== null) startRun();
    else if (action === 'fullscreen') toggleFullscreen();
  });
}

el.screenshot.addEventListener('click', async () => {
  el.screenshot.blur();
  const png = await framePng();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
  link.download = screenshotName();
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

el.aspect.addEventListener('click', () => {
  el.aspect.blur();
  layout.state.aspect = !layout.state.aspect;
  el.aspect.setAttribute('aria-pressed', String(layout.state.aspect));
  fit();
});

el.fill.addEventListener('click', () => {
  el.fill.blur();
  layout.state.fill = !layout.state.fill;
  fit();
});

el.textToggle.addEventListener('click', () => {
  el.textToggle.blur();
  layout.state.textOpen = el.text.hidden;
  fit();
  if (!el.text.hidden) el.text.scrollTop = el.text.scrollHeight;
});

new ResizeObserver(() => layout.schedule()).observe(el.main);
window.addEventListener('resize', () => layout.schedule());
document.addEventListener('fullscreenchange', fit);

if (embed) {
  document.body.classList.add('embed');
  const nameOf = (part) => {
    try {
      return decodeURIComponent(part.split('=')[0].replaceAll('+', ' '));
    } catch {
      return part;  // a broken escape: not embed, kept as it is
    }
  };
  const whole = location.search.slice(1).split('&').filter((part) => part !== '' && nameOf(part) !== 'embed');
  document.getElementById('full-page').href = `index.html${whole.length > 0 ? `?${whole.join('&')}` : ''}`;
}
if (window.matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0) document.body.classList.add('touch');
showHint();
checkParameters();
fit();

// --- loading ---------------------------------------------------------------------------

async function fetchData(name) {
  try {
    const response = await fetch(`data/${name}`);
    // A file the site lacks stays out of the directory: the program says so.
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  }
}

async function load() {
  startTicks = parseStartTicks();
  const [binary, ...contents] = await Promise.all([
    fetch('softbody-web.wasm').then((r) => {
      if (!r.ok) throw new Error(`softbody-web.wasm: ${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }),
    ...DATA_FILES.map(fetchData),
  ]);
  files = new Map();
  DATA_FILES.forEach((name, i) => {
    if (contents[i] !== null) files.set(name, contents[i]);
  });
  wasmModule = await WebAssembly.compile(binary);
  startRun();
  fit();
  // A replay link in the address: its recording replays from the start;
  // without one, the last run is offered to go on with.
  if (location.hash === '') continuation.offer();
  else await recordings.openFragment();
  requestAnimationFrame(animate);
}

const ready = load().catch((e) => {
  el.status.textContent = 'failed to load';
  el.text.textContent = String(e);
  showNotice(`The page could not start: ${e.message ?? e}`);
  console.error(e);
  throw e;
});

window.softbody = {
  // Settles once the module is loaded and the program has started (or
  // ended at its start-up).
  ready,
  // Runs n frames now; the number run.  n is a whole number from 0 to
  // STEP_MAX_FRAMES: anything else (a fraction, a negative count, NaN,
  // Infinity, a count that would hold the tab for minutes) is thrown back.
  step(n = 1) {
    requireInstance('step');
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > STEP_MAX_FRAMES) {
      throw new RangeError(`softbody.step(${String(n)}): expected a whole number of frames from 0 to ${STEP_MAX_FRAMES}`);
    }
    return stepFrames(n);
  },
  // Queues input script lines (the --input format, frames from the start
  // of the run); the number of events, or an Error with the fault.
  input: queueInput,
  // Replays a recording (what --record writes) from the start of this run:
  // the number of its checks, or an Error with the fault.
  replay: replayRecording,
  // null without a replay; else { checks, equal, diverged: null or
  // { frame, recorded, run } (the hashes), ended, allEqual }.
  verdict: replayVerdict,
  // The state dump of the frame just run, as --dump writes it.
  dump: stateDump,
  // The frame through the DAC: 320 x 200 x 4 bytes, RGBA.
  pixels: framePixels,
  // The frame as the Screenshot button saves it: a paletted PNG's bytes.
  screenshot: framePng,
  // Everything the program has printed in this run.
  text: () => printed,
  // The page's recording of this run so far (what Save downloads), or an
  // Error saying why there is none.
  recording: runRecording,
  get running() {
    return run !== null && run.running;
  },
  get frames() {
    return run === null ? 0 : run.frames;
  },
  // Whether the run is paused (the Pause key or button): no frames run by
  // themselves, though step(n) still runs them.
  get paused() {
    return paused;
  },
  // null while running; the status once the program has ended.
  get exitStatus() {
    return run === null ? null : run.exitStatus;
  },
  // A fresh instance: the program from its start again.
  restart() {
    if (wasmModule === null) throw new Error('softbody.restart: the module is not loaded');
    startRun();
  },
};
