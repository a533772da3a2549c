// The replay viewer: while a recording replays, a bar under the picture
// with its timeline (a tick for each check, red where the run diverged),
// the frame and time, the speed, and the window's viewer keys
// (frontend/common/host_keys.h): Space pause and play on, '.' and ','
// one frame on and back while paused, Left and Right a second back and
// on, Home and End the start and the end, '[' and ']' half and twice the
// speed (1/8 to 8), T take over.  A seek, on or back, goes from the
// snapshot nearest before the frame that the module keeps, and runs the
// frames after it quietly.
//
// The page's part (page): text() the recording replaying (or null);
// replaying(); frames(); paused(), setPaused(on); speed(), setSpeed(s);
// stepFrames(n) (a frame on, drawn); seekTo(frame, toEnd) (a promise);
// takeOver(); verdict().

export const SPEEDS = [1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8];
const FPS = 70;

// What the recording's text says of its timeline: { end, checks: [frame] }.
export function timelineOf(text) {
  const end = /^end (\d+)$/m.exec(text);
  const checks = [...text.matchAll(/^check (\d+) [0-9a-f]{16}$/gm)].map((m) => Number(m[1]));
  return { end: end === null ? (checks.at(-1) ?? 0) : Number(end[1]), checks };
}

function speedName(s) {
  return s >= 1 ? `${s}×` : `1/${Math.round(1 / s)}×`;
}

export function attachViewer(el, page) {
  let timeline = null;
  let shownText = null;

  const show = (on) => {
    if (el.bar.hidden === !on) return false;
    el.bar.hidden = !on;
    return true;
  };

  // The bar as the replay stands; true when it appeared or went.
  function update() {
    const text = page.text();
    if (text !== shownText) {
      shownText = text;
      timeline = text === null ? null : timelineOf(text);
    }
    const on = page.replaying() && timeline !== null;
    const changed = show(on);
    if (!on) return changed;
    const frame = page.frames();
    el.range.max = String(timeline.end);
    el.range.value = String(frame);
    el.range.setAttribute('aria-valuetext', `frame ${frame} of ${timeline.end}`);
    el.where.textContent = `frame ${frame} of ${timeline.end} · ${(frame / FPS).toFixed(2)} s · ${speedName(page.speed())}`;
    const v = page.verdict();
    const diverged = v !== null && v.diverged !== null ? v.diverged.frame : null;
    el.verdict.textContent = diverged !== null ? `diverged at frame ${diverged}`
      : v !== null && v.allEqual ? `verified: all ${v.checks} checks equal`
        : v !== null ? `${v.equal} of ${v.checks} checks equal` : '';
    el.verdict.classList.toggle('diverged', diverged !== null);
    el.verdict.classList.toggle('verified', v !== null && v.allEqual);
    // The checks as ticks on the timeline, the divergence in red.
    const span = Math.max(1, timeline.end);
    const ticks = timeline.checks.map((c) => {
      const at = (100 * c) / span;
      const colour = c === diverged ? '#ff5555' : '#ffff55';
      return `linear-gradient(to right, transparent calc(${at}% - 1px), ${colour} calc(${at}% - 1px), ${colour} calc(${at}% + 1px), transparent calc(${at}% + 1px))`;
    });
    el.ticks.style.backgroundImage = ticks.join(', ');
    el.pause.setAttribute('aria-pressed', String(page.paused()));
    el.pause.textContent = page.paused() ? '▶' : '❚❚';
    el.pause.setAttribute('aria-label', page.paused() ? 'Play on' : 'Pause');
    return changed;
  }

  const speedBy = (factor) => {
    const i = SPEEDS.indexOf(page.speed());
    const next = SPEEDS[Math.max(0, Math.min(SPEEDS.length - 1, (i < 0 ? 3 : i) + factor))];
    page.setSpeed(next);
    update();
  };

  const seek = (frame) => {
    if (timeline === null) return;
    const to = Math.max(0, Math.min(timeline.end, Math.round(frame)));
    page.seekTo(to, to === timeline.end);
  };

  const stepOn = () => {
    if (!page.paused()) page.setPaused(true);
    page.stepFrames(1);
  };
  const stepBack = () => {
    if (!page.paused()) page.setPaused(true);
    seek(page.frames() - 1);
  };

  // The viewer's keys, by KeyboardEvent.code; true for one it took.
  function key(e) {
    if (!page.replaying() || timeline === null) return false;
    switch (e.code) {
      case 'Space': if (!e.repeat) page.setPaused(!page.paused()); break;
      case 'Period': stepOn(); break;
      case 'Comma': stepBack(); break;
      case 'ArrowLeft': seek(page.frames() - FPS); break;
      case 'ArrowRight': seek(page.frames() + FPS); break;
      case 'Home': if (!e.repeat) seek(0); break;
      case 'End': if (!e.repeat) seek(timeline.end); break;
      case 'BracketLeft': if (!e.repeat) speedBy(-1); break;
      case 'BracketRight': if (!e.repeat) speedBy(1); break;
      case 'KeyT': if (!e.repeat) page.takeOver(); break;
      default: return false;
    }
    update();
    return true;
  }

  const on = (button, act) => button.addEventListener('click', () => {
    button.blur();
    act();
    update();
  });
  on(el.start, () => seek(0));
  on(el.back, stepBack);
  on(el.pause, () => page.setPaused(!page.paused()));
  on(el.step, stepOn);
  on(el.slower, () => speedBy(-1));
  on(el.faster, () => speedBy(1));
  el.range.addEventListener('change', () => seek(Number(el.range.value)));
  // The keys that move the timeline while it has the focus are its own.
  const RANGE_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown'];
  el.range.addEventListener('keydown', (e) => {
    if (RANGE_KEYS.includes(e.code)) e.stopPropagation();
  });

  return { update, key };
}
