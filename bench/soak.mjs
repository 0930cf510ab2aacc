// The soak: the mix of tests/support/usage_mix.mjs against the shipped agent for a
// chosen time (30 minutes unless told), sampled every ten seconds; then the plot and
// the section of docs/reliability.md. Started by bench/soak inside a private network
// namespace, with MIRVANE_BUNDLE naming the bundle of the shipped (stripped) binary.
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
    const { agent, exe, window } = await startMixAgent(box, seconds);
    const run = {
      started: new Date().toISOString(), minutes, burstEvery: BURST_EVERY, gameEvery: GAME_EVERY,
      loadBefore: loadavg(), cores: os.cpus().length,
    };
    const result = await runMix({ box, exe, agent, window, seconds, burstEvery: BURST_EVERY, gameEvery: GAME_EVERY });
    const settled = await settledFigures(agent.pid);
    return { ...run, ...result, settled, alive: agent.running, loadAfter: loadavg() };
  } finally {
    await box.cleanup();
  }
}

async function main() {
  const { values } = parseArgs({
    options: {
      minutes: { type: 'string', default: '30' },
      json: { type: 'string', default: path.join(repo, 'build', 'bench', 'soak.json') },
      render: { type: 'string' },
      doc: { type: 'string', default: path.join(repo, 'docs', 'reliability.md') },
      plot: { type: 'string', default: path.join(repo, 'docs', 'soak.svg') },
    },
  });
  let run;
  if (values.render) {
    run = JSON.parse(fs.readFileSync(values.render, 'utf8'));
  } else {
    run = await soak(Number(values.minutes));
    fs.mkdirSync(path.dirname(values.json), { recursive: true });
    fs.writeFileSync(values.json, JSON.stringify(run, null, 1));
  }
  const summary = render(run, { doc: values.doc, plot: values.plot });
  console.log(summary);
}

await main();
