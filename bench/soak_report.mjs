// What a soak run shows: each figure's growth per hour and per burst beside its
// target, the plot (gnuplot, SVG) and the section of docs/reliability.md.
//
// "Within noise" is decided from the run's own scatter, the same way for both tests:
//  - trend: the least-squares slope over the samples after the warm-up, against two
//    standard errors of that slope. Samples ten seconds apart are not independent
//    (memory moves in steps that persist), so the standard error is widened by the
//    residuals' lag-one autocorrelation r: the n samples count as n(1-r)/(1+r).
//  - bursts: what each burst leaves behind (the sample after it less the one just
//    before it), averaged over the bursts after the warm-up, against two standard
//    errors of that mean.
// A figure passes when its slope, and its mean residue per burst, are at most their
// two standard errors above zero: no upward trend the run can tell from its noise.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const SECTION = '## Soak: weeks of use in half an hour';
// Samples of the first tenth of the run are warm-up: the allocator keeps the memory
// the first bursts took, as every later burst of the same size reuses it.
const WARM_UP_SHARE = 0.1;
const MAX_THREADS = 5;

const FIGURES = [
  { key: 'rssKiB', name: 'resident memory', unit: 'KiB', bursts: true },
  { key: 'anonKiB', name: 'of it anonymous (heap, stacks)', unit: 'KiB', bursts: true },
  { key: 'fds', name: 'open descriptors', unit: '', bursts: true },
  { key: 'threads', name: 'threads', unit: '' },
  { key: 'children', name: 'living children', unit: '' },
  { key: 'zombies', name: 'zombie children', unit: '' },
  { key: 'p99', name: '"/game" latency, 99th percentile per 10 s', unit: 'ms' },
];

/** Least-squares line through (x, y) with the slope's noise as described above. */
export function trend(points) {
  const n = points.length;
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const mx = mean(points.map((p) => p.x));
  const my = mean(points.map((p) => p.y));
  const sxx = points.reduce((sum, p) => sum + (p.x - mx) ** 2, 0);
  const slope = points.reduce((sum, p) => sum + (p.x - mx) * (p.y - my), 0) / sxx;
  const residuals = points.map((p) => p.y - my - slope * (p.x - mx));
  const squares = residuals.reduce((sum, e) => sum + e * e, 0);
  const r = squares === 0 ? 0 : residuals.slice(1).reduce((sum, e, i) => sum + e * residuals[i], 0) / squares;
  const effective = Math.max(3, r > 0 ? (n * (1 - r)) / (1 + r) : n);
  const standardError = Math.sqrt(squares / (n - 2) / sxx) * Math.sqrt((n - 2) / (effective - 2));
  return { slope, intercept: my - slope * mx, noise: 2 * standardError, r, effective };
}

/** Mean of values with two standard errors of the mean. */
function meanWithNoise(values) {
  const n = values.length;
  const mean = values.reduce((a, b) => a + b, 0) / n;
  const variance = n > 1 ? values.reduce((sum, v) => sum + (v - mean) ** 2, 0) / (n - 1) : 0;
  return { mean, noise: 2 * Math.sqrt(variance / n) };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Every figure's numbers and verdicts. */
export function analyse(run) {
  const during = run.samples.filter((s) => !s.stopped);
  const warmUp = run.minutes * 60 * WARM_UP_SHARE;
  const steady = during.filter((s) => s.t >= warmUp);
  const burstAt = during.map((s, i) => (s.burst && during[i + 1] ? i : -1)).filter((i) => i >= 0);
  const figures = FIGURES.map((figure) => {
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
    { target: 'memory back to its level after each burst, no upward trend', met: by.rssKiB.flat },
    { target: 'descriptors back to their level after each burst, no upward trend', met: by.fds.flat },
    { target: 'zero zombies left', met: run.settled.zombies === 0 && run.settled.children === 0 },
    { target: `threads at most ${MAX_THREADS}`, met: by.threads.highest <= MAX_THREADS },
  ];
  return { figures, verdicts, warmUp, samples: during.length, bursts: burstAt.length };
}

const number = (value, digits = 0) => value.toLocaleString('en-US', { maximumFractionDigits: digits, minimumFractionDigits: digits });
const withUnit = (value, unit, digits = 0) => `${number(value, digits)}${unit ? ` ${unit}` : ''}`;
const signed = (value, digits) => `${value >= 0 ? '+' : '−'}${number(Math.abs(value), digits)}`;
const verdict = (met) => (met ? 'met' : '**missed**');

function figureRows(analysis) {
  return analysis.figures.map((f) => {
    const digits = f.unit === 'ms' ? 1 : 0;
    const slopeDigits = f.unit === 'ms' ? 1 : f.unit ? 0 : 2;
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
    return `| ${number(s.t / 60, 1)}${s.stopped ? ', mix stopped' : ''} | ${number(s.rssKiB)} | ${number(s.anonKiB)} | ${s.fds} | ${s.threads} `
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
    'children (from /proc) and the latency of the page\'s polls since the previous sample.',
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
    `${run.failures.length}. The agent ${run.alive ? 'was still running at the end' : '**ended during the run**'}.`,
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
    '| minute | resident | anonymous | descriptors | threads | children | zombies | p50 | p99 |',
    '| --- | --- | --- | --- | --- | --- | --- | --- | --- |',
    ...seriesRows(run),
  ];
  return lines.join('\n');
}

/** Replaces the soak's section of the document, or adds it before the fuzzing one. */
function writeSection(doc, text) {
  const old = fs.readFileSync(doc, 'utf8');
  const start = old.indexOf(SECTION);
  let next;
  if (start >= 0) {
    const after = old.indexOf('\n## ', start + SECTION.length);
    next = old.slice(0, start) + text + (after >= 0 ? `\n${old.slice(after)}` : '\n');
  } else {
    const at = old.indexOf('## Fuzzing');
    next = at >= 0 ? `${old.slice(0, at)}${text}\n\n${old.slice(at)}` : `${old.trimEnd()}\n\n${text}\n`;
  }
  fs.writeFileSync(doc, next);
}

function plot(run, analysis, file) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvane-soak-plot-'));
  try {
    const data = path.join(folder, 'series.dat');
    const value = (v) => (v === null || v === undefined ? 'NaN' : v);
    const during = run.samples.filter((s) => !s.stopped);
    fs.writeFileSync(data, during.map((s, i) => [
      s.t / 60, s.rssKiB / 1024, s.anonKiB / 1024, s.fds, s.threads, s.children, s.zombies, value(s.p50),
      value(s.p99), during[i - 1]?.burst ? 1 : 0,
    ].join(' ')).join('\n'));
    const by = Object.fromEntries(analysis.figures.map((f) => [f.key, f]));
    // The fitted lines, in the plot's units (minutes; MiB for memory).
    const line = (f, scale) => `(x >= ${analysis.warmUp / 60} ? (${f.perHour.intercept / scale} + ${f.perHour.slope / scale / 60} * x) : NaN)`;
    const script = `
set terminal svg size 900,1150 dynamic font 'sans,11' background '#ffffff'
set output '${file}'
set multiplot layout 5,1 title "Soak of the resident agent, ${run.minutes} minutes, sampled every 10 s (dashed: least-squares trend after warm-up; dots: the sample after each burst)"
set grid ytics lc rgb '#dddddd'
set key top left horizontal
# Room above the series for the key.
set offsets 0, 0, graph 0.25, 0
set lmargin 10
set xrange [0:${run.minutes}]
set format x ''
set ylabel 'memory, MiB'
set yrange [0:*]
plot '${data}' using 1:2 with steps lw 2 lc rgb '#1f77b4' title 'resident', \\
     '' using 1:3 with steps lw 1 lc rgb '#9ecae1' title 'anonymous', \\
     '' using 1:($10 > 0 ? $2 : NaN) with points pt 7 ps 0.4 lc rgb '#d62728' notitle, \\
     ${line(by.rssKiB, 1024)} with lines dt 2 lc rgb '#333333' notitle
set ylabel 'descriptors'
set yrange [0:*]
plot '${data}' using 1:4 with steps lw 2 lc rgb '#2ca02c' title 'open descriptors', \\
     ${line(by.fds, 1)} with lines dt 2 lc rgb '#333333' notitle
set ylabel 'threads'
set yrange [0:${MAX_THREADS + 2}]
plot '${data}' using 1:5 with steps lw 2 lc rgb '#9467bd' title 'threads', \\
     ${MAX_THREADS} with lines dt 3 lc rgb '#d62728' title 'target: at most ${MAX_THREADS}'
set ylabel 'children'
set yrange [0:*]
set ytics 1
plot '${data}' using 1:6 with steps lw 2 lc rgb '#8c564b' title 'living', \\
     '' using 1:7 with steps lw 2 lc rgb '#e377c2' title 'zombies'
set format x '%g'
set xlabel 'minutes'
set ylabel '"/game", ms'
set logscale y
set ytics auto
set offsets 0, 0, 0, 0
set yrange [*:*]
plot '${data}' using 1:8 with lines lw 1 lc rgb '#17becf' title 'median per 10 s', \\
     '' using 1:9 with lines lw 1 lc rgb '#ff7f0e' title '99th percentile per 10 s'
unset multiplot
`;
    fs.writeFileSync(path.join(folder, 'soak.gp'), script);
    execFileSync('gnuplot', [path.join(folder, 'soak.gp')], { stdio: 'inherit' });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

/** Writes the plot and the document's section; gives a summary for the console. */
export function render(run, { doc, plot: plotFile }) {
  const analysis = analyse(run);
  plot(run, analysis, path.resolve(plotFile));
  writeSection(doc, section(run, analysis, path.relative(path.dirname(path.resolve(doc)), path.resolve(plotFile))));
  return [
    ...analysis.figures.map((f) => `${f.name}: ${f.perHour.slope.toFixed(2)} ± ${f.perHour.noise.toFixed(2)} per hour`
      + (f.perBurst ? `, ${f.perBurst.mean.toFixed(2)} ± ${f.perBurst.noise.toFixed(2)} per burst` : '')),
    ...analysis.verdicts.map((v) => `${v.target}: ${v.met ? 'met' : 'MISSED'}`),
  ].join('\n');
}
