// Going on from a recording's frame: a fresh run from its start ticks is
// given the recording's events before that frame (as input, with every key
// and button it still held let go at the frame), runs to it quietly, and
// goes on live, its own recording beginning with those lines.  Take over
// does it at the frame a replay stands at; the last run, kept in the
// browser's storage as it goes, is offered to go on after a reload.
//
// The page's part (page): restartAt(ticks); feed(text) the events as
// softbody.input takes them, without marking the run's recording spoiled;
// stepQuietly(n) runs frames; hold(text) the status while it runs them
// (null: done), during which the pacing and the visitor's input wait;
// adopt(lines) the run's recording from those lines; dataLines() the
// page's data lines; recording() the run's recording or null; frames();
// notice(text, offer).

import { recordingTicks } from './recordings.js';

const STORE_KEY = 'softbody-last-run';
const KEEP_EVERY_MS = 5000;
const QUIET_CHUNK = 250;

// The lines of a recording up to frame k: its events before k and checks
// at or before k, in their order, then a release at k of every key and
// button still held; and the events alone, to be fed.
export function linesUpTo(text, k) {
  const lines = [];
  const events = [];
  const held = new Set();
  let buttons = 0;
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '');
    const event = /^(\d+) (key (\S+) (down|up)|mouse -?\d+ -?\d+|buttons (\d+))$/.exec(line);
    if (event !== null) {
      if (Number(event[1]) >= k) continue;
      if (event[3] !== undefined) {
        if (event[4] === 'down') held.add(event[3]);
        else held.delete(event[3]);
      }
      if (event[5] !== undefined) buttons = Number(event[5]);
      lines.push(line);
      events.push(line);
      continue;
    }
    const check = /^check (\d+) [0-9a-f]{16}$/.exec(line);
    if (check !== null && Number(check[1]) <= k) lines.push(line);
  }
  const releases = [...held].map((name) => `${k} key ${name} up`);
  if (buttons !== 0) releases.push(`${k} buttons 0`);
  return { lines: [...lines, ...releases], events: [...events, ...releases] };
}

const dataOf = (text) => (text.match(/^data \S+ [0-9a-f]{16}$/gm) ?? []).join('\n');

export function createContinuation(page) {
  let busy = false;
  let storageFullSaid = false;

  // The recording (text) goes on live from frame k; false if it cannot.
  async function goOn(text, k, what) {
    if (busy) return false;
    let recording;
    try {
      recording = recordingTicks(what, new TextEncoder().encode(text));
    } catch (e) {
      page.notice(e.message);
      return false;
    }
    if (dataOf(text) !== page.dataLines()) {
      page.notice(`${what} was made with other data files than this page's: it cannot go on here`);
      return false;
    }
    busy = true;
    try {
      page.restartAt(recording.ticks);
      const { lines, events } = linesUpTo(text, k);
      try {
        if (events.length > 0) page.feed(`${events.join('\n')}\n`);
      } catch (e) {
        page.notice(`${what}: ${e.message}`);
        page.restartAt(recording.ticks);
        return false;
      }
      while (page.frames() < k) {
        page.hold(`going on from ${what}: frame ${page.frames()} of ${k}`);
        const ran = page.stepQuietly(Math.min(QUIET_CHUNK, k - page.frames()));
        if (ran === 0) break;
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      page.adopt(lines);
      return page.frames() === k;
    } finally {
      busy = false;
      page.hold(null);
    }
  }

  // The run as it stands, kept for a reload; the storage's refusal said
  // once a run.
  function keep() {
    const text = page.recording();
    if (text === null || page.frames() === 0) return;
    try {
      localStorage.setItem(STORE_KEY, text);
    } catch (e) {
      if ((e.name === 'QuotaExceededError' || e.code === 22) && !storageFullSaid) {
        storageFullSaid = true;
        page.notice('The browser\'s storage is full: if the page is reloaded, this run cannot go on where it left off');
      }
    }
  }

  function kept() {
    try {
      return localStorage.getItem(STORE_KEY);
    } catch {
      return null;  // no storage for this page (a sandboxed frame)
    }
  }

  function forget() {
    try {
      localStorage.removeItem(STORE_KEY);
    } catch {
      // As for kept().
    }
  }

  // At the page's start: the last run, if there is one, offered.
  function offer() {
    const text = kept();
    if (text === null) return;
    const end = /^end (\d+)$/m.exec(text);
    if (!text.startsWith('softbody-recording ') || end === null) {
      forget();
      page.notice('The last run kept in the browser\'s storage could not be read back');
      return;
    }
    const frames = Number(end[1]);
    page.notice(`The last run stopped at frame ${frames} (${(frames / 70).toFixed(1)} s in).`, {
      label: 'Go on from there',
      act: () => goOn(text, frames, 'the last run'),
    });
  }

  setInterval(keep, KEEP_EVERY_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) keep();
  });
  window.addEventListener('pagehide', keep);

  return { goOn, keep, offer, forget, linesUpTo };
}
