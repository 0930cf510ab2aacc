// The soak: the mix of tests/support/usage_mix.mjs against the shipped agent for a
// chosen time (90 minutes unless told), sampled every ten seconds; then the plot and
// the section of docs/reliability.md. Started by bench/soak inside a private network
// namespace, with MIRVANE_BUNDLE naming the bundle of the shipped (stripped) binary and
// MIRVANE_HEAP_PROBE_LIBRARY the heap probe (bench/heap_probe.c) built for it.
//
//   node bench/soak.mjs [--minutes N] [--json F] [--doc F] [--plot F]
//   node bench/soak.mjs --render F.json [--doc F] [--plot F]   report a kept run again
//
// The samples are kept in build/bench/soak.json unless --json names another file.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { Sandbox } from '../tests/support/harness.mjs';
import { runMix, settledFigures, startMixAgent } from '../tests/support/usage_mix.mjs';
import { heapFigures, heapProbeEnv } from './heap_figures.mjs';
import { render } from './soak_report.mjs';

const BURST_EVERY = 60;
const GAME_EVERY = 25;

const repo = fileURLToPath(new URL('..', import.meta.url));

function loadavg() {
  return os.loadavg().map((value) => value.toFixed(2)).join(' ');
}

async function soak(minutes) {
  const box = await Sandbox.create();
  try {
    const seconds = minutes * 60;
    // The agent runs as nobody when the soak runs as root: the probe goes where it reads.
    const library = path.join(box.root, 'heap_probe.so');
    fs.copyFileSync(process.env.MIRVANE_HEAP_PROBE_LIBRARY, library);
    const heapFile = path.join(box.root, 'heap');
    const { agent, exe, window } = await startMixAgent(box, seconds, heapProbeEnv(library, heapFile));
    const figures = heapFigures(heapFile);
    const run = {
      started: new Date().toISOString(), minutes, burstEvery: BURST_EVERY, gameEvery: GAME_EVERY,
      loadBefore: loadavg(), cores: os.cpus().length,
    };
    const result = await runMix({
      box, exe, agent, window, seconds, burstEvery: BURST_EVERY, gameEvery: GAME_EVERY, figures,
    });
    const settled = await settledFigures(agent.pid, { figures });
    const ended = agent.running ? null : { code: agent.result.code, signal: agent.result.signal };
    return { ...run, ...result, settled, alive: agent.running, ended, loadAfter: loadavg() };
  } finally {
    await box.cleanup();
  }
}

/**
 * Checks what the run needs before it starts, so that no run loses its report at the
 * end: a number of minutes, and files that can be written (the document is created
 * when it does not exist yet). Throws with what is wrong.
 */
function checkOutputs(values) {
  if (!values.render) {
    const minutes = Number(values.minutes);
    if (!(minutes > 0)) throw new Error(`--minutes wants a number above 0, not "${values.minutes}"`);
    if (!process.env.MIRVANE_HEAP_PROBE_LIBRARY) throw new Error('MIRVANE_HEAP_PROBE_LIBRARY names no heap probe');
  }
  for (const file of [values.json, values.plot]) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.accessSync(path.dirname(file), fs.constants.W_OK);
  }
  fs.mkdirSync(path.dirname(values.doc), { recursive: true });
  fs.closeSync(fs.openSync(values.doc, 'a'));
}

async function main() {
  const { values } = parseArgs({
    options: {
      minutes: { type: 'string', default: '90' },
      json: { type: 'string', default: path.join(repo, 'build', 'bench', 'soak.json') },
      render: { type: 'string' },
      doc: { type: 'string', default: path.join(repo, 'docs', 'reliability.md') },
      plot: { type: 'string', default: path.join(repo, 'docs', 'soak.svg') },
    },
  });
  try {
    checkOutputs(values);
  } catch (error) {
    console.error(`bench/soak: ${error.message}`);
    process.exit(2);
  }
  let run;
  if (values.render) {
    run = JSON.parse(fs.readFileSync(values.render, 'utf8'));
  } else {
    run = await soak(Number(values.minutes));
    fs.writeFileSync(values.json, JSON.stringify(run, null, 1));
  }
  const summary = render(run, { doc: values.doc, plot: values.plot });
  console.log(summary);
}

await main();
