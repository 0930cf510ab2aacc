// The soak's series as one SVG a person can look at, drawn by gnuplot: memory,
// descriptors, threads, children and "/game" latency against minutes, with the fitted
// trends and the sample after each burst marked.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/** Draws `run`'s samples with `analysis`'s trends into the SVG file `file`. */
export function plot(run, analysis, file, maxThreads) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvane-soak-plot-'));
  try {
    const data = path.join(folder, 'series.dat');
    const value = (v) => (v === null || v === undefined ? 'NaN' : v);
    const mebibytes = (v) => (v === null || v === undefined ? 'NaN' : v / 1024);
    const during = run.samples.filter((s) => !s.stopped);
    fs.writeFileSync(data, during.map((s, i) => [
      s.t / 60, s.rssKiB / 1024, s.anonKiB / 1024, s.fds, s.threads, s.children, s.zombies, value(s.p50),
      value(s.p99), during[i - 1]?.burst ? 1 : 0, mebibytes(s.heapInUseKiB), mebibytes(s.heapKeptKiB),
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
     '' using 1:11 with steps lw 2 lc rgb '#ff7f0e' title 'heap in use', \\
     '' using 1:12 with steps lw 1 lc rgb '#fdae6b' title 'heap kept free', \\
     '' using 1:($10 > 0 ? $2 : NaN) with points pt 7 ps 0.4 lc rgb '#d62728' notitle, \\
     ${line(by.rssKiB, 1024)} with lines dt 2 lc rgb '#333333' notitle
set ylabel 'descriptors'
set yrange [0:*]
plot '${data}' using 1:4 with steps lw 2 lc rgb '#2ca02c' title 'open descriptors', \\
     ${line(by.fds, 1)} with lines dt 2 lc rgb '#333333' notitle
set ylabel 'threads'
set yrange [0:${maxThreads + 2}]
plot '${data}' using 1:5 with steps lw 2 lc rgb '#9467bd' title 'threads', \\
     ${maxThreads} with lines dt 3 lc rgb '#d62728' title 'target: at most ${maxThreads}'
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
