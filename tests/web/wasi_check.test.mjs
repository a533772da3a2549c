// The module under Node's own WASI, against the native headless run: a quick
// check of determinism without a browser (dumps and pixels equal, byte for
// byte), of the program's text, of the end through proc_exit, and of
// input() taking the --input grammar with the same faults.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { dataWithout, firstDifference, nativeRun, nativeScriptFault } from './native.mjs';
import { config, ENDED, SCRIPTED } from './scenarios.mjs';
import { WasiRun } from './wasi_run.mjs';

const module = new WebAssembly.Module(fs.readFileSync(config.module));

for (const s of SCRIPTED) {
  test(`scripted run: ${s.name}`, () => {
    const last = Math.max(...s.checks);
    const native = nativeRun({
      exe: config.exe, data: config.data, startTicks: s.startTicks, script: s.script, frames: last + 1,
      dumps: s.checks.map((k) => k - 1), shots: s.checks.map((k) => k - 1),
    });
    assert.equal(native.status, 0, native.stderr);
    const run = new WasiRun(module, config.data);
    try {
      assert.ok(run.start(s.startTicks));
      assert.ok(run.input(s.script) >= 0);
      let done = 0;
      for (const k of s.checks) {
        assert.equal(run.step(k - done), k - done);
        done = k;
        assert.equal(run.dump(), native.dumps.get(k - 1), `dump after ${k} frames`);
        const pixels = run.pixels();
        assert.equal(firstDifference(pixels, native.shots.get(k - 1)), -1, `pixels after ${k} frames`);
      }
    } finally {
      run.close();
    }
  });
}

test('Esc ends the run with the statistics the native run prints', () => {
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: ENDED.startTicks, script: ENDED.script, frames: ENDED.frames });
  assert.equal(native.status, 0, native.stderr);
  assert.match(native.stdout, /Frames Per Second: /);
  const run = new WasiRun(module, config.data);
  try {
    run.start(ENDED.startTicks);
    run.input(ENDED.script);
    assert.equal(run.step(ENDED.frames), ENDED.lastFrame);
    assert.equal(run.running, false);
    assert.equal(run.exitStatus, null, 'Esc ends the program without its exit');
    assert.equal(run.text(), native.stdout);
  } finally {
    run.close();
  }
});

// Without a body or the world file the program bails out at its start-up
// (through the platform's exit); without the palette it says so and runs.
for (const missing of ['cubeh.ent', 'flagpole.ent', 'world.dat', 'da.PAL']) {
  test(`without ${missing} the run ends as the native one does`, () => {
    const data = dataWithout(config.data, [missing]);
    try {
      const native = nativeRun({ exe: config.exe, data, frames: 5 });
      const run = new WasiRun(module, data);
      try {
        if (run.start(0) && run.step(5) === 5) {
          run.key(0x01);  // Esc, as --frames 5 presses it
          assert.equal(run.step(1), 0);
        }
        const bailed = /Bailing! /.test(native.stdout);
        assert.equal(bailed, missing !== 'da.PAL');
        assert.equal(run.exitStatus, bailed ? native.status : null);
        assert.equal(run.text(), native.stdout);
      } finally {
        run.close();
      }
    } finally {
      fs.rmSync(data, { recursive: true, force: true });
    }
  });
}

test('input() refuses what --input refuses, with the same fault, and queues nothing', () => {
  const scripts = [
    '0 mouse 1 2\n5 jump\n',
    '3 key f1 down\n',
    '7 key up sideways\n',
    '9 mouse 40000 0\n',
    '-1 buttons 1\n',
    '2 buttons 9\n',
    `0 mouse 1 1 # ${'x'.repeat(4100)}\n`,
    '1 mouse 2 2\n4 key a do\0wn\n',
  ];
  for (const script of scripts) {
    const expected = nativeScriptFault({ exe: config.exe, data: config.data, script });
    const run = new WasiRun(module, config.data);
    try {
      run.start(0);
      assert.throws(() => run.input(script), (e) => e.message === `input${expected}`, JSON.stringify(script.slice(0, 40)));
      // Nothing of it was queued: the run is the one without input.
      run.step(10);
      const plain = new WasiRun(module, config.data);
      try {
        plain.start(0);
        plain.step(10);
        assert.equal(run.dump(), plain.dump());
      } finally {
        plain.close();
      }
    } finally {
      run.close();
    }
  }
});

test('input() replays a recording in a run from its tick, and refuses it in any other', () => {
  const native = nativeRun({
    exe: config.exe, data: config.data, startTicks: 777,
    script: '5 mouse 30 -10\n5 key grey_up down\n40 key grey_up up\n', frames: 60, dumps: [59], record: true,
  });
  assert.equal(native.status, 0, native.stderr);
  assert.match(native.recording, /^start-ticks 777\n/);
  const run = new WasiRun(module, config.data);
  try {
    run.start(777);
    assert.ok(run.input(native.recording) >= 3);
    run.step(60);
    assert.equal(run.dump(), native.dumps.get(59));
  } finally {
    run.close();
  }
  const other = new WasiRun(module, config.data);
  try {
    other.start(0);
    assert.throws(() => other.input(native.recording), (e) => e.message ===
      'input: the recording starts at tick 777, this run at tick 0 (load the page with ?start-ticks=777)');
    // A start-ticks line anywhere but first is a fault like any other.
    assert.throws(() => other.input('3 mouse 1 1\nstart-ticks 0\n'), (e) => e.message.startsWith('input:2: '));
  } finally {
    other.close();
  }
});

test('input() in several calls, and for frames already run, as one script', () => {
  // Events for frame 3 given after 5 frames have run reach the program
  // before the sixth, as a script's events for frame 5 do.
  const native = nativeRun({
    exe: config.exe, data: config.data, script: '5 mouse 30 -10\n5 key grey_up down\n40 key grey_up up\n',
    frames: 60, dumps: [59],
  });
  const run = new WasiRun(module, config.data);
  try {
    run.start(0);
    assert.equal(run.input('40 key grey_up up\n'), 1);
    run.step(5);
    assert.equal(run.input('3 mouse 30 -10\r\n\n# camera\n3 key grey_up down'), 2);
    run.step(55);
    assert.equal(run.dump(), native.dumps.get(59));
  } finally {
    run.close();
  }
});
