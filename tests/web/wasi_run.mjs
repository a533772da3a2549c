// softbody-web.wasm under Node's own WASI (node:wasi), driven as the page
// drives it: the data directory preopened as ".", standard output and
// error into a file, proc_exit ending the run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { WASI } from 'node:wasi';

export class WasiRun {
  constructor(module, data) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'softbody-wasi-'));
    this.outPath = path.join(this.dir, 'out.txt');
    this.out = fs.openSync(this.outPath, 'w');
    this.wasi = new WASI({ version: 'preview1', args: [], env: {}, preopens: { '.': data }, stdout: this.out, stderr: this.out });
    const imports = this.wasi.getImportObject();
    const exit = imports.wasi_snapshot_preview1.proc_exit;
    this.exitStatus = null;
    imports.wasi_snapshot_preview1.proc_exit = (code) => {
      this.exitStatus = code;
      return exit(code);
    };
    this.instance = new WebAssembly.Instance(module, imports);
    this.ex = this.instance.exports;
    this.wasi.initialize(this.instance);
    this.ended = false;
  }

  // A call into the module; false when the program left through proc_exit.
  enter(call) {
    if (this.ended) throw new Error('the program has ended');
    try {
      call();
      return true;
    } catch (e) {
      if (this.exitStatus === null) throw e;
      this.ended = true;
      return false;
    }
  }

  start(ticks) {
    return this.enter(() => this.ex.sb_start(ticks));
  }

  // Runs n frames (fewer when the program ends); the number run.
  step(n) {
    let ran = 0;
    while (ran < n && !this.ended && this.ex.sb_running()) {
      let result = 0;
      this.enter(() => {
        result = this.ex.sb_step();
      });
      if (result !== 1) break;
      ran++;
    }
    return ran;
  }

  // A replay to the state after `frame` frames, at most `most` of them run
  // in this call (exports.cpp, sb_seek): the frame the run stands at.
  seek(frame, most = 0xffffffff) {
    let at = 0;
    this.enter(() => {
      at = this.ex.sb_seek(frame, most);
    });
    return at;
  }

  key(byte) {
    this.ex.sb_key(byte);
  }

  input(text) {
    return this.send(text, this.ex.sb_input);
  }

  // A recording replayed from the start: the number of its checks.
  replay(text) {
    return this.send(text, this.ex.sb_replay);
  }

  send(text, call) {
    const bytes = new TextEncoder().encode(text);
    const ptr = this.ex.sb_buffer(bytes.length);
    new Uint8Array(this.ex.memory.buffer, ptr, bytes.length).set(bytes);
    const n = call(bytes.length);
    if (n < 0) throw new Error(this.result(this.ex.sb_result()));
    return n;
  }

  // The module's verdict line (exports.cpp, sb_verdict): "" without a
  // replay, "checks N equal K" or "checks N equal K diverged F REC RUN".
  verdict() {
    return this.result(this.ex.sb_verdict());
  }

  // The status the run ended with by itself (0, 1 for a replay that
  // diverged).
  status() {
    return this.ex.sb_status();
  }

  result(ptr) {
    return new TextDecoder().decode(new Uint8Array(this.ex.memory.buffer, ptr, this.ex.sb_result_length()).slice());
  }

  dump() {
    return this.result(this.ex.sb_dump());
  }

  pixels() {
    return new Uint8Array(this.ex.memory.buffer, this.ex.sb_pixels(), 320 * 200 * 4).slice();
  }

  // What the page shows (sb_picture): the frame, or after the end the last
  // one run.
  picture() {
    return new Uint8Array(this.ex.memory.buffer, this.ex.sb_picture(), 320 * 200 * 4).slice();
  }

  get running() {
    return !this.ended && this.ex.sb_running() === 1;
  }

  text() {
    return fs.readFileSync(this.outPath, 'utf8');
  }

  close() {
    fs.closeSync(this.out);
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}
