// Milliseconds an input() call takes in the module under Node's WASI, as
// the events a run keeps grow to their bound: 32 calls of a 32nd of it
// each, their frames rising from call to call (a page feeding input as it
// goes), then the same with every call's frames spread over the whole run
// (each call's events among those queued before).  Not among the checks:
//   node tests/web/bench_input.mjs [CALLS]
import fs from 'node:fs';

import { config } from './scenarios.mjs';
import { WasiRun } from './wasi_run.mjs';

const calls = Number(process.argv[2] ?? 32);
const module = new WebAssembly.Module(fs.readFileSync(config.module));

function measure(frameOf) {
  const run = new WasiRun(module, config.data);
  try {
    run.start(0);
    const perCall = Math.floor(run.ex.sb_events_max() / calls);
    const times = [];
    for (let c = 0; c < calls; c++) {
      let text = '';
      for (let i = 0; i < perCall; i++) text += `${frameOf(c, i, perCall)} mouse 1 1\n`;
      const t0 = performance.now();
      run.input(text);
      times.push(performance.now() - t0);
    }
    return { perCall, times };
  } finally {
    run.close();
  }
}

for (const [name, frameOf] of [
  ['rising', (c, i, n) => 1000 + c * n + i],
  ['spread', (c, i) => 1000 + i * calls + (calls - 1 - c)],
]) {
  const { perCall, times } = measure(frameOf);
  const total = times.reduce((a, b) => a + b, 0);
  console.log(`${name}: ${calls} calls of ${perCall} events: first ${times[0].toFixed(1)} ms, ` +
    `last ${times[calls - 1].toFixed(1)} ms, all ${total.toFixed(0)} ms`);
}
