// The scripted runs both checks hold the module to, against the native
// headless run with the same start ticks and script.  checks: frame counts
// k; after k frames from the start the module's dump and pixels must equal
// the native --dump (k-1) and --screenshot (k-1).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

// Where the things under test are: set by scripts/web-check.sh, defaults
// for a tree built by it.
export const config = {
  exe: process.env.SOFTBODY_EXE ?? path.join(root, 'build', 'softbody'),
  site: process.env.SOFTBODY_SITE ?? path.join(root, 'build-web', 'site'),
  data: process.env.SOFTBODY_DATA ?? path.join(root, 'data'),
};
config.module = path.join(config.site, 'softbody-web.wasm');

export const TICKS_PER_DAY = 0x1800b0;

export const SCRIPTED = [
  {
    name: 'no input, from tick 0',
    startTicks: 0,
    script: '',
    checks: [1, 2, 70, 300, 700],
  },
  {
    name: 'pushed, buttons and camera keys',
    startTicks: 1234567,
    script: `# the cube pushed right and away, the camera moved
0 buttons 1
5 mouse 40 -25
6 mouse 40 -25
20 buttons 0
30 key grey_up down
60 key grey_up up
61 key kp_plus down
90 key kp_plus up
100 mouse -300 120
120 key down down
121 key down up
200 mouse 15 15
200 buttons 6
`,
    checks: [1, 6, 7, 31, 61, 101, 122, 201, 400],
  },
  {
    name: 'across midnight',
    startTicks: TICKS_PER_DAY - 40,
    script: `10 mouse 0 -60
150 key kp_minus down
170 key kp_minus up
`,
    checks: [1, 100, 200, 350],
  },
];

// Esc at frame 500: the statistics the program prints at its end.
export const ENDED = {
  startTicks: 4242,
  script: '300 mouse 25 0\n500 key esc down\n',
  frames: 1000,
  lastFrame: 500,
};

// A recording's text and what its lines say: start ticks, end, checks.
export function readRecording(file) {
  const text = fs.readFileSync(file, 'utf8');
  const startTicks = Number(/^start-ticks (\d+)$/m.exec(text)[1]);
  const end = Number(/^end (\d+)$/m.exec(text)[1]);
  const checks = [...text.matchAll(/^check (\d+) ([0-9a-f]{16})$/gm)].map((m) => ({ frame: Number(m[1]), hash: m[2] }));
  return { name: path.basename(file), file, text, startTicks, end, checks };
}

// The committed recordings every build replays with every check equal
// (tests/app/recordings, scripts/make-recordings.sh), and the planted one,
// an event a bit off, that diverges at frame 70.
const recordings = path.join(root, 'tests', 'app', 'recordings');
export const RECORDINGS = fs.readdirSync(recordings).filter((n) => n.endsWith('.rec')).sort()
  .map((n) => readRecording(path.join(recordings, n)));
export const PLANTED = { ...readRecording(path.join(recordings, 'planted', 'pushes-one-bit.rec')), divergesAt: 70 };
