// The page's own recording of its run, in the native format (what
// softbody --record writes, frontend/session/session.cpp): the header with
// each data file's hash, every key, motion and button as it reached the
// module, a check of the state every 70 frames and at the end, and the
// end.  softbody --replay verifies it.
//
// A key's release reaches the program when the module's tap rule lets it
// (frontend/common/tap_rule.h: not before a frame has run with the key
// down); the recording mirrors that rule, so each line stands at the frame
// the module sent its bytes in.

export const CHECK_EVERY_FRAMES = 70;
const RECORDING_VERSION = 1;
// What the reader takes (frontend/headless/script.h), less room for a
// frame's lines and the end: a recording never grows past it, as the
// native recorder's never does.
export const RECORDING_MAX_BYTES = 16 << 20;

// FNV-1a, 64 bits (util/fnv1a.h), over byte arrays in turn, in four 16-bit
// limbs so that it runs on plain numbers.
export function fnv1a(pieces, limbs = [0x2325, 0x8422, 0x9ce4, 0xcbf2]) {
  let [a0, a1, a2, a3] = limbs;
  for (const bytes of pieces) {
    for (let i = 0; i < bytes.length; i++) {
      a0 ^= bytes[i];
      // times 0x100000001b3: 0x1b3 and 0x100 << 32
      const t0 = a0 * 0x1b3;
      const t1 = a1 * 0x1b3 + (t0 >>> 16);
      const t2 = a2 * 0x1b3 + a0 * 0x100 + (t1 >>> 16);
      const t3 = a3 * 0x1b3 + a1 * 0x100 + (t2 >>> 16);
      a0 = t0 & 0xffff;
      a1 = t1 & 0xffff;
      a2 = t2 & 0xffff;
      a3 = t3 & 0xffff;
    }
  }
  return [a0, a1, a2, a3];
}

export function hashText(limbs) {
  return limbs.slice().reverse().map((l) => l.toString(16).padStart(4, '0')).join('');
}

// A run's recording as it goes.  keyNames: the PC keys' names by number
// (keymap.js).  A recording that fills maxBytes ends at the frame it
// filled, whole, its last check and its end written; onFull(frame) is told,
// and the rest of the run is not recorded.
export function createRecorder(keyNames, { maxBytes = RECORDING_MAX_BYTES, onFull = () => {} } = {}) {
  let lines = [];
  let bytes = 0;
  let ended = null;  // the whole text once full
  let header = '';
  let keys = new Map();  // PC key -> { held, releaseAt, due }
  let due = [];  // keys whose release waits, in the order let go
  let endHash = null;  // the state a program's Esc is about to end
  let lastCheck = -1;
  let whole = true;  // false once input came by another way (softbody.input)

  const name = (key) => keyNames[key] || `key${key}`;
  const add = (line) => {
    if (ended !== null) return;
    lines.push(line);
    bytes += line.length + 1;
  };

  return {
    // A new run from these start ticks, the data files (name -> bytes) in
    // the order the program names them.
    begin(startTicks, files, program, arithmetic) {
      lines = [];
      bytes = 0;
      ended = null;
      keys = new Map();
      due = [];
      endHash = null;
      lastCheck = -1;
      whole = true;
      header = `softbody-recording ${RECORDING_VERSION}\nprogram ${program}\narithmetic ${arithmetic}\nstart-ticks ${startTicks}\n`;
      for (const [file, bytes] of files) header += `data ${file} ${hashText(fnv1a([bytes]))}\n`;
    },
    // A run that goes on from another's first frames (a take-over, the
    // last run resumed): its recording begins with their lines (events,
    // checks), given as they stand in that one, the keys all let go at its
    // frame.
    adopt(past) {
      lines = past.slice();
      bytes = lines.reduce((n, l) => n + l.length + 1, 0);
      ended = null;
      keys = new Map();
      due = [];
      lastCheck = -1;
      for (const line of lines) {
        const check = /^check (\d+) /.exec(line);
        if (check !== null) lastCheck = Number(check[1]);
      }
      whole = true;
    },
    // Input the page did not see (softbody.input, a replay): the run is no
    // longer the recording's to tell.
    spoil() {
      whole = false;
    },
    get whole() {
      return whole;
    },
    // The header's data lines, one a line.
    dataLines() {
      return (header.match(/^data \S+ [0-9a-f]{16}$/gm) ?? []).join('\n');
    },
    // A key sent to the module at frame (the frames run so far).
    key(key, down, repeat, frame) {
      const k = keys.get(key) ?? { held: false, releaseAt: 0, due: false };
      keys.set(key, k);
      if (down) {
        if (!repeat) {
          if (k.due) {
            // Pressed again before its release went: the release is dropped.
            k.due = false;
            due = due.filter((d) => d !== key);
          }
          k.releaseAt = frame + 1;
        }
        k.held = true;
        add(`${frame} key ${name(key)} down`);
      } else if (k.held && frame < k.releaseAt) {
        k.due = true;
        due.push(key);
      } else {
        k.held = false;
        add(`${frame} key ${name(key)} up`);
      }
    },
    mouse(dx, dy, frame) {
      add(`${frame} mouse ${dx} ${dy}`);
    },
    buttons(mask, frame) {
      add(`${frame} buttons ${mask}`);
    },
    // A frame has run: frames is how many have; the releases it let go,
    // and the check when one is due (hash() gives the state's).
    frameRan(frames, hash) {
      const still = [];
      for (const key of due) {
        const k = keys.get(key);
        if (frames >= k.releaseAt) {
          k.due = false;
          k.held = false;
          add(`${frames} key ${name(key)} up`);
        } else {
          still.push(key);
        }
      }
      due = still;
      if (ended !== null) return;
      if (frames % CHECK_EVERY_FRAMES === 0) {
        add(`check ${frames} ${hash()}`);
        lastCheck = frames;
      }
      if (header.length + bytes > maxBytes - Math.min(64 << 10, maxBytes / 8)) {
        ended = this.text(frames, hash, false);
        onFull(frames);
      }
    },
    // The state before an Esc the program will end on: its end's check.
    aboutToEnd(hash) {
      endHash = hash;
    },
    // The recording of the run so far: ended at frame end, its last state
    // hash() (now) or the one aboutToEnd kept (the program has ended); a
    // full one as it ended.
    text(end, hash, programEnded) {
      if (ended !== null) return ended;
      let tail = '';
      if (lastCheck !== end) {
        const last = programEnded ? endHash : hash();
        if (last === null) return null;
        tail = `check ${end} ${last}\n`;
      }
      return `${header}${lines.map((l) => `${l}\n`).join('')}${tail}end ${end}\n`;
    },
  };
}
