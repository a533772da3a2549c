// The module under Node's own WASI, against the native headless run: a quick
// check of determinism without a browser (dumps and pixels equal, byte for
// byte), of the program's text, of the end through proc_exit, of input()
// taking the --input grammar with the same faults, of the committed
// recordings replayed with every check equal, and of memory: the events a
// run keeps are bounded, and memory that runs out ends the module with one
// line.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import { test } from 'node:test';
import { WASI } from 'node:wasi';

import path from 'node:path';

import { dataWithout, firstDifference, nativeReplay, nativeRun, nativeScriptFault } from './native.mjs';
import { config, ENDED, PLANTED, RECORDINGS, SCRIPTED } from './scenarios.mjs';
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
  assert.match(native.recording, /^start-ticks 777$/m);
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

for (const r of RECORDINGS) {
  test(`the recording ${r.name} replays with every check equal, as natively`, () => {
    const native = nativeReplay({ exe: config.exe, data: config.data, file: r.file });
    assert.equal(native.status, 0, native.stderr);
    const run = new WasiRun(module, config.data);
    try {
      assert.ok(run.start(r.startTicks));
      assert.equal(run.replay(r.text), r.checks.length);
      assert.equal(run.verdict(), `checks ${r.checks.length} equal 0`);
      // The run ends at the recording's end.
      assert.equal(run.step(r.end + 100), r.end);
      assert.equal(run.running, false);
      assert.equal(run.verdict(), `checks ${r.checks.length} equal ${r.checks.length}`);
      assert.equal(run.status(), 0);
      assert.equal(run.text(), `${native.stdout}replay: ${r.end} frames, ${r.checks.length} checks, all equal\n`);
    } finally {
      run.close();
    }
  });
}

test('a recording one bit off diverges where the native replay says, with the same hashes', () => {
  const native = nativeReplay({ exe: config.exe, data: config.data, file: PLANTED.file });
  assert.equal(native.status, 1);
  const said = /the run diverges at frame (\d+): the recording has state ([0-9a-f]{16}), this run ([0-9a-f]{16})\n$/.exec(native.stderr);
  assert.ok(said, native.stderr);
  assert.equal(Number(said[1]), PLANTED.divergesAt);
  const run = new WasiRun(module, config.data);
  try {
    run.start(PLANTED.startTicks);
    assert.equal(run.replay(PLANTED.text), PLANTED.checks.length);
    // The frame whose check differs runs; then the run is over.
    assert.equal(run.step(PLANTED.end), PLANTED.divergesAt);
    assert.equal(run.running, false);
    assert.equal(run.verdict(), `checks ${PLANTED.checks.length} equal 0 diverged ${said[1]} ${said[2]} ${said[3]}`);
    assert.equal(run.status(), 1);
    assert.ok(run.text().includes(`replay: the run diverges at frame ${said[1]}: the recording has state ${said[2]}, this run ${said[3]}\n`));
    assert.match(run.text(), /Frames: 70\n/);
  } finally {
    run.close();
  }
});

test('the check at a recording\'s end is verified before the shutdown, and its divergence named with this run\'s hash', () => {
  // The recording cut at frame 100 with the check there made wrong: the
  // other checks before it hold, that one differs.
  const r = RECORDINGS.find((x) => x.name === 'pushes.rec');
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: r.startTicks,
    script: r.text.split('\n').filter((l) => /^\d+ /.test(l) && Number(l.split(' ')[0]) < 100).join('\n'), frames: 100, record: true });
  const last = /^check 100 ([0-9a-f]{16})$/m.exec(native.recording)[1];
  const wrong = last.replace(/^./, (c) => (c === '0' ? '1' : '0'));
  const run = new WasiRun(module, config.data);
  try {
    run.start(r.startTicks);
    assert.equal(run.replay(native.recording.replace(`check 100 ${last}`, `check 100 ${wrong}`)), 2);
    assert.equal(run.step(200), 100);
    assert.equal(run.verdict(), `checks 2 equal 1 diverged 100 ${wrong} ${last}`);
    assert.equal(run.status(), 1);
  } finally {
    run.close();
  }
});

// A recording's event lines, as the --input script of a native run.
const eventsOf = (text) => text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => `${l}\n`).join('');

test('a replay seeks back from the snapshot before the frame and on past what it has run, its state the straight run\'s', () => {
  const r = RECORDINGS.find((x) => x.name === 'pushes.rec');
  const frames = [300, 1100, 50, 700, 1399];
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: r.startTicks, script: eventsOf(r.text),
    frames: r.end, dumps: frames.map((k) => k - 1), shots: frames.map((k) => k - 1) });
  assert.equal(native.status, 0, native.stderr);
  const same = (run, k) => {
    assert.equal(run.dump(), native.dumps.get(k - 1), `dump after ${k} frames`);
    assert.equal(firstDifference(run.pixels(), native.shots.get(k - 1)), -1, `pixels after ${k} frames`);
  };
  const run = new WasiRun(module, config.data);
  try {
    run.start(r.startTicks);
    run.replay(r.text);
    assert.equal(run.step(1000), 1000);
    // Back from 1000 to 300 runs at most 20 frames: from the snapshot of
    // frame 280 (one every 140 frames), not from the start.
    assert.equal(run.seek(300, 20), 300);
    same(run, 300);
    assert.equal(run.verdict(), `checks ${r.checks.length} equal 4`);
    // On to 1100 from the snapshot of 980, past the 250 frames a call may
    // run from 300.
    assert.equal(run.seek(1100, 250), 1100);
    same(run, 1100);
    // A seek in pieces: the first stops where it was told to.
    assert.equal(run.seek(50, 10), 10);
    assert.equal(run.seek(50, 100), 50);
    same(run, 50);
    // Played to its end: verified, ended; then back into it, a run again,
    // and to its end once more.
    assert.equal(run.step(r.end), r.end - 50);
    assert.equal(run.running, false);
    assert.equal(run.verdict(), `checks ${r.checks.length} equal ${r.checks.length}`);
    assert.equal(run.seek(r.end + 10), r.end, 'nothing past the end');
    assert.equal(run.seek(700, 1000), 700);
    assert.equal(run.running, true);
    same(run, 700);
    assert.equal(run.verdict(), `checks ${r.checks.length} equal 10`);
    assert.equal(run.seek(1399), 1399);
    same(run, 1399);
    assert.equal(run.step(10), 1);
    assert.equal(run.running, false);
    assert.equal(run.status(), 0);
    assert.equal(run.verdict(), `checks ${r.checks.length} equal ${r.checks.length}`);
    // Each end was finished: the shutdown's statistics and the verdict.
    const verdictLine = `replay: ${r.end} frames, ${r.checks.length} checks, all equal\n`;
    assert.ok(run.text().endsWith(verdictLine));
    assert.equal(run.text().split(verdictLine).length - 1, 2);
  } finally {
    run.close();
  }
});

test('a replay that diverged shows the frame it diverged at, and seeks back into the run before it', () => {
  const native = nativeRun({ exe: config.exe, data: config.data, startTicks: PLANTED.startTicks, script: eventsOf(PLANTED.text),
    frames: PLANTED.divergesAt, dumps: [34, PLANTED.divergesAt - 1], shots: [34, PLANTED.divergesAt - 1] });
  const run = new WasiRun(module, config.data);
  try {
    run.start(PLANTED.startTicks);
    run.replay(PLANTED.text);
    assert.equal(run.step(PLANTED.end), PLANTED.divergesAt);
    const diverged = run.verdict();
    assert.match(diverged, / diverged 70 /);
    // The shutdown has cleared the frame memory; the picture is the frame
    // the run diverged at.
    assert.equal(firstDifference(run.picture(), native.shots.get(PLANTED.divergesAt - 1)), -1);
    assert.notEqual(firstDifference(run.pixels(), native.shots.get(PLANTED.divergesAt - 1)), -1);
    assert.equal(run.seek(35), 35);
    assert.equal(run.running, true);
    assert.equal(run.dump(), native.dumps.get(34));
    assert.equal(firstDifference(run.picture(), native.shots.get(34)), -1);
    // On again, it diverges where it did, and says the same.
    assert.equal(run.step(PLANTED.end), PLANTED.divergesAt - 35);
    assert.equal(run.running, false);
    assert.equal(run.verdict(), diverged);
    assert.equal(run.status(), 1);
    assert.equal(run.dump(), native.dumps.get(PLANTED.divergesAt - 1));
  } finally {
    run.close();
  }
});

test('a replay that diverged at a frame it keeps a snapshot of ends there again however it is reached', () => {
  // pushes.rec with its check of frame 140 made wrong: the frames a
  // snapshot is taken after (one every 140).
  const r = RECORDINGS.find((x) => x.name === 'pushes.rec');
  const right = /^check 140 ([0-9a-f]{16})$/m.exec(r.text)[1];
  const wrong = right.replace(/^./, (c) => (c === '0' ? '1' : '0'));
  const run = new WasiRun(module, config.data);
  try {
    run.start(r.startTicks);
    run.replay(r.text.replace(`check 140 ${right}`, `check 140 ${wrong}`));
    assert.equal(run.step(r.end), 140);
    const diverged = run.verdict();
    assert.equal(diverged, `checks ${r.checks.length} equal 1 diverged 140 ${wrong} ${right}`);
    assert.equal(run.seek(100), 100);
    assert.equal(run.running, true);
    assert.equal(run.seek(140), 140);
    assert.equal(run.running, false);
    assert.equal(run.status(), 1);
    assert.equal(run.verdict(), diverged);
    assert.equal(run.seek(200), 140);
  } finally {
    run.close();
  }
});

test('replay() refuses a run already going, a second recording, other ticks, other data and a bad line', () => {
  const r = RECORDINGS[0];
  const refused = (prepare, text, message, data = config.data) => {
    const run = new WasiRun(module, data);
    try {
      run.start(r.startTicks);
      prepare(run);
      assert.throws(() => run.replay(text), (e) => e.message === message, message);
    } finally {
      run.close();
    }
  };
  refused((run) => run.step(5), r.text, 'replay: 5 frames have run: a recording replays from the start (restart first)');
  refused((run) => run.replay(r.text), r.text, 'replay: a recording is being replayed already (restart first)');
  refused(() => {}, r.text.replace(`start-ticks ${r.startTicks}`, `start-ticks ${r.startTicks + 1}`),
    `replay: the recording starts at tick ${r.startTicks + 1}, this run at tick ${r.startTicks} (load the page with ?start-ticks=${r.startTicks + 1})`);
  const bad = r.text.replace(/^check 70 [0-9a-f]{16}$/m, 'check 70 12345');
  const line = bad.split('\n').findIndex((l) => l === 'check 70 12345') + 1;
  const expected = nativeScriptFault({ exe: config.exe, data: config.data, script: bad });
  assert.match(expected, new RegExp(`^:${line}: `));
  refused(() => {}, bad, `replay${expected}`);
  // A body file other than the one recorded, as --replay names it.
  const data = dataWithout(config.data, []);
  try {
    fs.appendFileSync(path.join(data, 'cubeh.ent'), '\n');
    const native = nativeReplay({ exe: config.exe, data, file: r.file });
    assert.equal(native.status, 2);
    const said = / (cubeh\.ent differs from the one recorded \(hash [0-9a-f]{16}, recorded [0-9a-f]{16}\))\n$/.exec(native.stderr);
    assert.ok(said, native.stderr);
    refused(() => {}, r.text, `replay: ${said[1]}`, data);
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
});

test('input() keeps at most a script\'s worth of events in all, and the run goes on', () => {
  const run = new WasiRun(module, config.data);
  const plain = new WasiRun(module, config.data);
  try {
    run.start(0);
    plain.start(0);
    const max = run.ex.sb_events_max();
    // As many as the shortest lines of a 16 MiB script make.
    assert.equal(max, Math.floor((run.ex.sb_script_max_bytes() + 1) / 11));
    const lines = (n) => '90000 key a up\n'.repeat(n);
    const first = 1000000;
    assert.equal(run.input(lines(first)), first);
    assert.equal(run.input(lines(max - first)), max - first);
    assert.throws(() => run.input('3 mouse 1 1\n'), (e) => e.message === `input: too many events (${max + 1} in all, at most ${max})`);
    assert.throws(() => run.replay(RECORDINGS[0].text), /^Error: replay: too many events \(\d+ in all, at most \d+\)$/);
    // Nothing of the refused input was queued; the run is the plain one.
    assert.equal(run.step(20), 20);
    plain.step(20);
    assert.equal(run.dump(), plain.dump());
  } finally {
    run.close();
    plain.close();
  }
});

test('memory that runs out ends the module with "out of memory" and status 1, never a write through null', () => {
  const run = new WasiRun(module, config.data);
  try {
    run.start(0);
    assert.equal(run.step(10), 10);
    // Room for more text than the module's memory can ever hold.
    assert.equal(run.enter(() => run.ex.sb_buffer(0xfff00000)), false);
    assert.equal(run.exitStatus, 1);
    assert.match(run.text(), /Calling Initialize\.\.\.softbody: out of memory\n$/);
  } finally {
    run.close();
  }
});

// The module's build rounds decimal text to float as every other build:
// the float table (tests/sim/float_table.txt: midpoints between floats,
// exactly and a hair either side, the subnormal edges, the top of the
// range) read by the number reader compiled for wasm32-wasi, in
// float_table_check.wasm beside the module's build (its main:
// tests/sim/float_table_main.cpp), against the exact answers.
// The writer of the module's build (util/read_only_files.cpp): its hosts
// give it a read-only file system, so every write is refused at once, said
// as the native writer says a fault, and nothing is made or changed even in
// a folder that would take writes, as Node's preopened one does
// (read_only_files_check.wasm beside the module's build; its main:
// tests/util/read_only_files_main.cpp).
test('the module build refuses every write, says so, and leaves the folder as it was', () => {
  const checker = process.env.SOFTBODY_READ_ONLY_CHECK ?? path.join(config.site, '..', 'read_only_files_check.wasm');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-read-only-'));
  const outPath = path.join(os.tmpdir(), `${path.basename(dir)}.out`);
  const out = fs.openSync(outPath, 'w');
  try {
    fs.mkdirSync(path.join(dir, 'folder'));
    fs.writeFileSync(path.join(dir, 'kept.txt'), 'old');
    const wasi = new WASI({
      version: 'preview1', args: ['read_only_files_check'], env: {}, preopens: { '.': dir },
      stdout: out, stderr: out, returnOnExit: true,
    });
    const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(checker)), wasi.getImportObject());
    assert.equal(wasi.start(instance), 0);
    const rofs = 'cannot create: Read-only file system';
    assert.deepEqual(fs.readFileSync(outPath, 'utf8').split('\n'), [
      `whole: 0 new.txt: ${rofs}`,
      `new whole: 0 0 kept.txt: ${rofs}`,
      `safely: [PAL not found!] 0 new.pal: ${rofs}`,
      `new.txt: new file, refused (cannot create); begin 0: new.txt: ${rofs}`,
      `kept.txt: regular file, refused (cannot create); begin 0: kept.txt: ${rofs}`,
      'folder: refused, refused (is a directory); begin 0: folder: is a directory',
      'same: 1 0, temporary: none',
      '',
    ]);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['folder', 'kept.txt']);
    assert.deepEqual(fs.readdirSync(path.join(dir, 'folder')), []);
    assert.equal(fs.readFileSync(path.join(dir, 'kept.txt'), 'utf8'), 'old');
  } finally {
    fs.closeSync(out);
    fs.rmSync(outPath, { force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the module build reads every text of the float table as the float it rounds to', () => {
  const checker = process.env.SOFTBODY_FLOAT_TABLE_CHECK ?? path.join(config.site, '..', 'float_table_check.wasm');
  const tables = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', 'sim');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-float-'));
  const outPath = path.join(dir, 'out.txt');
  const out = fs.openSync(outPath, 'w');
  try {
    const wasi = new WASI({
      version: 'preview1', args: ['float_table_check', 'float_table.txt'], env: {}, preopens: { '.': tables },
      stdout: out, stderr: out, returnOnExit: true,
    });
    const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(checker)), wasi.getImportObject());
    const status = wasi.start(instance);
    const text = fs.readFileSync(outPath, 'utf8');
    assert.match(text, /^\d{4,} texts, 0 read wrong\n$/, text.split('\n').slice(0, 20).join('\n'));
    assert.equal(status, 0);
  } finally {
    fs.closeSync(out);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
