// The page of a toolkit program (softkit_add_web_page): its module driven
// one frame at a time on the virtual clock of a headless run (frame n at
// n / fps seconds), paced to fps frames a second of real time; the keys by
// position as set-1 bytes through the module's tap rule (keymap.js), the
// captured mouse as mickeys, the frame through the DAC, and what the
// program prints on a text screen.  The WASI host, the key map and the PNG
// writer are the demo page's own (wasi.js, keymap.js, png.js), and so is
// touch (touch.js, where the page has it beside itself, as the site has):
// a drag on the picture is mouse motion, a tap a click of the left button,
// and End under it the program's Esc.
//
// window.softkit drives it from scripts and tests (?manual: no frame runs
// by itself):
//   ready      settles once the module is loaded, touch set up and the
//              program started
//   step(n)    runs n frames now; the number run (fewer once it ended)
//   input(t)   queues --input lines (frames from the run's start)
//   pixels()   the frame through the DAC, 320 x 200 RGBA
//   text()     what the program has printed in this run
//   running, frames, exitStatus, restart()

import { createWasi, ExitStatus } from './wasi.js';
import { HOST_ACTION, HOST_ALT, HOST_CTRL, pcKey } from './keymap.js';
import { encodePalettedPng } from './png.js';

const WIDTH = 320;
const HEIGHT = 200;
const MAX_CATCH_UP = 8;

const params = new URLSearchParams(location.search);
const manual = params.has('manual');

export function startPage({ module, files: fileNames = [], args = [] }) {
  const el = {
    screen: document.getElementById('screen'),
    canvas: document.getElementById('frame'),
    text: document.getElementById('text'),
    status: document.getElementById('status'),
    restart: document.getElementById('restart'),
    screenshot: document.getElementById('screenshot'),
    fullscreen: document.getElementById('fullscreen'),
    touchpad: document.getElementById('touchpad'),
  };
  const ctx = el.canvas.getContext('2d');
  let wasmModule = null;
  let files = null;
  let run = null;
  let printed = '';
  let decoders = {};
  let screenshots = 0;
  let frameMs = 1000 / 70;

  // --- the run -----------------------------------------------------------------

  function startRun() {
    printed = '';
    decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    keyQueue = [];
    held = new Set();
    ctx.clearRect(0, 0, WIDTH, HEIGHT);
    const wasi = createWasi({ files, output: (fd, bytes) => { printed += decoders[fd].decode(bytes, { stream: true }); } });
    const instance = new WebAssembly.Instance(wasmModule, wasi.imports);
    wasi.setMemory(instance.exports.memory);
    run = { ex: instance.exports, alive: true, running: true, exitStatus: null, frames: 0 };
    enter(() => {
      run.ex._initialize();
      const bytes = new TextEncoder().encode(args.map((a) => `${a}\0`).join(''));
      const ptr = run.ex.sb_buffer(bytes.length);
      new Uint8Array(run.ex.memory.buffer, ptr, bytes.length).set(bytes);
      run.ex.sb_args(bytes.length);
      run.ex.sb_start(ticksNow());
      frameMs = 1000 / run.ex.sb_frames_per_second();
    });
    draw();
    show();
  }

  // The BIOS count at this moment of the local day, for a program whose
  // clock starts there (0 in ?manual).
  function ticksNow() {
    if (manual) return 0;
    const now = new Date();
    const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
    return Math.floor((seconds * 1193182) / 65536) % 0x1800b0;
  }

  // Every call into the module: an end through the program's exit arrives
  // as ExitStatus from proc_exit, and the instance is finished with.
  function enter(call) {
    if (run === null || !run.alive) return undefined;
    try {
      return call();
    } catch (e) {
      run.alive = false;
      run.running = false;
      if (document.pointerLockElement === el.canvas) document.exitPointerLock();
      if (e instanceof ExitStatus) {
        run.exitStatus = e.code;
        show();
        return undefined;
      }
      printed += `\n[the module stopped: ${e}]\n`;
      show();
      throw e;
    }
  }

  function stepFrames(n) {
    let ran = 0;
    while (ran < n && run !== null && run.running) {
      const result = enter(() => {
        deliverInput();
        const drawn = run.ex.sb_step();
        if (drawn === 1) run.ex.sb_kit_frame_end();
        return drawn;
      });
      if (result !== 1) {
        if (run.alive) {
          run.running = false;
          run.exitStatus = run.ex.sb_status();
        }
        break;
      }
      run.frames++;
      ran++;
    }
    // Once the program has ended the screen is in text mode: the picture
    // keeps the last frame drawn.
    if (ran > 0) draw();
    show();
    return ran;
  }

  function requireInstance(what) {
    if (run === null) throw new Error(`softkit.${what}: the module is not loaded`);
    if (!run.alive) throw new Error(`softkit.${what}: the program ended through its exit (status ${run.exitStatus})`);
  }

  function queueInput(text) {
    requireInstance('input');
    const bytes = new TextEncoder().encode(String(text));
    const count = enter(() => {
      const ptr = run.ex.sb_buffer(bytes.length);
      new Uint8Array(run.ex.memory.buffer, ptr, bytes.length).set(bytes);
      return run.ex.sb_input(bytes.length);
    });
    if (count === undefined) throw new Error('softkit.input: the program ended');
    if (count < 0) {
      const ptr = run.ex.sb_result();
      throw new Error(new TextDecoder().decode(new Uint8Array(run.ex.memory.buffer, ptr, run.ex.sb_result_length()).slice()));
    }
    return count;
  }

  function framePixels() {
    requireInstance('pixels');
    const ptr = enter(() => run.ex.sb_pixels());
    return new Uint8Array(run.ex.memory.buffer, ptr, WIDTH * HEIGHT * 4).slice();
  }

  // --- input ---------------------------------------------------------------------

  let keyQueue = [];
  let held = new Set();
  let mouseX = 0;
  let mouseY = 0;
  let buttons = 0;
  let buttonsSent = 0;
  // A tap on the picture: the left button down for the next frame, up
  // for the one after.
  let tapping = false;

  function deliverInput() {
    for (const k of keyQueue) run.ex.sb_kit_key(k.key, k.down ? 1 : 0, k.repeat ? 1 : 0);
    keyQueue = [];
    const dx = Math.trunc(mouseX);
    const dy = Math.trunc(mouseY);
    if (dx !== 0 || dy !== 0) {
      run.ex.sb_mouse(dx, dy);
      mouseX -= dx;
      mouseY -= dy;
    }
    const mask = buttons | (tapping ? 1 : 0);
    tapping = false;
    if (mask !== buttonsSent) {
      run.ex.sb_buttons(mask);
      buttonsSent = mask;
    }
  }

  // A key by its KeyboardEvent.code, pressed or let go, for the next
  // frame: the keyboard's and the touch buttons'.
  function pressKey(code, repeat = false) {
    const key = pcKey(code);
    if (key === 0 || run === null || !run.running) return;
    keyQueue.push({ key, down: true, repeat });
    held.add(code);
  }

  function releaseKey(code) {
    if (held.delete(code)) keyQueue.push({ key: pcKey(code), down: false });
  }

  const browserKey = (e) => e.ctrlKey || e.metaKey || ['F5', 'F11', 'F12'].includes(e.code);

  window.addEventListener('keydown', (e) => {
    const key = pcKey(e.code);
    if (key === 0 || run === null || !run.alive) return;
    const modifiers = (e.altKey ? HOST_ALT : 0) | (e.ctrlKey ? HOST_CTRL : 0);
    if (run.ex.sb_kit_host_action(key, modifiers) === HOST_ACTION.fullscreen) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.code === 'Escape' && document.pointerLockElement === el.canvas) document.exitPointerLock();
    if (!browserKey(e)) e.preventDefault();
    pressKey(e.code, e.repeat);
  });

  window.addEventListener('keyup', (e) => {
    if (!held.has(e.code)) return;
    if (!browserKey(e)) e.preventDefault();
    releaseKey(e.code);
  });

  window.addEventListener('blur', () => {
    touch?.releaseAll();
    for (const code of held) keyQueue.push({ key: pcKey(code), down: false });
    held.clear();
    buttons = 0;
  });

  el.canvas.addEventListener('click', (e) => {
    // A tap on a touch screen is a click of its own (touch.js), and takes
    // no lock.
    if (e.pointerType !== undefined && e.pointerType !== '' && e.pointerType !== 'mouse') return;
    if (run !== null && run.running && document.pointerLockElement !== el.canvas) {
      const asked = el.canvas.requestPointerLock();
      if (asked && typeof asked.catch === 'function') asked.catch(() => {});
    }
  });
  el.canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('mousemove', (e) => {
    if (document.pointerLockElement === el.canvas && run !== null && run.running) {
      mouseX += e.movementX;
      mouseY += e.movementY;
    }
  });
  const BUTTON_BITS = [1, 4, 2];  // left, middle, right as the driver's bits 0, 2, 1
  document.addEventListener('mousedown', (e) => {
    if (document.pointerLockElement === el.canvas) buttons |= BUTTON_BITS[e.button] ?? 0;
  });
  document.addEventListener('mouseup', (e) => {
    buttons &= ~(BUTTON_BITS[e.button] ?? 0);
  });

  // Touch, from the demo page's touch.js when the page has it; without it
  // the page runs on with the keyboard and the mouse alone.
  let touch = null;
  const touchSeen = () => document.body.classList.add('touch');
  if (window.matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0) touchSeen();
  const touchReady = import('./touch.js').then(({ attachTouch }) => {
    touch = attachTouch({ canvas: el.canvas, touchpad: el.touchpad, onTouch: touchSeen }, {
      live: () => run !== null && run.running,
      press: (code) => pressKey(code),
      release: releaseKey,
      move: (dx, dy) => {
        mouseX += dx;
        mouseY += dy;
      },
      tap: () => {
        tapping = true;
      },
    });
  }, () => {
    document.body.classList.remove('touch');
  });

  // --- pacing and the screen -------------------------------------------------------

  let last = null;
  let owed = 0;
  function animate(now) {
    requestAnimationFrame(animate);
    if (manual || run === null || !run.running || document.hidden) {
      last = null;
      return;
    }
    if (last !== null) {
      owed += Math.min(now - last, MAX_CATCH_UP * frameMs);
      const frames = Math.floor(owed / frameMs);
      if (frames > 0) {
        owed -= frames * frameMs;
        stepFrames(frames);
      }
    }
    last = now;
  }

  function draw() {
    if (run === null || !run.alive) return;
    const ptr = enter(() => run.ex.sb_pixels());
    if (ptr === undefined) return;
    ctx.putImageData(new ImageData(new Uint8ClampedArray(run.ex.memory.buffer, ptr, WIDTH * HEIGHT * 4), WIDTH, HEIGHT), 0, 0);
  }

  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min((el.screen.clientWidth * dpr) / WIDTH, (el.screen.clientHeight * dpr) / HEIGHT)));
    el.canvas.style.width = `${(WIDTH * scale) / dpr}px`;
    el.canvas.style.height = `${(HEIGHT * scale) / dpr}px`;
  }

  function toggleFullscreen() {
    const done = document.fullscreenElement ? document.exitFullscreen() : el.screen.requestFullscreen();
    if (done && typeof done.catch === 'function') done.catch(() => {});
  }

  function show() {
    if (el.text.textContent !== printed) {
      el.text.textContent = printed;
      el.text.scrollTop = el.text.scrollHeight;
    }
    let state = 'loading';
    if (run !== null) {
      state = run.running ? `${manual ? 'manual' : 'running'} · frame ${run.frames}` : `ended after ${run.frames} frames, status ${run.exitStatus}`;
    }
    el.status.textContent = state;
    const ended = run !== null && !run.running;
    el.restart.classList.toggle('ended', ended);
    el.canvas.classList.toggle('ended', ended);
    el.screenshot.disabled = run === null || !run.alive;
    if (ended) touch?.releaseAll();
  }

  el.restart.addEventListener('click', () => {
    el.restart.blur();
    if (wasmModule !== null) startRun();
  });
  el.screenshot.addEventListener('click', async () => {
    el.screenshot.blur();
    requireInstance('screenshot');
    const index = new Uint8Array(run.ex.memory.buffer, run.ex.sb_kit_shown_frame(), WIDTH * HEIGHT).slice();
    const palette = new Uint8Array(run.ex.memory.buffer, run.ex.sb_kit_shown_colours(), 768).slice();
    const png = await encodePalettedPng(index, palette, WIDTH, HEIGHT);
    const namePtr = run.ex.sb_kit_screenshot_name(screenshots++);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    link.download = new TextDecoder().decode(new Uint8Array(run.ex.memory.buffer, namePtr, run.ex.sb_kit_text_length()).slice());
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  el.fullscreen.addEventListener('click', () => {
    el.fullscreen.blur();
    toggleFullscreen();
  });
  new ResizeObserver(fit).observe(el.screen);

  // --- loading -----------------------------------------------------------------------

  async function fetchFile(name) {
    try {
      const response = await fetch(name);
      return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
    } catch {
      return null;
    }
  }

  async function load() {
    const [binary, ...contents] = await Promise.all([
      fetch(module).then((r) => {
        if (!r.ok) throw new Error(`${module}: ${r.status} ${r.statusText}`);
        return r.arrayBuffer();
      }),
      ...fileNames.map(fetchFile),
    ]);
    // A file the site lacks stays out of the directory: the program says so.
    files = new Map();
    fileNames.forEach((name, i) => {
      if (contents[i] !== null) files.set(name, contents[i]);
    });
    wasmModule = await WebAssembly.compile(binary);
    await touchReady;
    startRun();
    fit();
    requestAnimationFrame(animate);
  }

  const ready = load().catch((e) => {
    el.status.textContent = 'failed to load';
    el.text.textContent = String(e);
    throw e;
  });

  window.softkit = {
    ready,
    step(n = 1) {
      requireInstance('step');
      return stepFrames(Math.max(0, Math.floor(Number(n))));
    },
    input: queueInput,
    pixels: framePixels,
    text: () => printed,
    get running() {
      return run !== null && run.running;
    },
    get frames() {
      return run === null ? 0 : run.frames;
    },
    get exitStatus() {
      return run === null ? null : run.exitStatus;
    },
    restart() {
      if (wasmModule === null) throw new Error('softkit.restart: the module is not loaded');
      startRun();
    },
  };
}
