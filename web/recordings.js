// Recordings in the page: one opened from a file (the Open button, or
// dropped on the picture) or from a link (the address's fragment,
// #r= and the recording deflated, in base64url) is replayed from its
// start ticks and verified as --replay verifies it; Save downloads the
// recording of the run (the page's own, or the one being replayed), Share
// gives its link.  Whatever cannot be taken (a file that is not a
// recording, one made with other data, a link cut short or altered) is
// said in one line, and the page runs on.
//
// The page's part (page): restartAt(ticks) a fresh run from those start
// ticks; replay(text) as softbody.replay, which throws the module's fault;
// replaying() whether the run replays one; recording() the page's own
// recording of the run, which throws when there is none; loaded() whether
// the module is; notice(text) the line in the page.

// A recording's first line, and the most bytes the module takes in one
// piece (frontend/headless/script.h).
const HEADER = 'softbody-recording ';
export const RECORDING_MAX_BYTES = 16 << 20;
const LINK_KEY = 'r';
// Far past any link a browser keeps whole in its address bar.
const LINK_MAX_CHARS = 2000000;

// --- the link's encoding: zlib's deflate (its Adler-32 catches an altered
// link) in base64url without padding ------------------------------------------

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

function toBase64url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('not base64url');
  const s = atob(text.replaceAll('-', '+').replaceAll('_', '/') + '='.repeat((4 - (text.length % 4)) % 4));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
}

export async function encodeLink(text) {
  return toBase64url(await through(new CompressionStream('deflate'), new TextEncoder().encode(text)));
}

// The recording a link's fragment carries, or an Error saying why not.
export async function decodeLink(fragment) {
  let bytes;
  try {
    bytes = fromBase64url(fragment);
  } catch {
    throw new Error('the link\'s recording is not base64url: the link was cut or altered');
  }
  let text;
  try {
    text = await through(new DecompressionStream('deflate'), bytes);
  } catch {
    throw new Error('the link\'s recording does not decode: the link was cut or altered');
  }
  if (text.length > RECORDING_MAX_BYTES) throw new Error('the link\'s recording is too large');
  return new TextDecoder('utf-8', { fatal: true }).decode(text);
}

// --- what a recording is ---------------------------------------------------------

// The start ticks of a recording's text; an Error, naming it, for text
// that is not a recording (the module judges its lines after that).
export function recordingTicks(name, bytes) {
  if (bytes.length > RECORDING_MAX_BYTES) {
    throw new Error(`${name}: too large for a recording (${bytes.length} bytes, at most ${RECORDING_MAX_BYTES})`);
  }
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    text = null;
  }
  if (text === null || !text.startsWith(HEADER) || text.includes('\0')) {
    throw new Error(`${name} is not a recording of softbody (a recording begins "${HEADER.trim()} 1")`);
  }
  const ticks = /^start-ticks (\d{1,10})\r?$/m.exec(text);
  if (ticks === null || Number(ticks[1]) > 0xffffffff) {
    throw new Error(`${name} is not a recording of softbody: it names no start ticks`);
  }
  return { text, ticks: Number(ticks[1]) };
}

// The name a saved recording gets: its start ticks and its end.
export function recordingName(text) {
  const ticks = /^start-ticks (\d+)$/m.exec(text);
  const end = /^end (\d+)$/m.exec(text);
  return `softbody-${ticks ? ticks[1] : 'run'}-${end ? end[1] : 'now'}.rec`;
}

export function attachRecordings({ openButton, fileInput, stage, saveButton, shareButton }, page) {
  let current = null;  // the text of the recording being replayed

  // The recording Save and Share take: the one replaying, or the run's.
  function recordingNow() {
    if (page.replaying()) {
      if (current === null) throw new Error('this replay did not come from a file or a link');
      return current;
    }
    return page.recording();
  }
  const said = (what, e) => page.notice(`${what}: ${e.message.replace(/^softbody\.recording: /, '')}`);

  // Replays the recording (bytes) named name; true if it plays.
  function play(name, bytes) {
    current = null;
    let recording;
    try {
      recording = recordingTicks(name, bytes);
    } catch (e) {
      page.notice(e.message);
      return false;
    }
    if (!page.loaded()) {
      page.notice(`${name}: the module is not loaded yet`);
      return false;
    }
    page.restartAt(recording.ticks);
    current = recording.text;
    try {
      page.replay(recording.text);
    } catch (e) {
      // The run stays, live, from the recording's start ticks.
      current = null;
      page.notice(`${name}: ${e.message}`);
      return false;
    }
    return true;
  }

  async function openFile(file) {
    if (file.size > RECORDING_MAX_BYTES) {
      page.notice(`${file.name}: too large for a recording (${file.size} bytes, at most ${RECORDING_MAX_BYTES})`);
      return false;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      page.notice(`${file.name}: could not be read (${e.message})`);
      return false;
    }
    return play(file.name, bytes);
  }

  // The address's fragment: #r=... replays its recording; anything else
  // there is said, and the page runs as it would without it.
  async function openFragment() {
    const fragment = location.hash.slice(1);
    if (fragment === '') return false;
    const [key, ...rest] = fragment.split('=');
    if (key !== LINK_KEY || rest.length === 0) {
      page.notice(`The address's fragment "#${fragment.slice(0, 40)}${fragment.length > 40 ? '…' : ''}" is not a replay link (those begin #${LINK_KEY}=)`);
      return false;
    }
    let text;
    try {
      text = await decodeLink(rest.join('='));
    } catch (e) {
      page.notice(`The replay link: ${e.message}.`);
      return false;
    }
    return play('the replay link', new TextEncoder().encode(text));
  }

  openButton.addEventListener('click', () => {
    openButton.blur();
    fileInput.click();
  });
  fileInput.addEventListener('change', async () => {
    const file = fileInput.files[0];
    fileInput.value = '';
    if (file !== undefined) await openFile(file);
  });

  // A file dropped on the picture.
  stage.addEventListener('dragover', (e) => {
    if (e.dataTransfer !== null && [...e.dataTransfer.types].includes('Files')) {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      stage.classList.add('dropping');
    }
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  stage.addEventListener('drop', async (e) => {
    stage.classList.remove('dropping');
    const files = e.dataTransfer === null ? [] : [...e.dataTransfer.files];
    if (files.length === 0) return;
    e.preventDefault();
    if (files.length > 1) {
      page.notice(`${files.length} files dropped: drop one recording`);
      return;
    }
    await openFile(files[0]);
  });

  saveButton.addEventListener('click', () => {
    saveButton.blur();
    let text;
    try {
      text = recordingNow();
    } catch (e) {
      said('Save', e);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = recordingName(text);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  // The recording's link: in the address bar, and on the clipboard where
  // the browser lets the page write it.
  shareButton.addEventListener('click', async () => {
    shareButton.blur();
    let text;
    try {
      text = recordingNow();
    } catch (e) {
      said('Share', e);
      return;
    }
    const link = `${location.origin}${location.pathname}#${LINK_KEY}=${await encodeLink(text)}`;
    if (link.length > LINK_MAX_CHARS) {
      page.notice(`Share: this run's recording makes a link of ${link.length} characters, too long for an address; Save it instead`);
      return;
    }
    history.replaceState(null, '', link);
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch {
      // No clipboard: the address bar has it.
    }
    page.notice(`The replay's link (${link.length} characters) is in the address bar${copied ? ' and on the clipboard' : ''}.`);
  });

  window.addEventListener('hashchange', () => {
    openFragment();
  });

  return { openFragment, openFile, current: () => current };
}
