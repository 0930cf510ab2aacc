// What a soak run shows: each figure's growth per hour and per burst beside its
// target (judged as bench/noise.mjs says), the plot and the section of
// docs/reliability.md.
import fs from 'node:fs';
import path from 'node:path';

import { meanWithNoise, median, trend } from './noise.mjs';
import { plot } from './soak_plot.mjs';

const SECTION = '## Soak: weeks of use, compressed';
// Samples of the first tenth of the run are warm-up: the allocator keeps the memory
// the first bursts took, as every later burst of the same size reuses it.
const WARM_UP_SHARE = 0.1;
const MAX_THREADS = 5;

const FIGURES = [
  { key: 'rssKiB', name: 'resident memory', unit: 'KiB', bursts: true },
  { key: 'anonKiB', name: 'of it anonymous (heap, stacks)', unit: 'KiB', bursts: true },
  { key: 'heapInUseKiB', name: 'heap in use (live allocations)', unit: 'KiB', bursts: true },
  { key: 'heapKeptKiB', name: 'heap kept free by the allocator', unit: 'KiB', bursts: true },
  { key: 'fds', name: 'open descriptors', unit: '', bursts: true },
  { key: 'threads', name: 'threads', unit: '' },
  { key: 'children', name: 'living children', unit: '' },
  { key: 'zombies', name: 'zombie children', unit: '' },
  { key: 'p99', name: '"/game" latency, 99th percentile per 10 s', unit: 'ms' },
];

/** Every figure's numbers and verdicts. */
function analyse(run) {
  const during = run.samples.filter((s) => !s.stopped);
  const warmUp = run.minutes * 60 * WARM_UP_SHARE;
  const steady = during.filter((s) => s.t >= warmUp);
  const burstAt = during.map((s, i) => (s.burst && during[i + 1] ? i : -1)).filter((i) => i >= 0);
  // Runs recorded before the heap probe have no heap series.
  const recorded = FIGURES.filter((figure) => during.some((s) => s[figure.key] !== undefined && s[figure.key] !== null));
  const figures = recorded.map((figure) => {
    const points = steady.filter((s) => s[figure.key] !== null).map((s) => ({ x: s.t / 3600, y: s[figure.key] }));
    const values = during.map((s) => s[figure.key]).filter((v) => v !== null);
    const result = {
      ...figure,
      start: during[0][figure.key] ?? values[0],
      level: median(points.map((p) => p.y)),
      highest: Math.max(...values),
      end: run.settled[figure.key] ?? values.at(-1),
      perHour: trend(points),
    };
    if (figure.bursts) {
      const residues = burstAt.filter((i) => during[i].t >= warmUp)
        .map((i) => during[i + 1][figure.key] - during[i][figure.key]);
      result.perBurst = { ...meanWithNoise(residues), count: residues.length };
    }
    result.flat = result.perHour.slope <= result.perHour.noise
      && (!result.perBurst || result.perBurst.mean <= result.perBurst.noise);
    return result;
  });
  const by = Object.fromEntries(figures.map((f) => [f.key, f]));
  const verdicts = [
    ...(by.heapInUseKiB ? [
      { target: 'no leak: heap in use back to its level after each burst, no upward trend', met: by.heapInUseKiB.flat },
      { target: 'memory kept free by the allocator back to its level after each burst, no upward trend', met: by.heapKeptKiB.flat },
    ] : []),
    { target: 'memory back to its level after each burst, no upward trend', met: by.rssKiB.flat },
    { target: 'descriptors back to their level after each burst, no upward trend', met: by.fds.flat },
    { target: 'zero zombies left', met: run.settled.zombies === 0 && run.settled.children === 0 },
    { target: `threads at most ${MAX_THREADS}`, met: by.threads.highest <= MAX_THREADS },
    { target: 'the agent running to the end', met: run.alive },
  ];
  return { figures, verdicts, warmUp, samples: during.length, bursts: burstAt.length };
}

const number = (value, digits = 0) => value.toLocaleString('en-US', { maximumFractionDigits: digits, minimumFractionDigits: digits });
const withUnit = (value, unit, digits = 0) => `${number(value, digits)}${unit ? ` ${unit}` : ''}`;
const signed = (value, digits) => `${value >= 0 ? '+' : '−'}${number(Math.abs(value), digits)}`;
const verdict = (met) => (met ? 'met' : '**missed**');
const endedHow = (ended) => (ended?.signal ? `killed by ${ended.signal}` : `exit status ${ended?.code ?? 'unknown'}`);

function figureRows(analysis) {
  return analysis.figures.map((f) => {
    const digits = f.unit === 'ms' ? 1 : 0;
    const slopeDigits = f.unit ? 1 : 2;
    const perBurst = f.perBurst
      ? `${signed(f.perBurst.mean, 1)} ± ${withUnit(f.perBurst.noise, f.unit, 1)} (${f.perBurst.count} bursts)` : '-';
    return `| ${f.name} | ${withUnit(f.start, f.unit, digits)} | ${withUnit(f.level, f.unit, digits)} `
      + `| ${withUnit(f.highest, f.unit, digits)} | ${withUnit(f.end, f.unit, digits)} `
      + `| ${signed(f.perHour.slope, slopeDigits)} ± ${withUnit(f.perHour.noise, f.unit, slopeDigits)} `
      + `| ${perBurst} | ${f.flat ? 'flat' : '**rising**'} |`;
  });
}

function seriesRows(run) {
  const every = Math.max(1, Math.round(run.samples.length / 12));
  return run.samples.filter((s, i) => i % every === 0 || s.stopped).map((s) => {
    const ms = (v) => (v === null ? '-' : number(v, 1));
    const kiB = (v) => (v === null || v === undefined ? '-' : number(v));
    return `| ${number(s.t / 60, 1)}${s.stopped ? ', mix stopped' : ''} | ${number(s.rssKiB)} | ${number(s.anonKiB)} `
      + `| ${kiB(s.heapInUseKiB)} | ${kiB(s.heapKeptKiB)} | ${s.fds} | ${s.threads} `
      + `| ${s.children} | ${s.zombies} | ${ms(s.p50)} | ${ms(s.p99)} |`;
  });
}

function section(run, analysis, plotName) {
  const c = run.counts;
  const minutes = run.minutes;
  const lines = [
    SECTION,
    '',
    'The agent is meant to stay resident for weeks. `bench/soak` (not part of the test',
    'command; `bench/soak --minutes N` for another length) runs the shipped binary as the',
    'resident agent, installed in a temporary home\'s Applications folder and started as a',
    'user starts it (it opens a window on the browser stand-in and watches it; detection',
    'on), as the user nobody when started as root, in a private network namespace. The',
    'mix of `tests/support/usage_mix.mjs` drives it; the same code drives the one-minute',
    'version in the test command, `tests/e2e/soak.test.mjs`. Every ten seconds the soak',
    'samples the agent\'s resident memory, open descriptors, threads, living and zombie',
    'children (from /proc), what its heap holds, and the latency of the page\'s polls since',
    'the previous sample.',
    '',
    'The heap figures come from inside the agent: the soak preloads a small probe into it',
    '(`bench/heap_probe.c`, `LD_PRELOAD`; the binary is the shipped one and reads no switch)',
    'whose thread writes glibc\'s `mallinfo2`, summed over all arenas, to a file once a',
    'second: the bytes in use (allocated and not freed) and the bytes the allocator keeps',
    'free for later. It costs the agent one thread that wakes once a second and takes each',
    'arena\'s lock for a moment; that thread is left out of the thread count. A leak is live',
    'memory that grows: heap in use. Retention is free memory kept: heap kept free.',
    '',
    `The run below started ${run.started.slice(0, 16).replace('T', ' ')} UTC and lasted ${minutes} minutes, with:`,
    '',
    `- the site's page polling "/game" on a kept-alive connection every 50 ms, a CORS preflight`,
    `  before every tenth poll: ${number(c.polls)} polls, ${number(c.preflights)} preflights;`,
    `- a burst every ${run.burstEvery} s of 200 pages at once, 20 pipelined requests each, every fourth`,
    `  connection reset once the first answer arrived: ${c.bursts} bursts, ${number(c.burstRequests)} answers read;`,
    `- connections opened and dropped before, during and after a request, and half-closed`,
    `  mid-header: ${number(c.drops)};`,
    `- second launches, one after another: ${number(c.handoffs)} hand-offs ("/open") and ${number(c.invites)} invite`,
    `  launches (mirvane://invite/<code>), ${number(c.windowsClosed)} windows closed again;`,
    `- requests to "/open" and "/quit" with a foreign or rebound Host, without the header, with a`,
    `  wrong value, as a preflight and as HTTP/1.0 without Host, each to be refused with 403:`,
    `  ${number(c.refused)};`,
    `- a game (Minecraft, cs2, Stardew Valley, dota2 in turn) running ${run.gameEvery} s, then none for`,
    `  ${run.gameEvery} s: ${c.games} games, ${c.presenceChanges} presence changes seen by the page (the process`,
    '  list is the whole machine\'s, so games that other work runs meanwhile show too);',
    '- `ps` first on PATH a stand-in that, of every twelve calls, sleeps 3 s once, fails once',
    '  and is killed part-way through its output once (`tests/support/flaky-ps`).',
    '',
    `At a real page's pace (a poll every 5 s, 8 hours a day) the requests are`,
    `${number((c.polls + c.preflights + c.burstRequests) / (8 * 3600 / 5) / 7, 1)} weeks of use; at five launches a day the launches are`,
    `${number((c.handoffs + c.invites) / 5 / 365, 1)} years of them. Failures of the mix (a request unanswered or answered`,
    `otherwise than it must be, a launch that failed or whose windows did not come):`,
    `${run.failures.length}. The agent ${run.alive ? 'was still running at the end' : `**ended during the run** (${endedHow(run.ended)})`}.`,
    '',
    `The machine (${run.cores} cores) was shared with other work throughout (load average`,
    `${run.loadBefore} at the start, ${run.loadAfter} at the end), which shows in the latencies; the`,
    'verdicts are about growth, not speed. Latencies are measured by the same Node.js',
    'process that drives the mix, so they include its own delays.',
    '',
    `![The soak's series: memory, descriptors, threads, children and "/game" latency](${plotName})`,
    '',
    '| figure | start | level after warm-up (median) | highest | at the end, settled | growth per hour | left per burst | trend |',
    '| --- | --- | --- | --- | --- | --- | --- | --- |',
    ...figureRows(analysis),
    '',
    '| target | verdict |',
    '| --- | --- |',
    ...analysis.verdicts.map((v) => `| ${v.target} | ${verdict(v.met)} |`),
    '',
    'What a missed verdict was traced to is recorded under "Findings and fixes" below.',
    '',
    `How the figures are read: the first ${number(analysis.warmUp / 60, 1)} minutes (a tenth of the run) are`,
    'warm-up, in which the allocator takes the memory that every later burst of the same',
    'size reuses. "Growth per hour" is the least-squares slope over the samples after it,',
    '± two standard errors of that slope: the noise. Samples ten seconds apart are not',
    'independent (memory moves in steps that persist), so the standard error is computed',
    'with the n samples counted as n(1 - r)/(1 + r), r being the lag-one autocorrelation of',
    'the residuals. "Left per burst" is the sample after each burst less the sample just',
    'before it, averaged over the bursts after the warm-up, ± two standard errors of the',
    'mean. A figure is flat when both are at most their noise above zero. "At the end,',
    'settled" is read after the mix stopped, once the agent had no child running or',
    'waiting to be reaped.',
    '',
    'The series, every few minutes (memory in KiB, latency in ms):',
    '',
    '| minute | resident | anonymous | heap in use | heap kept free | descriptors | threads | children | zombies | p50 | p99 |',
    '| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |',
    ...seriesRows(run),
  ];
  return lines.join('\n');
}

/** Replaces the soak's section of the document, or adds it before the fuzzing one. */
function writeSection(doc, text) {
  const old = fs.readFileSync(doc, 'utf8');
  const start = old.indexOf(SECTION);
  let next;
  if (!old.trim()) {
    next = `${text}\n`;
  } else if (start >= 0) {
    const after = old.indexOf('\n## ', start + SECTION.length);
    next = old.slice(0, start) + text + (after >= 0 ? `\n${old.slice(after)}` : '\n');
  } else {
    const at = old.indexOf('## Fuzzing');
    next = at >= 0 ? `${old.slice(0, at)}${text}\n\n${old.slice(at)}` : `${old.trimEnd()}\n\n${text}\n`;
  }
  fs.writeFileSync(doc, next);
}

/** Writes the plot and the document's section; gives a summary for the console. */
export function render(run, { doc, plot: plotFile }) {
  const analysis = analyse(run);
  plot(run, analysis, path.resolve(plotFile), MAX_THREADS);
  writeSection(doc, section(run, analysis, path.relative(path.dirname(path.resolve(doc)), path.resolve(plotFile))));
  return [
    ...analysis.figures.map((f) => `${f.name}: ${f.perHour.slope.toFixed(2)} ± ${f.perHour.noise.toFixed(2)} per hour`
      + (f.perBurst ? `, ${f.perBurst.mean.toFixed(2)} ± ${f.perBurst.noise.toFixed(2)} per burst` : '')),
    ...analysis.verdicts.map((v) => `${v.target}: ${v.met ? 'met' : 'MISSED'}`),
  ].join('\n');
}
