// Touch screens and gamepads, as the mouse and the keys they stand for: a
// drag on the picture is mouse motion (mickeys, at TOUCH_MICKEYS for each
// frame pixel dragged, whatever the picture's size), the buttons under it
// keys (the demo's camera keys and Esc), held while touched; a gamepad's
// left stick is mouse motion, its D-pad the camera's keys.  What they give
// goes through the page's own input (the sink), so it reaches the program
// as the keyboard's and the captured mouse's do.  The demo's page and the
// toolkit's example pages (kit/page.js) both take their touch from here.
//
// The sink: live() whether the program takes input now (running, not
// paused); press(code) and release(code) a key by its KeyboardEvent.code;
// move(dx, dy) mickeys, fractions kept for the next frame; and, for a page
// whose taps are clicks, tap(): a finger lifted from the picture no
// further than TAP_SLOP from where it went down.  Nothing here depends on
// the page's other scripts.

// Mickeys for each frame pixel a finger drags across the picture: a drag
// over the whole picture pushes as a 640-mickey sweep of the mouse.
export const TOUCH_MICKEYS = 2;
// Mickeys each frame with the stick pushed all the way, and the share of
// its travel that counts as at rest.
export const STICK_MICKEYS = 12;
export const STICK_REST = 0.15;
// How far (CSS pixels, across or down) a finger may wander on the picture
// and still tap.
export const TAP_SLOP = 8;

// The standard mapping's D-pad (up, down, left, right) as the camera keys:
// up and down move it, left lowers it, right raises it.
const DPAD = [
  [12, 'ArrowUp'],
  [13, 'ArrowDown'],
  [14, 'NumpadSubtract'],
  [15, 'NumpadAdd'],
];

// A drag on the canvas, and the touch buttons ([data-key] in touchpad).
// onTouch() is called at the first touch seen, so the page can show the
// touch controls on a device that did not say it has a touch screen.
export function attachTouch({ canvas, touchpad, onTouch }, sink) {
  // The finger that pushes: where it started (x, y), the picture's width
  // then, and the mickeys sent so far.  Each move sends what the whole
  // drag is worth less what went before, so that nothing is lost to
  // rounding however many moves a drag takes.  Whether it went further
  // than a tap may (far).
  let drag = null;

  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse') return;
    onTouch();
    e.preventDefault();
    if (drag !== null || !sink.live()) return;
    drag = { id: e.pointerId, x: e.clientX, y: e.clientY, width: canvas.getBoundingClientRect().width, sentX: 0, sentY: 0, far: false };
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch {
      // The pointer is already gone: its pointerup ends the drag.
    }
  });

  canvas.addEventListener('pointermove', (e) => {
    if (drag === null || e.pointerId !== drag.id) return;
    e.preventDefault();
    const width = canvas.getBoundingClientRect().width;
    if (width !== drag.width) {
      // The picture changed size: the drag starts again from here.
      drag = { ...drag, x: e.clientX, y: e.clientY, width, sentX: 0, sentY: 0, far: true };
      return;
    }
    if (!(width > 0)) return;
    if (Math.max(Math.abs(e.clientX - drag.x), Math.abs(e.clientY - drag.y)) > TAP_SLOP) drag.far = true;
    // The frame's pixels across: the canvas's own width.
    const mx = Math.trunc(((e.clientX - drag.x) * TOUCH_MICKEYS * canvas.width) / width);
    const my = Math.trunc(((e.clientY - drag.y) * TOUCH_MICKEYS * canvas.width) / width);
    // Motion while the program takes none (paused) is dropped.
    if (sink.live()) sink.move(mx - drag.sentX, my - drag.sentY);
    drag.sentX = mx;
    drag.sentY = my;
  });

  const endDrag = (e) => {
    if (drag !== null && e.pointerId === drag.id) drag = null;
  };
  canvas.addEventListener('pointerup', (e) => {
    if (drag === null || e.pointerId !== drag.id) return;
    const tapped = !drag.far && Math.max(Math.abs(e.clientX - drag.x), Math.abs(e.clientY - drag.y)) <= TAP_SLOP;
    drag = null;
    if (tapped && typeof sink.tap === 'function' && sink.live()) sink.tap();
  });
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('lostpointercapture', endDrag);

  // A button is held from the touch until the finger lifts or slides off.
  const held = new Map();  // pointer id -> the button it holds
  const letGo = (id) => {
    const button = held.get(id);
    if (button === undefined) return;
    held.delete(id);
    button.classList.remove('held');
    if (![...held.values()].includes(button)) sink.release(button.dataset.key);
  };
  for (const button of touchpad.querySelectorAll('button[data-key]')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      onTouch();
      if (!sink.live()) return;
      const already = [...held.values()].includes(button);
      held.set(e.pointerId, button);
      button.classList.add('held');
      if (!already) sink.press(button.dataset.key);
      try {
        button.setPointerCapture(e.pointerId);
      } catch {
        // As for the drag.
      }
    });
    button.addEventListener('pointerup', (e) => letGo(e.pointerId));
    button.addEventListener('pointercancel', (e) => letGo(e.pointerId));
    button.addEventListener('lostpointercapture', (e) => letGo(e.pointerId));
    // Activated without a pointer (the keyboard, a switch, a screen
    // reader): a tap.
    button.addEventListener('click', (e) => {
      if (e.detail !== 0 || !sink.live()) return;
      sink.press(button.dataset.key);
      sink.release(button.dataset.key);
    });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Every key the buttons hold is let go (the page lost the keyboard, the
  // run ended or paused).
  return {
    releaseAll() {
      for (const id of [...held.keys()]) letGo(id);
      drag = null;
    },
  };
}

// One axis of a stick: from -1 to 1, 0 at rest or for a value that is not
// a number.
export function stickAxis(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  const v = Math.max(-1, Math.min(1, value));
  return Math.abs(v) < STICK_REST ? 0 : v;
}

// The gamepads, read once a frame (poll(), before the frame's input goes
// to the program): the left stick's push as mickeys, the D-pad's presses
// and releases as the camera keys.  Nothing without the Gamepad API.
export function createGamepads(sink) {
  const held = new Set();
  const poll = () => {
    let pads = [];
    try {
      pads = typeof navigator.getGamepads === 'function' ? Array.from(navigator.getGamepads() ?? []) : [];
    } catch {
      pads = [];  // a browser that keeps gamepads from the page
    }
    let dx = 0;
    let dy = 0;
    const down = new Set();
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      const axes = pad.axes ?? [];
      dx += stickAxis(axes[0]) * STICK_MICKEYS;
      dy += stickAxis(axes[1]) * STICK_MICKEYS;
      const buttons = pad.buttons ?? [];
      for (const [index, code] of DPAD) {
        if (buttons[index]?.pressed === true) down.add(code);
      }
    }
    const live = sink.live();
    for (const code of down) {
      if (live && !held.has(code)) {
        held.add(code);
        sink.press(code);
      }
    }
    for (const code of [...held]) {
      if (!down.has(code) || !live) {
        held.delete(code);
        sink.release(code);
      }
    }
    if (live && (dx !== 0 || dy !== 0)) sink.move(dx, dy);
  };
  return { poll, forget: () => held.clear() };
}
