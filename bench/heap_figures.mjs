// The agent's figures with what its heap holds, as the heap probe (bench/heap_probe.c,
// loaded into the agent by the soak) last wrote them: bytes in use, bytes the
// allocator keeps free, bytes it took from the system. The probe's own thread is left
// out of the thread count, which is then the agent's alone.
import fs from 'node:fs';
import path from 'node:path';

import { processFigures } from '../tests/support/process_probe.mjs';

const PROBE_THREAD = 'heap-probe';

/** The environment that loads the probe `library` into a program, writing to `file`. */
export function heapProbeEnv(library, file) {
  return { LD_PRELOAD: library, MIRVANE_HEAP_PROBE: file };
}

/** A reader of the agent's figures, heap included, for the probe writing to `file`. */
export function heapFigures(file) {
  return (pid) => {
    const figures = processFigures(pid);
    const heap = readProbe(file);
    return { ...figures, ...heap, threads: figures.threads - probeThreads(pid) };
  };
}

function readProbe(file) {
  const kiB = (bytes) => (bytes === undefined ? null : Math.round(Number(bytes) / 1024));
  let words = [];
  try {
    words = fs.readFileSync(file, 'utf8').trim().split(/\s+/);
  } catch {
    // Not written yet, or the agent is gone: no heap figures in this sample.
  }
  const [inUse, kept, taken] = words;
  return { heapInUseKiB: kiB(inUse), heapKeptKiB: kiB(kept), heapTakenKiB: kiB(taken) };
}

function probeThreads(pid) {
  const tasks = path.join('/proc', String(pid), 'task');
  try {
    return fs.readdirSync(tasks).filter((task) => {
      try {
        return fs.readFileSync(path.join(tasks, task, 'comm'), 'utf8').trim() === PROBE_THREAD;
      } catch {
        return false;
      }
    }).length;
  } catch {
    return 0;
  }
}
